#include "show/wide_pan.h"

namespace quavel::show {

namespace {
// The step after frame f of a bank is entry f + 1; entry 0 is never used. A pass through
// bank A moves the view 16 pixels, bank B holds it.
constexpr uint8_t kStepsA[WidePan::kFramesA + 1] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2,
                                                    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kStepsB[WidePan::kFramesB + 1] = {0, 0, 0, 0};
}  // namespace

WidePan::WidePan(SceneContext& q)
    : x(q.program),
      bank(q.program),
      frame(q.program),
      q_(q),
      steps_a_(q.program),
      steps_b_(q.program) {
  for (size_t i = 0; i < steps_a_.size(); ++i) steps_a_.set(i, kStepsA[i]);
  for (size_t i = 0; i < steps_b_.size(); ++i) steps_b_.set(i, kStepsB[i]);
}

void WidePan::Run(uint16_t bank_a, uint16_t bank_b) {
  auto& g = q_.gfx;
  x = 0;
  bank = 0;
  frame = 0;
  for (;;) {
    g.SetDisplayStart(x);
    g.WaitRetrace();
    g.DrawSpritePlanar(bank == 0 ? bank_a : bank_b, frame, kFigurePosition, kFigureRowSkip);
    frame = static_cast<uint16_t>(frame + 1);
    uint8_t s = bank == 0 ? steps_a_.get(frame) : steps_b_.get(frame);
    if (frame == (bank == 0 ? kFramesA : kFramesB)) {
      bank = bank == 0 ? 1 : 0;
      frame = 0;
    }
    x = static_cast<uint16_t>(x + s);
    if (x >= kEnd) return;  // that position is never shown
  }
}

}  // namespace quavel::show
