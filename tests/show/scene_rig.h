#pragma once
// A machine with the built data files, a key script and the show (or a part of it) on it,
// kept after the run so that a test can look at what the program left in memory, on the
// card and in DOS.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_core/key_script.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "show/quavel.h"
#include "support/machine_fixture.h"

namespace quavel::show::testing {

inline std::string DataDir() {
  return QUAVEL_BINARY_DIR "/data";
}

// The built data files with some of them replaced by a test's own.
class DataFolder {
 public:
  DataFolder() {
    // Copies: DOS opens only files that lie in its own folder.
    for (const auto& e : std::filesystem::directory_iterator(DataDir()))
      std::filesystem::copy_file(e.path(), dir_.path() / e.path().filename());
  }
  void Replace(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::remove(dir_.path() / name);
    dir_.Write(name, bytes);
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  quavel::testing::TempDir dir_;
};

class ShowRig {
 public:
  static constexpr int kTimedOut = quavel::testing::kHostQuit;

  explicit ShowRig(const std::string& keys, double seconds = 600,
                   const std::filesystem::path& data = DataDir(),
                   platform::MachineConfig config = {}) {
    config.data_dir = data;
    m_ = std::make_unique<platform::Machine>(config);
    entry_ = m_->dos().LoadProgram();
    std::string error;
    auto presses = host::ParseKeyScript(keys, &error);
    EXPECT_TRUE(presses) << error;
    if (presses) host::QueueKeys(*m_, *presses);
    auto limit = static_cast<platform::Time>(seconds * platform::kPicosPerSecond);
    m_->SetPacer([this, limit](platform::Time now) {
      if (now > limit) m_->RequestQuit();
    });
  }

  platform::Machine& m() { return *m_; }

  // The whole show from its entry.
  int RunShow() {
    return Guard([this] { ProgramMain(m_->pc(), entry_); });
  }
  // Start-up, then the test's part of the show with the program's objects, then shutdown.
  int Run(const std::function<void(Quavel&)>& part) {
    return Guard([&] {
      Quavel q(m_->pc(), entry_);
      q.Startup();
      part(q);
      q.Shutdown();
    });
  }
  // Every retrace: the test watches the program's state as the display shows it.
  void OnRetrace(std::function<void(uint64_t)> fn) { m_->AddRetraceListener(std::move(fn)); }

  // A data-segment variable, read after the run from what the program left in memory.
  uint16_t Word(uint16_t offset) { return m_->mem().Read16(m_->dos().image().data, offset); }

 private:
  int Guard(const std::function<void()>& fn) { return quavel::testing::RunToEnd(fn); }
  std::unique_ptr<platform::Machine> m_;
  platform::EntryRegs entry_;
};

// Selects device 0 at rate level 0 as Enter at once on the setup screen would.
inline void SelectDefaultOutput(Quavel& q) {
  q.sound.SelectOutput(0, q.sound.RequestedRate(0, 0));
}

}  // namespace quavel::show::testing
