#include "show/end_credits.h"

#include "sys/scan_codes.h"

namespace quavel::show {

EndCredits::EndCredits(SceneContext& q)
    : ring_offset(q.program, 0),
      line_countdown(q.program, 1),
      line_pointer(q.program),
      leaving(q.program, 0),
      fade_left(q.program, kFadeFrames),
      ring(q.program),
      q_(q),
      font_(q.program),
      module_file_(q.program.String("quavel.012")),
      picture_file_(q.program.String("quavel.021")),
      font_file_(q.program.String("quavel.030")) {}

void EndCredits::UpdateWindow() {
  // Each window byte against the ring byte one row above it: only where the text's edges
  // move does a byte differ, and only there is video memory written. The picture's drawn
  // pixels stay in front of the text.
  auto& mem = q_.program.mem();
  const uint8_t* r = mem.Ram() + platform::Memory::Phys(ring, 0);
  const uint8_t* pic = mem.Ram() + platform::Memory::Phys(q_.state.picture, 0);
  const uint16_t s = ring_offset;
  for (uint16_t i = 0; i < kWindowBytes; ++i) {
    uint8_t now = r[static_cast<uint16_t>(s + i)];
    uint8_t above = r[static_cast<uint16_t>(s + i - 320)];
    auto at = static_cast<uint16_t>(kWindowStart + i);
    if (now != above && pic[at] == 0) mem.Write8(gfx::kScreenSegment, at, now);
  }
}

void EndCredits::Run() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  auto& mem = q_.program.mem();
  const uint16_t ds = q_.program.ds();
  st.module = LoadModuleOrFail(q_, module_file_);
  auto pic = g.LoadPicture(picture_file_);
  st.picture = pic.picture;
  st.palette = pic.palette;
  g.ShowPicture(st.picture);
  g.BlackPalette();
  g.FadeInFromBlack(st.palette, 765);  // entry 255 stays black
  // A line taller than the spacing would run into the next one.
  font_ = g.LoadFont(font_file_, kLineSpacing);
  auto seg = q_.files.AllocBlock(kRingParagraphs);
  if (!seg) q_.program.Fail("end credits: not enough memory for the credits ring");
  ring = *seg;
  mem.Fill(ring, 0, 0, 0x10000);
  q_.sound.StartPlayback(st.module);  // after the fade-in, unlike the other scenes

  const uint16_t first_line = g.texts().credits();
  line_pointer = first_line;
  for (;;) {
    g.WaitRetrace();
    UpdateWindow();
    // The row that has just left the window, before the wrap brings it back below.
    mem.Fill(ring, static_cast<uint16_t>(ring_offset - 320), 0, 320);
    line_countdown = static_cast<uint16_t>(line_countdown - 1);
    if (line_countdown == 0) {
      line_countdown = kLineSpacing;
      if (mem.Read8(ds, line_pointer) == 0xFF) line_pointer = first_line;
      auto d = static_cast<uint16_t>(ring_offset + kWindowBytes + 160);
      d = g.CentreLine(font_, line_pointer, d);
      line_pointer = g.DrawText(font_, ring, 0x10000, d, line_pointer);
    }
    ring_offset = static_cast<uint16_t>(ring_offset + 320);
    if (leaving != 0) {
      fade_left = static_cast<uint16_t>(fade_left - 1);
      if (fade_left == 0) break;
      g.FadeStepToBlack(st.palette, 0, 765);
    }
    if (q_.keyboard.ReadKey() == sys::scan::kEscape) leaving = 1;
  }
  g.FadeStepToBlack(st.palette, 0, 765);  // the 64th step: the screen is black
  q_.files.FreeBlock(st.palette);
  q_.files.FreeBlock(st.picture);
  q_.sound.StopPlayback();
  q_.player.FreeModule(st.module);
  q_.end.Shutdown();
}

}  // namespace quavel::show
