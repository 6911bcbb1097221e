/*
 * Drives a full-screen view with escape sequences on standard output and unbuffered key reads on
 * standard input. The constructor saves the terminal's settings and the destructor puts them back,
 * while Draw sends complete frames in between. Key bytes collect in pending_, from which ReadKey
 * takes one key per call through ParseKeys.
 */
#include "host/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace quavel::host {

namespace {

// Loops because write may take only part of the bytes; on an error other than EINTR the rest is
// dropped.
void WriteAll(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;  // a signal (Ctrl+C) in the middle: finish the frame
      return;
    }
    done += static_cast<size_t>(n);
  }
}

// Alternate screen on, cursor off; and back.
constexpr const char* kEnter = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr const char* kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace

bool Terminal::Usable() {
  return ::isatty(STDOUT_FILENO) == 1;
}

Terminal::Terminal() {
  // saved_ is meaningful only once tcgetattr has succeeded, and keys_ records that the new mode
  // was set, so the destructor knows whether there is anything to restore.
  if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl+C is SIGINT
    // With both at 0 a read returns at once, even with no input.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    keys_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  WriteAll(kEnter);
}

Terminal::~Terminal() {
  WriteAll(kLeave);
  if (keys_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

void Terminal::Size(int& width, int& height) const {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    width = ws.ws_col;
    height = ws.ws_row;
  } else {
    width = 80;
    height = 24;
  }
}

// Overwrites from the top left and erases only what is left of each line and below the last, which
// avoids the flicker of a full clear. The last line gets no line break, since one on the bottom
// row would scroll the screen.
void Terminal::Draw(const std::vector<std::string>& lines) {
  std::string frame = "\x1b[H";
  for (size_t i = 0; i < lines.size(); ++i) {
    frame += lines[i];
    frame += "\x1b[K";
    if (i + 1 < lines.size()) frame += "\r\n";
  }
  frame += "\x1b[J";
  WriteAll(frame);
}

// An escape sequence counts only with all three bytes present; a lone ESC yields kOther, and the
// bytes after it are read as separate keys.
std::vector<TermKey> Terminal::ParseKeys(const std::string& b) {
  std::vector<TermKey> keys;
  for (size_t i = 0; i < b.size(); ++i) {
    const char c = b[i];
    if (c == '\x1b' && i + 2 < b.size() + 0 && (b[i + 1] == '[' || b[i + 1] == 'O')) {
      const char k = b[i + 2];
      keys.push_back(k == 'C' ? TermKey::kRight : k == 'D' ? TermKey::kLeft : TermKey::kOther);
      i += 2;
      continue;
    }
    switch (c) {
      case ' ':
        keys.push_back(TermKey::kSpace);
        break;
      case '1':
        keys.push_back(TermKey::kDigit1);
        break;
      case '2':
        keys.push_back(TermKey::kDigit2);
        break;
      case '3':
        keys.push_back(TermKey::kDigit3);
        break;
      case '4':
        keys.push_back(TermKey::kDigit4);
        break;
      case 'q':
      case 'Q':
        keys.push_back(TermKey::kQuit);
        break;
      default:
        keys.push_back(TermKey::kOther);
    }
  }
  return keys;
}

// Drains the waiting input without blocking, then hands out one key and keeps the rest. If ESC [ C
// and 1 arrive together, this call returns kRight and the next kDigit1.
TermKey Terminal::ReadKey() {
  if (!keys_) return TermKey::kNone;
  char buf[64];
  pollfd p{STDIN_FILENO, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    pending_.append(buf, static_cast<size_t>(n));
  }
  if (pending_.empty()) return TermKey::kNone;
  // One key off the front: an escape sequence whole, or one byte.
  size_t len = 1;
  if (pending_[0] == '\x1b' && pending_.size() >= 3 && (pending_[1] == '[' || pending_[1] == 'O'))
    len = 3;
  std::vector<TermKey> k = ParseKeys(pending_.substr(0, len));
  pending_.erase(0, len);
  return k.empty() ? TermKey::kNone : k[0];
}

}  // namespace quavel::host
