#include "show/show_state.h"

#include "show/scene_context.h"

namespace quavel::show {

void SetDacEntry(SceneContext& q, uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
  auto& m = q.program.pc();
  m.Out(0x3C8, entry);
  m.Out(0x3C9, r);
  m.Out(0x3C9, g);
  m.Out(0x3C9, b);
}

uint16_t LoadModuleOrFail(SceneContext& q, uint16_t name) {
  // The show passes no defined value for the loop cut; it plays every module as written.
  auto module = q.player.LoadModule(name, false);
  if (!module)
    q.program.Fail(q.files.NameAt(name) + ": missing, or not a module that can be played");
  return *module;
}

}  // namespace quavel::show
