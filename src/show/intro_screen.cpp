#include "show/intro_screen.h"

#include "sys/scan_codes.h"

namespace quavel::show {

namespace {
// The main row's digits 1 to 0 (the 5 among them).
constexpr bool IsRowDigit(uint16_t code) {
  return code >= sys::scan::k1 && code <= sys::scan::k0;
}
constexpr uint8_t kBandFirst = 213, kBandCount = 42;
}  // namespace

IntroScreen::IntroScreen(SceneContext& q)
    : q_(q),
      prompt_(q.program.Reserve(kPromptBytes, 1)),
      name_(q.program.Reserve(kNameBytes, 1)),
      picture_file_(q.program.String("quavel.017")),
      module_file_(q.program.String("quavel.014")),
      font_file_(q.program.String("quavel.025")) {}

void IntroScreen::BuildFakePrompt(uint16_t path) {
  auto& mem = q_.program.mem();
  const uint16_t ds = q_.program.ds();
  // 1. The path's characters; the buffer's zeros end it. A longer path than the buffer
  // holds is cut, so that the prompt's '$' still lands inside it.
  uint16_t len = 0;
  while (len < kPromptBytes - 1 && mem.Read8(ds, static_cast<uint16_t>(path + len)) != 0) {
    mem.Write8(ds, static_cast<uint16_t>(prompt_ + len),
               mem.Read8(ds, static_cast<uint16_t>(path + len)));
    ++len;
  }
  // 2. The last backslash, searched backwards from the end.
  int slash = len - 1;
  while (slash >= 0 && mem.Read8(ds, static_cast<uint16_t>(prompt_ + slash)) != '\\') --slash;
  // 3. The base name: after the backslash up to the first '.', each letter followed by '$'.
  // Only a DOS name's eight letters fit; the zero after them ends the typing.
  uint16_t k = 0;
  for (int i = slash + 1; i < len && k < kNameLetters; ++i, ++k) {
    uint8_t c = mem.Read8(ds, static_cast<uint16_t>(prompt_ + i));
    if (c == '.') break;
    mem.Write8(ds, static_cast<uint16_t>(name_ + 2 * k), c);
    mem.Write8(ds, static_cast<uint16_t>(name_ + 2 * k + 1), '$');
  }
  mem.Write8(ds, static_cast<uint16_t>(name_ + 2 * k), 0);
  // 4. The backslash becomes the prompt's '>' and the character after it the end of the
  // printed text. A path without a directory gives an empty prompt.
  if (slash >= 0) {
    mem.Write8(ds, static_cast<uint16_t>(prompt_ + slash), '>');
    mem.Write8(ds, static_cast<uint16_t>(prompt_ + slash + 1), '$');
  } else {
    mem.Write8(ds, prompt_, '$');
  }
}

std::string IntroScreen::PromptText() {
  std::string s;
  for (uint16_t i = 0; i < kPromptBytes; ++i) {
    char c = static_cast<char>(*q_.program.Ptr(static_cast<uint16_t>(prompt_ + i)));
    if (c == '$' || c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::string IntroScreen::NameText() {
  std::string s;
  for (uint16_t k = 0; k < kNameLetters; ++k) {
    char c = static_cast<char>(*q_.program.Ptr(static_cast<uint16_t>(name_ + 2 * k)));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

void IntroScreen::Run() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  auto pic = g.LoadPicture(picture_file_);
  st.picture = pic.picture;
  st.palette = pic.palette;
  st.module = LoadModuleOrFail(q_, module_file_);
  g.ClearScreen();
  // The captions' lowest line must keep its glyphs inside the 200-row layer.
  st.caption_font =
      g.LoadFont(font_file_, static_cast<uint16_t>(200 - g.texts().lowest_caption_row()));
  g.ShowPicture(st.picture);
  q_.sound.StartPlayback(st.module);
  g.FadeInFromBlack(st.palette, 768);
  for (;;) {
    for (int i = 0; i < 6; ++i) g.WaitRetrace();
    g.RotatePalette(st.palette, kBandFirst, kBandCount);
    uint16_t key = q_.keyboard.ReadKey();
    if (key == sys::scan::k5) break;
    if (IsRowDigit(key)) FakeExit();
  }
  g.FadeOutToBlack(st.palette);
  g.ClearScreen();
  q_.files.FreeBlock(st.palette);
  q_.files.FreeBlock(st.picture);
  g.BlackPalette();
}

void IntroScreen::FakeExit() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  auto& m = q_.program.pc();
  q_.sound.StopPlayback();
  g.SetTextMode();
  q_.program.Print(prompt_);
  for (uint16_t k = 0;; ++k) {
    // Any key types the next letter; the key after the last one ends the joke.
    while (q_.keyboard.ReadKey() == 0) m.Idle();
    if (q_.program.mem().Read8(q_.program.ds(), static_cast<uint16_t>(name_ + 2 * k)) == 0) break;
    q_.program.Print(static_cast<uint16_t>(name_ + 2 * k));
  }
  g.SetBlankGraphicsMode();
  q_.sound.StartPlayback(st.module);
  g.ShowPicture(st.picture);
  g.FadeInFromBlack(st.palette, 768);
}

}  // namespace quavel::show
