#pragma once
// The title captions: four short captions cross-fading one into the next on black while the
// intro music goes on. Two text layers share each screen pixel, one in the low nibble and
// one in the high nibble, so a cross-fade only changes three palette entries.
#include <cstdint>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class TitleCaptions {
 public:
  static constexpr uint16_t kLayerParagraphs = 4001;
  // What DOS grants for a layer: the paragraphs asked for and one more.
  static constexpr uint32_t kLayerBytes = (kLayerParagraphs + 1) * 16u;
  // Entry 1 shows layer L alone, 16 layer H alone, 17 both.
  static constexpr uint8_t kLowEntry = 1, kHighEntry = 16, kBothEntry = 17;

  explicit TitleCaptions(SceneContext& q);
  void Run();
  // 64 steps of 5 retraces: o from grey 63 to 0, i from 0 to 63.
  void CrossFade(uint8_t outgoing, uint8_t incoming);

 private:
  void SetGrey(uint8_t entry, uint8_t grey);
  void DrawCaption(int n, uint16_t layer);
  void Clear(uint16_t layer);
  SceneContext& q_;  // the scene context (show/scene_context.h)
  sys::Var<uint16_t> low_, high_;
};

}  // namespace quavel::show
