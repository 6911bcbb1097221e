#include "show/quavel.h"

namespace quavel::show {

using platform::Regs;

Quavel::Quavel(platform::Pc& pc, const platform::EntryRegs& entry)
    : program(pc, entry),
      files(program),
      xms(program, files),
      keyboard(program),
      gfx(program, files, xms),
      player(program, files),
      sound(program, player),
      state(program),
      setup(scenes),
      script(scenes),
      path_(program.Reserve(128)) {}

void Quavel::ShrinkMemory() {
  program.ShrinkMemory();
}

void Quavel::FindProgramPath() {
  // DOS keeps the program's path behind the environment strings: the first string's zero
  // followed by a second zero, then the word 1, then the path.
  auto& mem = program.mem();
  uint16_t env =
      platform::RecordView(mem, program.psp(), 0).Get<platform::PspRecord::Environment>();
  uint16_t i = 0;
  for (; i < 0x7FF0; ++i) {
    if (mem.Read8(env, i) == 0 && mem.Read8(env, static_cast<uint16_t>(i + 1)) == 0 &&
        mem.Read16(env, static_cast<uint16_t>(i + 2)) == 1)
      break;
  }
  uint16_t src = static_cast<uint16_t>(i + 4);
  for (uint16_t k = 0; k < 127; ++k) {
    uint8_t c = mem.Read8(env, static_cast<uint16_t>(src + k));
    *program.Ptr(static_cast<uint16_t>(path_ + k)) = c;
    if (!c) break;
  }
}

std::string Quavel::program_path() {
  return reinterpret_cast<const char*>(program.Ptr(path_));
}

void Quavel::Startup() {
  ShrinkMemory();
  FindProgramPath();
  if (!xms.DetectXms())
    program.Fail("no XMS driver: the animation needs an extended-memory driver");
  xms.AllocTransferBuffer();
  // From here on the failure path must give the text screen back, then the keyboard.
  program.OnFailure("text mode", [this] { gfx.SetTextMode(); });
  keyboard.InstallKeyboard();
  program.OnFailure("keyboard", [this] { keyboard.RemoveKeyboard(); });
  // The six text blocks become glyph numbers, once, before anything draws them.
  gfx.ConvertText(gfx.texts().scroll_text());
  for (int n = 1; n <= 4; ++n) gfx.ConvertText(gfx.texts().caption(n));
  gfx.ConvertText(gfx.texts().credits());
  gfx.SetGraphicsMode();
}

void Quavel::Run() {
  Startup();
  // The fake exit's two strings come from the path that start-up has just found.
  script.intro.BuildFakePrompt(path_);
  setup.Run();
  script.Run();
}

void Quavel::Shutdown() {
  xms.FreeTransferBuffer();
  keyboard.RemoveKeyboard();
  program.DropFailureHandler("keyboard");
  gfx.SetTextMode();
  Regs r;
  r.ax = 0x4C00;
  program.Dos(r);
  std::abort();
}

void ProgramMain(platform::Pc& pc, const platform::EntryRegs& entry) {
  Quavel q(pc, entry);
  q.Run();
}

}  // namespace quavel::show
