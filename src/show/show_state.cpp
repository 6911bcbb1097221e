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
  if (module) return *module;
  // The loader only says that it gave up. Opening the file again, only on this way out, tells
  // a file that is not there (or is no file) from one that is there and does not play.
  auto file = q.files.OpenFile(name);
  if (!file) q.program.Fail(q.files.OpenFailure(name));
  q.files.CloseFile(file->handle);
  q.program.Fail(q.files.NameAt(name) + ": not a module that can be played");
}

}  // namespace quavel::show
