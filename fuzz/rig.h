#pragma once
// What every fuzz target shares: a machine with the program loaded and its layers built once,
// and a reset to the snapshot taken after the set-up instead of a new machine for every input.
// An input reaches the program as a file that DOS serves from memory (no file system round
// trip). After each input the rig checks what no input may break: the chain of DOS memory
// control blocks still runs from the first block to the top of conventional memory, no file
// is left open, and (where the operation gives its blocks back) every block taken during the
// input is free again. A broken rule aborts, which libFuzzer reports as a finding.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "platform/machine.h"
#include "player/player.h"
#include "sys/files.h"
#include "sys/program.h"
#include "sys/xms_store.h"

namespace quavel::fuzz {

// Aborts with a message when a rule is broken.
void Require(bool ok, const std::string& what);

// A whole file's bytes (empty when it cannot be read).
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The parts of an input separated by the marker "-QUAVEL-" (a target that reads a font and a
// text, or a font and two images); missing parts are empty.
std::vector<std::vector<uint8_t>> SplitInput(const uint8_t* data, size_t size, size_t parts);

// A machine on which DOS has loaded the program, ready for its layers.
struct LoadedMachine {
  LoadedMachine();
  platform::Machine m;
  platform::EntryRegs entry;
};

// The program's layers on the machine, after the start-up steps the layers rely on: memory
// given back to DOS, the XMS driver found with the TransferBuffer taken, the 320x200 mode.
class Rig : public LoadedMachine {
 public:
  Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  sys::Program p{m.pc(), entry};
  sys::Files files{p};
  sys::XmsStore xms{p, files};
  gfx::Graphics g{p, files, xms};
  player::Player player{p, files};

  // Takes the snapshot that every input starts from: call once the shared set-up is done.
  void Freeze();
  // Serves the bytes under the file name (a data-segment string made once), runs the step,
  // catching the program's exit through its failure path, checks the rules and resets.
  // `gives_back`: the step frees what it took, so every block must be free afterwards (a
  // failure exit always counts as giving back: DOS frees the program's blocks).
  // Gives the exit code, or -1 when the step returned.
  int Run(const std::string& name, const uint8_t* data, size_t size,
          const std::function<void()>& step, bool gives_back = true);
  // Several files served at once for one step.
  int Run(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files_in,
          const std::function<void()>& step, bool gives_back = true);

  // The chain of memory control blocks is whole: every block 'M' or 'Z', the last 'Z' and
  // ending at the top of conventional memory.
  void CheckChain(const char* when);

 private:
  uint32_t ChainEnd();  // physical address just past the last MCB, 0 when the chain is broken
  void Reset();
  std::vector<uint8_t> ram_;
  std::vector<std::pair<uint16_t, uint16_t>> taken_;  // blocks (MCB, owner) taken at Freeze
  std::vector<uint16_t> xms_handles_;
  uint32_t frozen_end_ = 0;
};

}  // namespace quavel::fuzz
