// quavel-play's live view on a real terminal: tmux stands in for the user's terminal
// emulator (the speakers are SDL's silent driver), and the screen it shows is kept in the
// build tree's test-frames folder (quavel-play-live.txt, and .ansi with its attributes) for a
// person to look at: the title and voices, a muted voice, the played row highlighted, and the
// shell's screen given back whole when the player quits, by its key or by Ctrl+C.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

class Tmux {
 public:
  // A server of its own for each run (a server that was just told to end may still hold
  // its socket).
  explicit Tmux(const std::string& tag)
      : socket_("quavel-live-" + std::to_string(::getpid()) + "-" + tag) {}
  ~Tmux() { Run({"kill-server"}); }
  ToolRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return RunTool(args, {{}, {{"TMUX", ""}}});
  }
  std::string Screen(bool attributes = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "live"};
    if (attributes) args.push_back("-e");
    return Run(args).out;
  }
  // Waits (up to ten seconds) until the screen shows `text`.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

void Keep(const std::string& name, const std::string& text) {
  auto dir = std::filesystem::path(QUAVEL_BINARY_DIR) / "test-frames";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << text;
}

ModWriter Song() {
  ModWriter w;
  for (int v = 1; v <= 4; ++v) {
    ModSample s;
    s.length_words = 200;
    s.loop_length = 200;
    for (int i = 0; i < 400; ++i) s.data.push_back(static_cast<uint8_t>(i * (v + 2)));
    w.Sample(v, s);
  }
  for (int r = 0; r < 64; r += 4)
    for (int v = 1; v <= 4; ++v)
      w.Cell(0, r, v, {static_cast<uint16_t>(428 - 20 * v), static_cast<uint8_t>(v)});
  w.Orders({0, 0, 0, 0, 0, 0, 0, 0});
  return w;
}

TEST(LiveView, OnATerminal) {
  if (RunTool({"tmux", "-V"}).exit_code != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("song.mod", Song().Bytes());
  const std::string play = BuiltTool("quavel-play").string();
  for (const char* quit : {"q", "C-c"}) {
    SCOPED_TRACE(quit);
    Tmux tmux(std::string(quit) == "q" ? "q" : "ctrl-c");
    const std::string command = "echo the shell; SDL_AUDIODRIVER=dummy '" + play + "' '" +
                                (dir.path() / "song.mod").string() +
                                "' --pattern --device 1; echo exit=$?; sleep 60";
    ASSERT_EQ(
        tmux.Run({"new-session", "-d", "-s", "live", "-x", "100", "-y", "34", command}).exit_code,
        0);
    ASSERT_TRUE(tmux.WaitFor("quavel-play  quavel test song")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("position   0/8")) << tmux.Screen();
    tmux.Run({"send-keys", "-t", "live", "2"});
    ASSERT_TRUE(tmux.WaitFor("(muted)")) << tmux.Screen();
    const std::string screen = tmux.Screen(), ansi = tmux.Screen(true);
    if (std::string(quit) == "q") {
      Keep("quavel-play-live.txt", screen);
      Keep("quavel-play-live.ansi", ansi);
    }
    // Voice 2 (period 388, the nearest note D-2) muted, voice 1 (408: C#2) sounding.
    EXPECT_NE(screen.find("\n   2    2                         D-2   64  (muted)"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("\n   1    1                         C#2   64  |#"), std::string::npos)
        << screen;
    // One row in reverse video, the row being played: the middle of the rows shown.
    size_t at = ansi.find("\x1b[7m");
    ASSERT_NE(at, std::string::npos) << ansi;
    EXPECT_EQ(ansi.find("\x1b[7m", at + 1), std::string::npos) << "one highlighted row";
    EXPECT_NE(ansi.substr(at, 40).find(" | "), std::string::npos) << ansi.substr(at, 40);
    EXPECT_EQ(screen.find("the shell"), std::string::npos) << "the view has the screen";

    tmux.Run({"send-keys", "-t", "live", quit});
    ASSERT_TRUE(tmux.WaitFor("exit=0")) << tmux.Screen();
    const std::string after = tmux.Screen();
    EXPECT_NE(after.find("the shell"), std::string::npos) << "the shell's screen is back\n"
                                                          << after;
    EXPECT_EQ(after.find("quavel-play  quavel test song"), std::string::npos) << after;
    EXPECT_EQ(after.find("position"), std::string::npos) << after;
    EXPECT_NE(after.find("quavel-play: played"), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace quavel::testing
