#pragma once
// The setup screen: the sound device from a menu of seven entries (palette entries 200 to
// 206 mark the selected one) and the mixing rate from eight levels (an animated figure that
// moves right and runs faster as the rate rises). Enter confirms and selects the output.
#include <cstdint>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class SetupScreen {
 public:
  static constexpr uint16_t kFigureStart = 125 * 320 + 100;  // row 125, column 100
  static constexpr uint16_t kFigureRowSkip = 290;            // 30 pixels wide
  static constexpr uint16_t kStripWidth = 10, kStripRows = 44;
  static constexpr uint8_t kFirstEntry = 200;
  static constexpr uint8_t kSelected[3] = {20, 30, 10};

  explicit SetupScreen(SceneContext& q);
  // Runs until Enter; selects the output device and rate before it returns.
  void Run();

  // The screen's state (kept for the whole run, never reset).
  sys::Var<uint16_t> menu_index;
  sys::Var<uint16_t> rate_level;
  sys::Var<uint16_t> figure_position;
  sys::Var<uint16_t> frame_delay;
  sys::Var<uint16_t> tick_counter;
  sys::Var<uint16_t> frame_index;

 private:
  // The steps of Run.
  void ShowScreen();
  void StepFigure();
  void TakeKey(uint16_t key);
  void LowerRate();
  void RaiseRate();
  void SelectAndLeave();
  void MoveSelection(int delta);
  SceneContext& q_;  // the scene context (show/scene_context.h)
  sys::Var<uint16_t> bank_;
  uint16_t figure_file_, picture_file_;
};

}  // namespace quavel::show
