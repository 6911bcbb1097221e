/*
 * Gives a test a throwaway folder and an emulated PC that uses it as its data folder, and turns
 * the ways a program can end into one number. The machine's recorded trace is read back as text
 * lines, filtered by how they begin.
 */
#include "support/machine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/dos.h"

namespace quavel::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quavel-test-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl, so path_ can be taken only afterwards.
  if (!::mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, as a destructor must not throw.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::string& text) const {
  Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

MachineFixture::MachineFixture(platform::MachineConfig config) {
  // data_ is declared before machine_, so the folder exists by now and outlives the machine.
  config.data_dir = data_.path();
  machine_ = std::make_unique<platform::Machine>(config);
  entry_ = machine_->dos().LoadProgram();
}

int MachineFixture::Run(const std::function<void()>& program) {
  return RunToEnd(program);
}

int RunToEnd(const std::function<void()>& program) {
  try {
    program();
  } catch (const platform::ProgramExit& e) {
    return e.code;
  } catch (const platform::HostQuit&) {
    return kHostQuit;
  }
  return -1;
}

std::vector<std::string> TraceLines(const platform::Machine& m, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : const_cast<platform::Machine&>(m).trace().entries()) {
    std::string s = e.ToString();
    if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
  }
  return out;
}

}  // namespace quavel::testing
