#pragma once
// A virtual X display (Xvfb) for the length of a test, on a display number Xvfb picks
// itself, so that tests running side by side never meet on one.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace quavel::testing {

class VirtualDisplay {
 public:
  static bool Installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

  // Should Xvfb still fail to come up, a second or third start is tried.
  VirtualDisplay() {
    for (int attempt = 0; attempt < 3 && name_.empty(); ++attempt) Start();
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N", or empty when Xvfb could not be started.
  const std::string& name() const { return name_; }

 private:
  void Start() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "640x480x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number and its newline in two writes, and dies if the second finds
    // the pipe closed: read up to the newline before closing it.
    std::string number;
    char c = 0;
    while (pid_ > 0 && c != '\n') {
      ssize_t got = ::read(fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (c != '\n') number += c;
    }
    ::close(fds[0]);
    if (c == '\n' && !number.empty()) {
      name_ = ":" + number;
    } else if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace quavel::testing
