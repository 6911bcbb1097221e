/*
 * Points file descriptor 2 itself at /dev/null, which also catches writes that bypass stdio; the
 * destructor puts the saved copy back, and a saved_ of -1 means there is nothing to undo.
 */
#include "host/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace quavel::host {

QuietStderr::QuietStderr(bool shown) {
  if (shown) return;
  std::fflush(stderr);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && ::dup2(null, 2) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
  ::close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
}

}  // namespace quavel::host
