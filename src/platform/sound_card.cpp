#include "platform/sound_card.h"

#include "platform/bus.h"

namespace quavel::platform {

namespace {
// The DSP's commands this card knows (the Sound Blaster family's numbers); any other byte
// written while no parameters are due is ignored.
enum DspCommand : uint8_t {
  kSetTimeConstant = 0x40,  // + time constant
  kSetOutputRate = 0x41,    // 16 only: + rate, high byte first
  kSetInputRate = 0x42,     // 16 only: the same rate (one rate for both directions)
  kSingleCycle8 = 0x14,     // + length - 1: one 8-bit block
  kSetBlockSize = 0x48,     // + length - 1, for kHighSpeed8
  kHighSpeed8 = 0x91,       // one high-speed block; the DSP is deaf until it ends
  kOutput16First = 0xB0,    // 16 only: B0..B7 + mode + length - 1; bit 2: auto-initialise
  kOutput16Last = 0xB7,
  kContinueAutoInit16 = 0x47,  // 16 only
  kPause8 = 0xD0,
  kSpeakerOn = 0xD1,
  kSpeakerOff = 0xD3,
  kContinue8 = 0xD4,
  kPause16 = 0xD5,         // 16 only
  kContinue16 = 0xD6,      // 16 only
  kExitAutoInit16 = 0xD9,  // 16 only: the playing block is the last
};
// The 16-bit output commands' mode byte and the auto-initialise bit of the command.
constexpr uint8_t kMode16Signed = 0x10, kMode16Stereo = 0x20, kOutput16AutoInit = 0x04;

// The ports, from the base.
constexpr uint16_t kMixerAddress = 0x4, kMixerData = 0x5, kResetPort = 0x6, kReadData = 0xA,
                   kWrite = 0xC, kReadStatus = 0xE, kAck16 = 0xF;
constexpr uint8_t kReady = 0xAA;  // the read-data byte after a reset
// The Pro mixer: register 00h resets it, 0Eh bit 1 is stereo output.
constexpr uint8_t kMixerReset = 0x00, kMixerOutput = 0x0E, kOutputStereo = 0x02;
}  // namespace

SoundCard::SoundCard(Bus& bus)
    : bus_(bus), dma_(bus.dma()), model_(bus.config().card), base_(bus.config().card_base) {
  if (!present()) return;
  bus.MapPorts(base_, static_cast<uint16_t>(base_ + 0x0F), this);
  bus.AddEventSource(this);
  bus.AddBatchSink(this);
  dma_.SetClient(this);
}

std::vector<PcmChunk> SoundCard::TakeOutput() {
  CatchUp(bus_.Now());
  return out_.Take();
}

Time SoundCard::NextEventTime() const {
  if (!end_dirty_) return block_end_;
  end_dirty_ = false;
  block_end_ = kNever;
  if (mode_ == Mode::kIdle || paused_ || left_ == 0) return block_end_;
  bool words = mode_ == Mode::kAuto16;
  if (!dma_.Ready(words ? kDma16 : kDma8)) return block_end_;  // stalled until the DMA changes
  uint64_t per = words && stereo16_ ? 2 : 1;
  uint64_t k = (left_ + per - 1) / per;
  block_end_ =
      conv_origin_ + ClockEdge(static_cast<int64_t>(next_k_ + k - 1), conv_num_, conv_den_);
  return block_end_;
}

void SoundCard::OnEvent(Time now) {
  Convert(now + 1, 0, 0, nullptr);
}

void SoundCard::CatchUp(Time t) {
  Convert(t, 0, 0, nullptr);
}

void SoundCard::StoreBatch(uint32_t phys, uint32_t bytes, const uint8_t* frames, size_t n,
                           const BatchTimes& times) {
  if (tap_) tap_(frames, bytes, n, times);
  if (!Begin()) return;
  ClockSeq ts(times.origin, times.first, kPitClockHz, times.divisor);
  const uint8_t* overlay = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (clock_.now() < ts.now()) ConvertUntil(ts.now(), phys, overlay ? bytes : 0, overlay);
    overlay = frames + i * bytes;
    ts.Next();
  }
  Flush();
}

void SoundCard::BeforeMemoryWrite(uint32_t, const uint8_t* bytes, size_t n) {
  CatchUp(bus_.Now());
  if (tap_ && bytes) tap_(bytes, static_cast<uint32_t>(n), 1, BatchTimes{bus_.Now(), 0, 1});
}

