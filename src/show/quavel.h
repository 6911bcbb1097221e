#pragma once
// The program itself: its layers, built on the machine DOS loaded it into, its start-up in
// a fixed order, the setup screen and the scene script, and its single way out.
#include <cstdint>
#include <string>

#include "gfx/graphics.h"
#include "platform/pc.h"
#include "player/player.h"
#include "show/scene_context.h"
#include "show/scene_script.h"
#include "show/setup_screen.h"
#include "show/show_state.h"
#include "sound/output.h"
#include "sys/files.h"
#include "sys/keyboard.h"
#include "sys/program.h"
#include "sys/xms_store.h"

namespace quavel::show {

class Quavel final : public ProgramShutdown {
 public:
  Quavel(platform::Pc& pc, const platform::EntryRegs& entry);

  // Start-up, the show, the shutdown. Never returns: the program ends in DOS service 4Ch.
  [[noreturn]] void Run();

  // Start-up: every step up to the setup screen, in order.
  void Startup();
  // Start-up steps, in the order Startup takes them.
  void ShrinkMemory();
  void FindProgramPath();
  [[noreturn]] void Shutdown();

  // The program's path as the environment gave it (zero-terminated in the data segment).
  std::string program_path();

  sys::Program program;
  sys::Files files;
  sys::XmsStore xms;
  sys::Keyboard keyboard;
  gfx::Graphics gfx;
  player::Player player;
  sound::SoundOutput sound;
  // The show: its shared blocks and its scenes.
  ShowState state;
  // What the setup screen and the scenes are given.
  SceneContext scenes{program, files, keyboard, gfx, player, sound, state, *this};
  SetupScreen setup;
  SceneScript script;

 private:
  void Leave() override { Shutdown(); }
  uint16_t path_;  // 128 bytes
};

// The program's entry, as DOS jumps to it once it has loaded it.
[[noreturn]] void ProgramMain(platform::Pc& pc, const platform::EntryRegs& entry);

}  // namespace quavel::show
