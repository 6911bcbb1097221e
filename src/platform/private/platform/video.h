#pragma once
// The VGA: video memory in four planes behind the A000h window, the sequencer, CRT
// controller, graphics controller, attribute controller, DAC and input status registers, the
// video BIOS (interrupt 10h) and the scan-out that turns registers and memory into a frame at
// every vertical retrace.
//
// Nothing here knows about "modes" beyond the BIOS: the BIOS writes the register values a
// mode needs, and the memory decoder, the retrace timing and the scan-out read the layout
// from the registers alone. A program that reprograms the sequencer and the CRT controller
// (the unchained 1280-pixel wide screen) gets exactly the picture those registers describe.
//
// Time: the display's timing (dot clock, horizontal and vertical totals, retrace start and
// end) comes from the registers as well; in the 400-line modes a frame lasts 449 lines of
// 800 or 900 dots, about 70.09 Hz. Input status 1 (0x3DA) tells the raster's position. A
// program waits for the retrace by polling that port; a read that repeats the previous read
// with no time passed and nothing else done to the card in between is such a poll, and lets
// virtual time jump to the next change of the status (the status cannot change before it),
// so a wait costs a handful of reads instead of millions.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/io.h"
#include "platform/memory.h"
#include "platform/types.h"

namespace quavel::platform {

// One picture as a monitor shows it: what the card sent during one display period.
struct Frame {
  int width = 0;                 // 320 in the 256-colour modes, 640 in mode 12h, 720 in text mode
  int height = 0;                // 200, 480 or 400
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
  // In the graphics modes the colour index of each pixel as it went into the DAC, row after
  // row (0 where the sequencer blanked the screen); empty in text mode.
  std::vector<uint8_t> indices;
  uint64_t retrace = 0;  // the retrace at whose start the frame was taken
  Time time = 0;
  // The card numbers every scan that rebuilt the indices, and every one that rebuilt the
  // pixels: two frames of one card with the same number hold the same values, so a front end
  // may keep what it computed from them (a hash, a texture) instead of reading them again.
  uint64_t indices_version = 0;
  uint64_t pixels_version = 0;
  // Every VGA mode fills the whole 4:3 tube, whatever its pixel grid.
  static constexpr int kAspectWidth = 4, kAspectHeight = 3;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class Vga : public PortDevice, public EventSource, public MemoryWindow {
 public:
  static constexpr uint32_t kPlaneSize = 0x10000;

  explicit Vga(Bus& bus);

  // --- Ports 0x3C0..0x3CF and 0x3D4/0x3D5/0x3DA.
  Time ReadyAt(uint16_t port, Time now) override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // An index and its data register in one (out dx, ax), as two byte writes.
  void OutW(uint16_t port, uint16_t value) override {
    Vga::Out(port, value & 0xFF);
    Vga::Out(static_cast<uint16_t>(port + 1), value >> 8);
  }
  // --- The window A0000..BFFFF, decoded as the graphics controller's memory map says.
  uint8_t ReadMem(uint32_t phys) override;
  void WriteMem(uint32_t phys, uint8_t value) override;
  void WriteBlock(uint32_t phys, const uint8_t* bytes, size_t n) override;
  // --- The retrace as an event: scan-out and the machine's retrace count.
  Time NextEventTime() const override;
  void OnEvent(Time now) override;
  // Every retrace due by t at once, each counted and latching the start address as OnEvent
  // would (the registers cannot have changed since the first of them); for retraces that
  // passed while nothing watched them.
  void PassRetraces(Time t);

  // --- The video BIOS, interrupt 10h.
  void VideoService(Regs& r);
  void SetMode(uint8_t mode, bool clear = true);

  // --- For the host and for tests.
  // The newest frame (empty before the first retrace, and always with scan-out off).
  const Frame& latest_frame() const { return frame_; }
  // Called with every frame as it is taken.
  void SetFrameListener(std::function<void(const Frame&)> fn) { listener_ = std::move(fn); }
  // A frame of the card's state as it stands now (what the next retrace would show).
  Frame ScanOut() const;
  // The 80x25 colour text screen at B800h as text, one string a row with trailing blanks cut
  // (characters outside printable ASCII as blanks), read through the memory window as the
  // program would read it.
  std::vector<std::string> TextScreen();
  uint8_t plane(int p, uint16_t offset) const { return planes_[p][offset]; }
  uint8_t crtc(int index) const { return crtc_[index & 0x1F]; }
  uint8_t sequencer(int index) const { return seq_[index & 7]; }
  uint8_t attribute(int index) const { return attr_[index & 0x1F]; }
  uint8_t graphics(int index) const { return gc_[index & 0xF]; }
  // DAC entry n: red, green, blue (6 bits each).
  std::array<uint8_t, 3> dac(int n) const {
    return {dac_[n * 3], dac_[n * 3 + 1], dac_[n * 3 + 2]};
  }
  // The 768 DAC bytes, entry after entry, 6-bit values as stored.
  const std::array<uint8_t, 768>& dac_bytes() const { return dac_; }
  // The display start address the CRT controller latched at the newest retrace.
  uint16_t latched_start() const { return latched_start_; }
  // The BIOS video mode last set.
  uint8_t mode() const { return mode_; }
  // The display timing the registers give now.
  Time frame_period() const;
  Time retrace_length() const;
  // The status bits of input status 1 at a moment (bit 3 retrace, bit 0 blanking).
  uint8_t StatusAt(Time t) const;
  // The 8x16 character generator of the text mode (256 glyphs of 16 rows).
  static const std::array<uint8_t, 256 * 16>& TextFont();
  // The Unicode character that code c shows in code page 437 (0 for code 0).
  static uint16_t TextFontCodePoint(int c);

 private:
  struct Timing {
    uint64_t dot_hz = 25175000;
    uint64_t dots_per_line = 800;
    int64_t total_lines = 449;
    int64_t display_end = 400;  // first line of the vertical blanking
    int64_t retrace_start = 412;
    int64_t retrace_end = 414;
  };
  Timing TimingFromRegisters() const;
  // Time of a line boundary, counted in lines from the timing origin (rounded up, so that
  // a line's first picosecond already belongs to it).
  Time LineTime(int64_t line) const;
  int64_t LineAt(Time t) const;
  Time NextStatusChange(Time t) const;
  void Retime();
  // The CRT controller latches the start address at the start of the vertical retrace; the
  // display period that follows begins there.
  void LatchStart() {
    auto start = static_cast<uint16_t>((crtc_[0x0C] << 8) | crtc_[0x0D]);
    if (start != latched_start_) indices_changed_ = true;
    latched_start_ = start;
  }

  [[gnu::always_inline]] uint32_t WindowOffset(uint32_t phys, bool* mapped) const {
    // Graphics controller register 6, bits 2-3: which part of A0000..BFFFF the card answers.
    static constexpr uint32_t kBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
    static constexpr uint32_t kSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
    int map = (gc_[6] >> 2) & 3;
    *mapped = phys >= kBase[map] && phys < kBase[map] + kSize[map];
    return phys - kBase[map];
  }
  // Write mode 0 without rotation, logic function, set/reset or bit mask, as the BIOS leaves
  // the graphics controller: a byte written goes as it is into every plane the map mask
  // enables (each write to the unchained screen).
  bool PlainPlaneWrites() const {
    return (gc_[5] & 3) == 0 && (gc_[3] & 0x1F) == 0 && gc_[8] == 0xFF && (gc_[1] & 0x0F) == 0;
  }
  void WritePlanes(uint32_t a, uint8_t value);
  uint8_t ReadPlanes(uint32_t a);
  void WriteCrtc(uint8_t index, uint8_t value);
  // The port writes' steps (Out's switch calls them; inlined there).
  void NoteDisplayChange(uint16_t port);
  void WriteAttribute(uint8_t value);
  void WriteSequencer(uint8_t value);
  void WriteDacData(uint8_t value);

  // The frame at a retrace: scanned again only when what it is made of changed since the
  // last one (memory, registers, the latched start; or only the DAC, when the indices stand
  // and only their colours are looked up again).
  void TakeFrame(Frame& f, uint64_t retrace);
  void Recolour(Frame& f) const;
  // The picture as of retrace number `retrace`, which sets the text mode's blink phase;
  // reuses the frame's pixel buffer.
  void ScanInto(Frame& f, uint64_t retrace) const;
  void ScanText(Frame& f, uint64_t retrace) const;
  void ScanGraphics(Frame& f) const;
  struct ScanGeometry;
  void ScanRows256(Frame& f, const ScanGeometry& g) const;
  void ScanRows16(Frame& f, const ScanGeometry& g) const;
  uint32_t DacColour(uint8_t index) const;

  // BIOS helpers.
  void LoadDefaultPalette(uint8_t mode);
  void Teletype(uint8_t c, uint8_t colour);
  // The video services that take more than a line (AH=01h, 03h, 08h, 09h/0Ah, 10h).
  void SetCursorShape(const Regs& r);
  void ReadCursor(Regs& r);
  void ReadCharacter(Regs& r);
  void WriteCharacters(const Regs& r);
  void SetDacRegisters(const Regs& r);
  void WriteGlyph(uint8_t c, uint8_t attr_or_colour, bool set_attr, int col, int row);
  void ScrollUp();
  void SetCursor(int col, int row);
  void GetCursor(int* col, int* row) const;
  int Columns() const;

  Bus& bus_;
  std::array<std::vector<uint8_t>, 4> planes_;
  std::array<uint8_t, 4> latch_{};
  uint8_t misc_ = 0x67;
  uint8_t seq_index_ = 0, crtc_index_ = 0, gc_index_ = 0, attr_index_ = 0;
  std::array<uint8_t, 8> seq_{};
  std::array<uint8_t, 32> crtc_{};
  std::array<uint8_t, 16> gc_{};
  std::array<uint8_t, 32> attr_{};
  bool attr_data_ = false;  // the attribute controller's flip-flop: false = next is an index
  bool palette_source_ = true;
  uint8_t feature_ = 0;
  // DAC: 256 entries of three 6-bit values, one write and one read position.
  std::array<uint8_t, 768> dac_{};
  uint16_t dac_write_ = 0, dac_read_ = 0;
  uint8_t dac_write_rgb_ = 0, dac_read_rgb_ = 0;
  uint8_t dac_state_ = 0;
  uint8_t pel_mask_ = 0xFF;
  uint8_t mode_ = 0x03;

  // Timing: lines counted from origin_, with the parameters in timing_.
  Timing timing_;
  Time origin_ = 0;
  Time next_retrace_ = 0;
  // Latched at every retrace start: where the next display period begins in memory.
  uint16_t latched_start_ = 0;
  // Poll detection for 0x3DA.
  Time last_status_read_ = -1;
  bool poll_armed_ = false;

  Frame frame_;
  // What changed since frame_ was taken: anything the indices come from (memory, the
  // sequencer, CRT and attribute controllers, the latched start, a BIOS call), or the colours
  // alone (DAC entries, the pel mask).
  bool indices_changed_ = true;
  bool colours_changed_ = true;
  uint64_t versions_ = 0;
  std::function<void(const Frame&)> listener_;
  bool scan_out_ = true;
};

}  // namespace quavel::platform
