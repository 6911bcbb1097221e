#pragma once
// A machine with its own temporary data folder and the program loaded by DOS, for tests
// that drive the emulated PC directly.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace quavel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

class MachineFixture {
 public:
  explicit MachineFixture(platform::MachineConfig config = {});
  platform::Machine& m() { return *machine_; }
  // The registers DOS's loader gave the program.
  const platform::EntryRegs& entry() const { return entry_; }
  const TempDir& data() const { return data_; }
  // Runs a program on the machine: RunToEnd.
  int Run(const std::function<void()>& program);

 private:
  TempDir data_;
  std::unique_ptr<platform::Machine> machine_;
  platform::EntryRegs entry_;
};

// What RunToEnd gives when the host stopped the program (Machine::RequestQuit).
constexpr int kHostQuit = -2;
// Runs a program until it ends: its exit code when it terminated through DOS, kHostQuit when
// the host stopped it, -1 when it returned by itself.
int RunToEnd(const std::function<void()>& program);

// The trace lines (TraceEntry::ToString) that match a prefix, in order.
std::vector<std::string> TraceLines(const platform::Machine& m, const std::string& prefix = "");

}  // namespace quavel::testing
