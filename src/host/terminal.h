#pragma once
// A terminal taken over for a full-screen view: the alternate screen (the shell's screen comes
// back untouched afterwards), no cursor, keys read one at a time without echo and without
// waiting for Enter. Ctrl+C still raises SIGINT, so the program's own stop flag ends the view
// and the destructor gives the terminal back as it was. Plain ANSI sequences, which every
// terminal emulator in use understands; the size is asked of the terminal at every frame.
#include <termios.h>

#include <string>
#include <vector>

namespace quavel::host {

enum class TermKey {
  kNone,
  kSpace,
  kLeft,
  kRight,
  kDigit1,
  kDigit2,
  kDigit3,
  kDigit4,
  kQuit,
  kOther
};

class Terminal {
 public:
  // Standard output must be a terminal for the view; keys come from standard input when it is
  // one too.
  static bool Usable();
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Columns and lines (80 x 24 when the terminal does not say).
  void Size(int& width, int& height) const;
  // The whole screen in one write, so that no frame is seen half drawn.
  void Draw(const std::vector<std::string>& lines);
  // The next key pressed, or kNone.
  TermKey ReadKey();

  // The keys of a byte sequence as a terminal sends them (for tests): arrows as ESC [ C / D
  // or ESC O C / D.
  static std::vector<TermKey> ParseKeys(const std::string& bytes);

 private:
  bool keys_ = false;
  termios saved_{};
  std::string pending_;
};

}  // namespace quavel::host
