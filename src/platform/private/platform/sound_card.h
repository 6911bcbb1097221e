#pragma once
// The sound card: its DSP and the Pro mixer, fed by the 8237 DMA controller (platform/dma.h).
//
// The card converts on a clock of its own (the time constant's rate, or the 16-bit rate) and
// takes one DMA transfer per conversion (two words per stereo frame in 16-bit mode). It runs
// lazily: conversions are worked out when something could change what they read (a store to
// the card's frame buffer (memory it watches, or a timer batch's stores), an access to the card's
// or the DMA's ports, the host draining the output) and at the end of each DSP block, the card's
// only event, where it raises IRQ 5.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/bus.h"
#include "platform/dma.h"
#include "platform/io.h"
#include "platform/pcm_stream.h"
#include "platform/types.h"

namespace quavel::platform {

class SoundCard : public PortDevice,
                  public EventSource,
                  public BatchSink,
                  public MemoryWatcher,
                  public Dma8237::Client {
 public:
  static constexpr int kIrq = 5;
  static constexpr int kDma8 = 1;
  static constexpr int kDma16 = 5;

  explicit SoundCard(Bus& bus);

  CardModel model() const { return model_; }
  uint16_t base() const { return base_; }
  bool present() const { return model_ != CardModel::kNone; }

  // What the card has played, at its conversion clock. Brings the card up to now first.
  std::vector<PcmChunk> TakeOutput();
  // Conversions with a time before t are worked out (the card's clock is lazy).
  void CatchUp(Time t);

  // State, for tests and tools.
  bool speaker_on() const { return speaker_; }
  uint8_t mixer(uint8_t reg) const { return mixer_[reg]; }
  uint8_t time_constant() const { return tc_; }
  uint16_t rate16() const { return rate16_; }
  bool converting() const { return mode_ != Mode::kIdle && !paused_; }
  bool high_speed() const { return mode_ == Mode::kHighSpeed; }
  uint64_t blocks_ended() const { return blocks_; }
  uint64_t conversions() const { return conversions_; }
  // A faulty card: its DSP takes no more command bytes, so its write status reads busy for
  // ever (to test that the program gives up waiting).
  void SetWedged(bool on) { wedged_ = on; }

  // PortDevice
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // EventSource: the end of the DSP block.
  Time NextEventTime() const override;
  void OnEvent(Time now) override;
  // BatchSink: frames stored while the card reads memory by DMA.
  bool OutBatch(const uint16_t*, int, const uint8_t*, size_t, const BatchTimes&) override {
    return false;
  }
  void StoreBatch(uint32_t phys, uint32_t bytes, const uint8_t* frames, size_t n,
                  const BatchTimes& times) override;
  // MemoryWatcher: the program writes the memory the card's DMA reads.
  void BeforeMemoryWrite(uint32_t phys, const uint8_t* bytes, size_t n) override;
  // A tool's view of every store into the blocks the card's DMA reads (quavel-play's frame
  // record), in the order they are made: n frames of `bytes` each, frame i stored at
  // times.At(i) (a single store is one frame, at the present).
  using StoreTap =
      std::function<void(const uint8_t* frames, uint32_t bytes, size_t n, const BatchTimes& times)>;
  void SetStoreTap(StoreTap tap) { tap_ = std::move(tap); }
  // Dma8237::Client
  void BeforeDmaChange() override {
    CatchUp(bus_.Now());
    end_dirty_ = true;  // a mask or a new count moves the block's end
  }
  void AfterDmaChange() override { WatchDmaBuffer(); }

 private:
  enum class Mode : uint8_t {
    kIdle,
    kSingle,     // 0x14: 8-bit single-cycle, normal speed
    kHighSpeed,  // 0x91: 8-bit single-cycle, high speed (takes no commands until its end)
    kAuto16,     // 0xB0..0xBF with auto-initialise: 16-bit
  };
  void Command(uint8_t v);
  void Execute();
  // The command families that take more than a line.
  void SetRate();
  void StartOutput16();
  void Pause(bool for16);
  void Continue(bool for16);
  // A length parameter at params_[at]: low byte first, one less than the count it stands for.
  uint32_t ParamLength(int at) const {
    return (static_cast<uint32_t>(params_[at]) | static_cast<uint32_t>(params_[at + 1]) << 8) + 1;
  }
  void Reset();
  void StartTransfer(Mode mode, uint32_t transfers);
  void Reclock();
  // Conversions with a time before t, reading memory, or `overlay` where it covers the
  // address (a frame that is in memory at that moment of a timer batch).
  void Convert(Time t, uint32_t ov_phys, uint32_t ov_bytes, const uint8_t* overlay);
  void ConvertOne(uint64_t k, uint32_t ov_phys, uint32_t ov_bytes, const uint8_t* overlay);
  void BlockEnd();
  // Frames of one Convert call go to the stream as spans of one clock.
  bool Begin();
  void ConvertUntil(Time t, uint32_t ov_phys, uint32_t ov_bytes, const uint8_t* overlay);
  void Emit(const uint8_t* frame, const FrameClock& at);
  void Flush();
  void UpdateBlockEnd();
  bool Stereo8() const;
  PcmFormat Format() const;
  bool SpeakerGate() const { return speaker_ || model_ == CardModel::kSb16; }
  // Asks memory to report writes into the blocks the card's DMA channels would read.
  void WatchDmaBuffer();

  Bus& bus_;
  Dma8237& dma_;
  CardModel model_;
  uint16_t base_;
  PcmStream out_;
  StoreTap tap_;

  // DSP command interface.
  bool in_reset_ = false;
  uint8_t read_data_ = 0xFF;
  bool data_ready_ = false;
  int busy_reads_ = 0;
  bool wedged_ = false;
  uint8_t cmd_ = 0;
  int params_needed_ = 0;
  int params_got_ = 0;
  uint8_t params_[3] = {0, 0, 0};

  // Settings.
  uint8_t tc_ = 0;
  uint16_t rate16_ = 0;
  uint32_t block8_ = 0x800;  // transfers per high-speed block (0x48)
  bool speaker_ = false;
  uint8_t mixer_index_ = 0;
  std::array<uint8_t, 256> mixer_{};
  bool irq8_ = false, irq16_ = false;  // raised and not yet acknowledged

  // The running transfer.
  Mode mode_ = Mode::kIdle;
  bool paused_ = false;
  bool exit_auto_ = false;
  bool signed16_ = true;
  bool stereo16_ = true;
  uint32_t block_len_ = 0;  // transfers per block
  uint32_t left_ = 0;       // transfers left in this block
  ClockSeq clock_;          // time of the next conversion
  Time conv_origin_ = 0;    // conversion k falls at conv_origin_ + ClockEdge(k, num, den)
  uint64_t next_k_ = 1;
  uint64_t conv_num_ = 1, conv_den_ = 1;
  bool have_left_ = false;  // 8-bit stereo: the left byte of a frame is held
  uint8_t held_left_ = 0;
  FrameClock held_time_;
  mutable Time block_end_ = kNever;
  mutable bool end_dirty_ = true;
  uint64_t blocks_ = 0;
  uint64_t conversions_ = 0;
  PcmFormat pend_format_;
  FrameClock pend_clock_;
  static constexpr size_t kPendFrames = 1024;
  size_t pend_n_ = 0;
  uint64_t pend_next_k_ = 0;
  uint32_t pend_bytes_ = 1;
  bool stereo8_ = false, gate_ = true;
  uint8_t pend_buf_[kPendFrames * 4] = {};
};

}  // namespace quavel::platform