void SoundCard::WatchDmaBuffer() {
  // The block each ready channel of the card's would read, from its base address and count;
  // a block that counts down or wraps within its page is watched over the whole page.
  uint32_t lo = Memory::kSize, hi = 0;
  for (int n : {kDma8, kDma16}) {
    if (!dma_.Ready(n)) continue;
    const Dma8237::Channel& c = dma_.channel(n);
    const bool words = n >= 4;
    const uint32_t page =
        words ? static_cast<uint32_t>(c.page & 0xFE) << 16 : static_cast<uint32_t>(c.page) << 16;
    const uint32_t page_bytes = words ? 0x20000 : 0x10000;
    uint32_t start = words ? static_cast<uint32_t>(c.base_address) << 1 : c.base_address;
    uint32_t bytes = (static_cast<uint32_t>(c.base_count) + 1) << (words ? 1 : 0);
    if ((c.mode & 0x20) || start + bytes > page_bytes) {
      start = 0;
      bytes = page_bytes;
    }
    lo = std::min(lo, (page + start) & (Memory::kSize - 1));
    hi = std::max(
        hi, std::min<uint32_t>(((page + start) & (Memory::kSize - 1)) + bytes, Memory::kSize));
  }
  if (hi > lo)
    bus_.mem().Watch(this, lo, hi - lo);
  else
    bus_.mem().Watch(nullptr, 0, 0);
}

bool SoundCard::Stereo8() const {
  return model_ != CardModel::kSb8 && (mixer_[kMixerOutput] & kOutputStereo) != 0;
}

PcmFormat SoundCard::Format() const {
  PcmFormat f;
  if (mode_ == Mode::kAuto16) {
    f.rate_num = rate16_;
    f.channels = stereo16_ ? 2 : 1;
    f.bits = 16;
  } else {
    bool st = Stereo8();
    f.rate_num = 1000000;
    f.rate_den = (256u - tc_) * (st ? 2u : 1u);
    f.channels = st ? 2 : 1;
  }
  return f;
}

bool SoundCard::Begin() {
  if (mode_ == Mode::kIdle || paused_ || conv_num_ == 0) return false;
  end_dirty_ = true;
  // Nothing changes the format, the clock, the speaker or the stereo bit while the card
  // converts on its own.
  pend_format_ = Format();
  pend_bytes_ = pend_format_.FrameBytes();
  stereo8_ = Stereo8();
  gate_ = SpeakerGate();
  return true;
}

void SoundCard::Convert(Time t, uint32_t ov_phys, uint32_t ov_bytes, const uint8_t* overlay) {
  if (!(clock_.now() < t) || !Begin()) return;
  ConvertUntil(t, ov_phys, ov_bytes, overlay);
  Flush();
}

void SoundCard::ConvertUntil(Time t, uint32_t ov_phys, uint32_t ov_bytes, const uint8_t* overlay) {
  while (mode_ != Mode::kIdle && clock_.now() < t) {
    clock_.Next();
    ConvertOne(next_k_++, ov_phys, ov_bytes, overlay);
  }
}

void SoundCard::Emit(const uint8_t* frame, const FrameClock& at) {
  // Frames whose conversions follow one another form one span; a stall starts another.
  if (pend_n_ == 0 || at.k != pend_next_k_) {
    Flush();
    pend_clock_ = at;
  }
  pend_next_k_ = at.k + at.step;
  uint32_t bytes = pend_bytes_;
  uint8_t* d = pend_buf_ + pend_n_ * bytes;
  for (uint32_t b = 0; b < bytes; ++b) d[b] = frame[b];
  // A full buffer goes out; the stream joins the next frames to the same span.
  if (++pend_n_ == kPendFrames) Flush();
}

void SoundCard::Flush() {
  if (pend_n_) out_.AppendFrames(pend_format_, pend_buf_, pend_n_, pend_clock_);
  pend_n_ = 0;
}

