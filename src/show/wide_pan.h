#pragma once
// The wide pan: the view of the unchained wide screen moves by hardware scrolling from the
// left picture to the song menu picture, while a two-part walking figure plays at a fixed
// place between them. Each frame of the figure carries its own step, so the view moves in
// bursts and halts while the second part plays.
#include <cstdint>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class WidePan {
 public:
  static constexpr uint16_t kFigurePosition = 48080;  // row 150, pixel column 320
  static constexpr uint16_t kFigureRowSkip = 309;     // rows of 11 bytes, 44 pixels
  static constexpr uint16_t kFramesA = 23, kFramesB = 3;
  static constexpr uint16_t kEnd = 400;

  explicit WidePan(SceneContext& q);
  // Runs the pan with the two walking-figure banks; returns with the view at column 399.
  void Run(uint16_t bank_a, uint16_t bank_b);

  sys::Var<uint16_t> x;
  sys::Var<uint16_t> bank;  // 0 for A, 1 for B
  sys::Var<uint16_t> frame;

 private:
  SceneContext& q_;  // the scene context (show/scene_context.h)
  sys::VarArray<uint8_t, kFramesA + 1> steps_a_;
  sys::VarArray<uint8_t, kFramesB + 1> steps_b_;
};

}  // namespace quavel::show
