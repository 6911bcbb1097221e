#pragma once
// What a scene may use, and all it is given: the program's data segment and failure path,
// its files, the keys, the screen with its timing (retrace waits, fades, the pan), the
// player and the sound output, the blocks that pass from one scene to the next, and the
// program's one way out for the last scene. The program itself (show/quavel.h: start-up,
// the extended-memory store, the setup screen, the scene script) is not a scene's to reach.
#include <cstdlib>

#include "gfx/graphics.h"
#include "player/player.h"
#include "show/show_state.h"
#include "sound/output.h"
#include "sys/files.h"
#include "sys/keyboard.h"
#include "sys/program.h"

namespace quavel::show {

// The program's shutdown (show/quavel.cpp): screen, keyboard and memory given back, then
// DOS 4Ch. The end credits take it.
class ProgramShutdown {
 public:
  [[noreturn]] void Shutdown() {
    Leave();
    std::abort();  // DOS 4Ch does not come back
  }

 protected:
  ~ProgramShutdown() = default;

 private:
  virtual void Leave() = 0;
};

struct SceneContext {
  sys::Program& program;
  sys::Files& files;
  sys::Keyboard& keyboard;
  gfx::Graphics& gfx;
  player::Player& player;
  sound::SoundOutput& sound;
  ShowState& state;
  ProgramShutdown& end;
};

}  // namespace quavel::show