void SoundCard::ConvertOne(uint64_t k, uint32_t ov_phys, uint32_t ov_bytes,
                           const uint8_t* overlay) {
  FrameClock at{conv_origin_, k, 1, conv_num_, conv_den_};
  const uint8_t* ram = bus_.mem().Ram();
  auto read = [&](uint32_t a) -> uint8_t {
    uint32_t d = a - ov_phys;
    return d < ov_bytes ? overlay[d] : ram[a & 0xFFFFF];
  };
  if (mode_ == Mode::kAuto16) {
    if (!dma_.Ready(kDma16)) return;  // the DSP waits for its request to be granted
    uint8_t frame[4];
    int channels = stereo16_ ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
      uint32_t a = dma_.Transfer(kDma16);
      uint16_t w =
          static_cast<uint16_t>(read(a) | (read((a & ~0x1FFFFu) | ((a + 1) & 0x1FFFF)) << 8));
      if (!signed16_) w ^= 0x8000;
      frame[2 * c] = static_cast<uint8_t>(w);
      frame[2 * c + 1] = static_cast<uint8_t>(w >> 8);
    }
    ++conversions_;
    Emit(frame, at);
    left_ = left_ > static_cast<uint32_t>(channels) ? left_ - channels : 0;
    if (left_ == 0) BlockEnd();
    return;
  }
  if (!dma_.Ready(kDma8)) return;
  uint8_t v = read(dma_.Transfer(kDma8));
  ++conversions_;
  if (!gate_) v = 0x80;
  if (stereo8_) {
    if (!have_left_) {
      held_left_ = v;
      held_time_ = at;
      held_time_.step = 2;
      have_left_ = true;
    } else {
      uint8_t frame[2] = {held_left_, v};
      Emit(frame, held_time_);
      have_left_ = false;
    }
  } else {
    Emit(&v, at);
  }
  if (--left_ == 0) BlockEnd();
}

void SoundCard::BlockEnd() {
  ++blocks_;
  end_dirty_ = true;
  if (mode_ == Mode::kAuto16) {
    if (!irq16_) {
      irq16_ = true;
      bus_.RaiseIrq(kIrq);
    }
    if (exit_auto_) {
      mode_ = Mode::kIdle;
      exit_auto_ = false;
    } else {
      left_ = block_len_;
    }
    return;
  }
  // The 8-bit transfers here are single-cycle: the DSP stops until it is started again.
  mode_ = Mode::kIdle;
  if (!irq8_) {
    irq8_ = true;
    bus_.RaiseIrq(kIrq);
  }
}

void SoundCard::StartTransfer(Mode mode, uint32_t transfers) {
  mode_ = mode;
  paused_ = false;
  exit_auto_ = false;
  have_left_ = false;
  block_len_ = left_ = transfers;
  Reclock();
}

void SoundCard::Reclock() {
  // The conversion clock starts over now, at the rate of the present settings.
  if (mode_ == Mode::kAuto16) {
    conv_num_ = rate16_;
    conv_den_ = 1;
  } else {
    conv_num_ = 1000000;
    conv_den_ = 256u - tc_;
  }
  conv_origin_ = bus_.Now();
  next_k_ = 1;
  if (conv_num_ != 0) clock_ = ClockSeq(conv_origin_, 1, conv_num_, conv_den_);
  end_dirty_ = true;
}

void SoundCard::Reset() {
  mode_ = Mode::kIdle;
  paused_ = false;
  exit_auto_ = false;
  have_left_ = false;
  cmd_ = 0;
  params_needed_ = 0;
  params_got_ = 0;
  busy_reads_ = 0;
  data_ready_ = false;
  if (model_ != CardModel::kSb16) speaker_ = false;
  end_dirty_ = true;
}

void SoundCard::Command(uint8_t v) {
  if (params_needed_ > 0) {
    params_[params_got_++] = v;
    if (params_got_ == params_needed_) {
      params_needed_ = 0;
      Execute();
    }
    return;
  }
  cmd_ = v;
  params_got_ = 0;
  bool sb16 = model_ == CardModel::kSb16;
  int need = -1;  // -1: the DSP does not know the command
  switch (v) {
    case kSetTimeConstant:
      need = 1;
      break;
    case kSetOutputRate:
    case kSetInputRate:
      if (sb16) need = 2;
      break;
    case kSetBlockSize:
    case kSingleCycle8:
      need = 2;
      break;
    case kHighSpeed8:
    case kPause8:
    case kSpeakerOn:
    case kSpeakerOff:
    case kContinue8:
      need = 0;
      break;
    case kContinueAutoInit16:
    case kPause16:
    case kContinue16:
    case kExitAutoInit16:
      if (sb16) need = 0;
      break;
    default:
      if (sb16 && v >= kOutput16First && v <= kOutput16Last) need = 3;
      break;
  }
  if (need < 0) return;
  params_needed_ = need;
  if (need == 0) Execute();
}

