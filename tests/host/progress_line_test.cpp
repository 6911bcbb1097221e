// The progress line: its fields, and that it shows on a terminal and nowhere else.
#include "host/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

TEST(ProgressLine, ShowsTimeCountSpeedAndTheFilesThatExist) {
  quavel::testing::TempDir dir;
  dir.Write("show.wav", std::string(3 * 1024 * 1024 / 2, 'x'));
  std::string wav = (dir.path() / "show.wav").string();
  std::string missing = (dir.path() / "frames.txt").string();
  EXPECT_EQ(ProgressLine::Format(75.25, 0.5, "5274 frames", {wav, missing}),
            "\r1:15.2  5274 frames  150x  show.wav 1.5 MB\x1b[K");
}

TEST(ProgressLine, FitsTheTerminalsWidth) {
  quavel::testing::TempDir dir;
  dir.Write("a-recording-with-a-long-name.wav", std::string(2048, 'x'));
  std::string wav = (dir.path() / "a-recording-with-a-long-name.wav").string();
  const std::string whole = "\r0:01.0  70 frames  2x  a-recording-with-a-long-name.wav 2.0 kB";
  struct Case {
    int width;
    std::string line;  // before the erase to the end of the line
  } cases[] = {
      {0, whole},                 // not known: all of it
      {80, whole},                // room for all of it
      {30, whole.substr(0, 30)},  // 29 columns and the carriage return
      {static_cast<int>(whole.size()), whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ProgressLine::Format(1, 0.5, "70 frames", {wav}, c.width), c.line + "\x1b[K");
  }
}

TEST(ProgressLine, OnlyOnATerminal) {
  // A file: nothing is written, not even the final newline.
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressLine line(file);
    EXPECT_FALSE(line.active());
    line.Show(1, "1 frames", {}, true);
    line.End();
  }
  EXPECT_EQ(std::ftell(file), 0L);
  std::fclose(file);

  // A terminal (a pseudo-terminal here): the line is rewritten in place and ended once.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  FILE* tty = std::fopen(ptsname(master), "w");
  ASSERT_NE(tty, nullptr);
  {
    ProgressLine line(tty);
    EXPECT_TRUE(line.active());
    line.Show(1, "70 frames", {});
    line.Show(2, "140 frames", {}, true);
    line.End();
  }
  std::fclose(tty);
  // The terminal may hand the bytes over in several pieces; with the writer closed, the
  // reads end once everything is in.
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(master);
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got.find("\r0:01.0  70 frames"), std::string::npos) << got;
  EXPECT_NE(got.find("\r0:02.0  140 frames"), std::string::npos) << got;
  EXPECT_EQ(got.back(), '\n');
}

}  // namespace
}  // namespace quavel::host
