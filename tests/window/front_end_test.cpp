// The window program as a new user meets it: with no display it says so in one line, with
// what to use instead, and ends at once with a non-zero code; with no audio device it plays
// the show silently and says so once; the libraries' own messages stay off the terminal
// unless --verbose asks for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/machine_fixture.h"
#include "virtual_display.h"

extern char** environ;

namespace quavel::host {
namespace {

struct Ran {
  int code = -1;  // exit code, or -1 when it had to be killed
  double seconds = 0;
  std::vector<std::string> out_lines, err_lines;
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The quavel program with `args`, its environment without the names in `unset` and with
// `set` added; killed after `limit` seconds.
Ran RunQuavel(const std::vector<std::string>& args, const std::vector<std::string>& unset,
              const std::vector<std::string>& set, double limit) {
  quavel::testing::TempDir dir;
  std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e, name = kv.substr(0, kv.find('='));
    bool drop = false;
    for (const auto& u : unset) drop = drop || u == name;
    for (const auto& s : set) drop = drop || s.substr(0, s.find('=')) == name;
    if (!drop) env.push_back(kv);
  }
  env.insert(env.end(), set.begin(), set.end());
  std::vector<std::string> argv = {std::string(QUAVEL_BINARY_DIR) + "/tools/quavel/quavel",
                                   std::string("--data=") + QUAVEL_DATA_DIR};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Ran ran;
  pid_t pid = -1;
  auto start = std::chrono::steady_clock::now();
  int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return ran;
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status)) ran.code = WEXITSTATUS(status);
      break;
    }
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ran.seconds > limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ran.out_lines = Lines(out);
  ran.err_lines = Lines(err);
  return ran;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(WindowProgram, WithoutADisplaySaysSoInOneLineAndEndsAtOnce) {
  Ran ran = RunQuavel({}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {}, 20);
  EXPECT_NE(ran.code, 0);
  EXPECT_NE(ran.code, -1) << "it was still running after 20 s";
  EXPECT_LT(ran.seconds, 5) << "it ends at once";
  EXPECT_TRUE(ran.out_lines.empty()) << Joined(ran.out_lines);
  ASSERT_EQ(ran.err_lines.size(), 1u) << Joined(ran.err_lines);
  const std::string& line = ran.err_lines[0];
  EXPECT_NE(line.find("no display"), std::string::npos) << line;
  EXPECT_NE(line.find("quavel-record"), std::string::npos) << "what to use instead: " << line;
  EXPECT_NE(line.find("web page"), std::string::npos) << line;
}

TEST(WindowProgram, WithoutAnAudioDeviceTheShowPlaysSilentlyAndSaysSoOnce) {
  if (!quavel::testing::VirtualDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  quavel::testing::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  // ALSA asked for a device that does not exist: it fails, and has its say on the way.
  const std::vector<std::string> no_device = {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=alsa",
                                              "AUDIODEV=quavel_no_such_device"};
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    std::vector<std::string> args = {"--seconds", "2", "--scale", "1"};
    if (verbose) args.push_back("--verbose");
    Ran ran = RunQuavel(args, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}, no_device, 60);
    EXPECT_EQ(ran.code, 0) << "the show played its two seconds\n" << Joined(ran.err_lines);
    EXPECT_GE(ran.seconds, 1.9) << "by the wall clock";
    std::vector<std::string> ours;
    for (const auto& l : ran.err_lines)
      if (l.rfind("quavel: ", 0) == 0 && l.find("without sound") != std::string::npos)
        ours.push_back(l);
    EXPECT_EQ(ours.size(), 1u) << Joined(ran.err_lines);
    if (verbose)
      EXPECT_GT(ran.err_lines.size(), ours.size() + 1) << "the libraries' messages and the "
                                                          "run's summary come through";
    else
      EXPECT_EQ(ran.err_lines.size(), 1u) << "nothing but that line:\n" << Joined(ran.err_lines);
  }
}

// --sound-lead is how far the machine runs ahead of the sound the device has taken: the run's
// summary (--verbose) reports the most it was ahead, which is the lead and at most a step of
// the machine and a buffer of the device over it. Out of its range it is a usage error.
TEST(WindowProgram, SoundLeadIsHowFarTheMachineRunsAheadOfTheSpeakers) {
  if (!quavel::testing::VirtualDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  quavel::testing::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  quavel::testing::TempDir dir;
  // SDL's disk driver takes the sound at a real device's pace and writes it to a file.
  const std::vector<std::string> disk = {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                                         "SDL_DISKAUDIOFILE=" + (dir.path() / "sound").string()};
  for (double lead_ms : {0.0, 100.0, 500.0}) {
    SCOPED_TRACE(::testing::Message() << "--sound-lead " << lead_ms);
    std::vector<std::string> args = {"--seconds", "3", "--scale", "1", "--verbose"};
    if (lead_ms > 0) args.insert(args.end(), {"--sound-lead", std::to_string(lead_ms)});
    Ran ran = RunQuavel(args, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}, disk, 60);
    ASSERT_EQ(ran.code, 0) << Joined(ran.err_lines);
    double most = -1;
    for (const auto& l : ran.err_lines) {
      const size_t at = l.find(" ms at most");
      if (at != std::string::npos) most = std::stod(l.substr(l.rfind(' ', at - 1) + 1));
    }
    const double want = lead_ms > 0 ? lead_ms : 60;  // the default
    EXPECT_GE(most, want) << Joined(ran.err_lines);
    EXPECT_LE(most, want + 30) << Joined(ran.err_lines);
  }
  for (const char* out_of_range : {"5", "1500"}) {
    Ran ran = RunQuavel({"--sound-lead", out_of_range}, {}, {"DISPLAY=" + display.name()}, 20);
    EXPECT_NE(ran.code, 0) << out_of_range;
    EXPECT_NE(ran.code, -1) << out_of_range << ": it ends at once";
  }
}

}  // namespace
}  // namespace quavel::host