// The time constant of the 8-bit modes and the 16-bit card's sampling rate take effect at
// once on a transfer of their kind that is running.
void SoundCard::SetRate() {
  if (cmd_ == kSetTimeConstant) {
    tc_ = params_[0];
    if (mode_ != Mode::kIdle && mode_ != Mode::kAuto16) Reclock();
    return;
  }
  // The 16-bit card has one rate for both directions; high byte first.
  rate16_ = static_cast<uint16_t>(params_[0] << 8 | params_[1]);
  if (mode_ == Mode::kAuto16) Reclock();
}

// 0xB0..0xBF: a 16-bit output with its mode byte (signed, stereo) and its length.
void SoundCard::StartOutput16() {
  signed16_ = (params_[0] & kMode16Signed) != 0;
  stereo16_ = (params_[0] & kMode16Stereo) != 0;
  StartTransfer(Mode::kAuto16, ParamLength(1));
  exit_auto_ = (cmd_ & kOutput16AutoInit) == 0;  // without auto-initialise: one block only
}

// The 8-bit pause and continue act on an 8-bit transfer only, the 16-bit ones on a 16-bit
// transfer only.
void SoundCard::Pause(bool for16) {
  if ((mode_ == Mode::kAuto16) == for16) paused_ = true;
}

void SoundCard::Continue(bool for16) {
  if ((mode_ == Mode::kAuto16) == for16 && paused_) {
    paused_ = false;
    Reclock();
  }
}

void SoundCard::Execute() {
  if (cmd_ >= kOutput16First && cmd_ <= kOutput16Last) {
    StartOutput16();
    end_dirty_ = true;
    return;
  }
  switch (cmd_) {
    case kSetTimeConstant:
    case kSetOutputRate:
    case kSetInputRate:
      SetRate();
      break;
    case kSetBlockSize:
      block8_ = ParamLength(0);
      break;
    case kSingleCycle8:
      StartTransfer(Mode::kSingle, ParamLength(0));
      break;
    case kHighSpeed8:
      StartTransfer(Mode::kHighSpeed, block8_);
      break;
    case kContinueAutoInit16:
      exit_auto_ = false;
      break;
    case kExitAutoInit16:
      exit_auto_ = true;
      break;
    case kPause8:
    case kPause16:
      Pause(cmd_ == kPause16);
      break;
    case kContinue8:
    case kContinue16:
      Continue(cmd_ == kContinue16);
      break;
    case kSpeakerOn:
      speaker_ = true;
      break;
    case kSpeakerOff:
      speaker_ = false;
      break;
    default:
      break;
  }
  end_dirty_ = true;
}

uint8_t SoundCard::In(uint16_t port) {
  CatchUp(bus_.Now());
  switch (port - base_) {
    case kMixerData:
      return model_ == CardModel::kSb8 ? 0xFF : mixer_[mixer_index_];
    case kReadData:
      data_ready_ = false;
      return read_data_;
    case kWrite:  // write status: bit 7 set while the DSP is taking a byte
      if (wedged_ || mode_ == Mode::kHighSpeed || in_reset_) return 0xFF;
      if (busy_reads_ > 0) {
        --busy_reads_;
        return 0xFF;
      }
      return 0x7F;
    case kReadStatus:  // read status; the read acknowledges the 8-bit interrupt
      irq8_ = false;
      return data_ready_ ? 0xFF : 0x7F;
    case kAck16:  // acknowledges the 16-bit interrupt
      if (model_ == CardModel::kSb16) irq16_ = false;
      return 0xFF;
    default:
      return 0xFF;
  }
}

void SoundCard::Out(uint16_t port, uint8_t value) {
  CatchUp(bus_.Now());
  switch (port - base_) {
    case kMixerAddress:
      mixer_index_ = value;
      break;
    case kMixerData:
      if (model_ == CardModel::kSb8) break;
      if (mixer_index_ == kMixerReset) {
        mixer_.fill(0);  // writing the reset register puts the mixer to its defaults
      } else {
        mixer_[mixer_index_] = value;
      }
      end_dirty_ = true;
      break;
    case kResetPort:  // reset: a 1 then a 0; the DSP answers 0xAA in its read-data port
      if (value & 1) {
        in_reset_ = true;
        Reset();
      } else if (in_reset_) {
        in_reset_ = false;
        read_data_ = kReady;
        data_ready_ = true;
      }
      break;
    case kWrite:
      if (wedged_ || in_reset_ || mode_ == Mode::kHighSpeed) break;  // not listening
      busy_reads_ = 2;
      Command(value);
      break;
    default:
      break;
  }
}

}  // namespace quavel::platform
