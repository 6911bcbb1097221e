#include "show/setup_screen.h"

#include "sys/scan_codes.h"

namespace quavel::show {

namespace {
constexpr uint16_t kFigureFrames = 9;
}  // namespace

SetupScreen::SetupScreen(SceneContext& q)
    : menu_index(q.program, 0),
      rate_level(q.program, 0),
      figure_position(q.program, kFigureStart),
      frame_delay(q.program, 10),
      tick_counter(q.program, 0),
      frame_index(q.program, 0),
      q_(q),
      bank_(q.program),
      figure_file_(q.program.String("quavel.002")),
      picture_file_(q.program.String("quavel.016")) {}

void SetupScreen::MoveSelection(int delta) {
  auto& g = q_.gfx;
  g.WaitRetrace();
  SetDacEntry(q_, static_cast<uint8_t>(kFirstEntry + menu_index), 0, 0, 0);
  menu_index = static_cast<uint16_t>(menu_index + delta);
  g.WaitRetrace();
  SetDacEntry(q_, static_cast<uint8_t>(kFirstEntry + menu_index), kSelected[0], kSelected[1],
              kSelected[2]);
}

void SetupScreen::Run() {
  ShowScreen();
  for (;;) {
    q_.gfx.WaitRetrace();
    StepFigure();
    uint16_t key = q_.keyboard.ReadKey();
    if (key == 0) continue;
    if (key == sys::scan::kEnter) break;
    TakeKey(key);
  }
  SelectAndLeave();
}

// The figure's bank, and the picture faded in with the first entry highlighted.
void SetupScreen::ShowScreen() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  bank_ = q_.files.LoadFile(figure_file_);
  auto pic = g.LoadPicture(picture_file_);
  st.picture = pic.picture;
  st.palette = pic.palette;
  g.BlackPalette();
  g.ShowPicture(st.picture);
  g.FadeInFromBlack(st.palette, 768);
  g.WaitRetrace();
  SetDacEntry(q_, kFirstEntry, kSelected[0], kSelected[1], kSelected[2]);
  q_.files.FreeBlock(st.picture);
}

// The figure's next frame once every frame_delay + 1 retraces: it runs faster at the higher
// rates.
void SetupScreen::StepFigure() {
  tick_counter = static_cast<uint16_t>(tick_counter + 1);
  if (tick_counter > frame_delay) {
    tick_counter = 0;
    q_.gfx.DrawSprite(bank_, frame_index, figure_position, kFigureRowSkip);
    frame_index = static_cast<uint16_t>((frame_index + 1) % kFigureFrames);
  }
}

// Up and down move the selection, left and right the rate; other keys do nothing.
void SetupScreen::TakeKey(uint16_t key) {
  switch (key) {
    case sys::scan::kCursorDown:
      if (menu_index < sound::kDeviceCount - 1) MoveSelection(+1);
      break;
    case sys::scan::kCursorUp:
      if (menu_index > 0) MoveSelection(-1);
      break;
    case sys::scan::kCursorLeft:
      if (rate_level > 0) LowerRate();
      break;
    case sys::scan::kCursorRight:
      if (rate_level < sound::kRateLevels - 1) RaiseRate();
      break;
    default:
      break;
  }
}

// One rate level down: the figure steps 10 pixels left and runs slower.
void SetupScreen::LowerRate() {
  // The figure's right third: the strip it leaves behind when it moves left.
  q_.gfx.ClearRect(static_cast<uint16_t>(figure_position + 20), kStripWidth, kStripRows,
                   320 - kStripWidth);
  rate_level = static_cast<uint16_t>(rate_level - 1);
  figure_position = static_cast<uint16_t>(figure_position - 10);
  frame_delay = static_cast<uint16_t>(frame_delay + 1);
}

// One rate level up: the figure steps 10 pixels right and runs faster.
void SetupScreen::RaiseRate() {
  q_.gfx.ClearRect(figure_position, kStripWidth, kStripRows, 320 - kStripWidth);
  rate_level = static_cast<uint16_t>(rate_level + 1);
  figure_position = static_cast<uint16_t>(figure_position + 10);
  frame_delay = static_cast<uint16_t>(frame_delay - 1);
}

// Enter: the chosen device and rate selected, and the screen faded out.
void SetupScreen::SelectAndLeave() {
  auto& st = q_.state;
  q_.files.FreeBlock(bank_);
  uint16_t rate = q_.sound.RequestedRate(menu_index, static_cast<uint8_t>(rate_level.get()));
  q_.sound.SelectOutput(menu_index, rate);
  // The highlight is not in the loaded palette: the fade starts from the picture's colours.
  q_.gfx.FadeOutToBlack(st.palette);
  q_.files.FreeBlock(st.palette);
}

}  // namespace quavel::show
