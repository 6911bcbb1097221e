/*
 * Formats and redraws a single terminal line. Show decides whether a redraw is due, asks the
 * terminal for its width on each one, and has Format build the text; End finishes the line with a
 * newline. The shown_ flag ties them together: it lets the first Show through at once and makes
 * End do nothing when no line stands.
 */
#include "host/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace quavel::host {

namespace fs = std::filesystem;

namespace {
std::string Size(uintmax_t bytes) {
  char b[32];
  if (bytes < 1024 * 1024)
    std::snprintf(b, sizeof b, "%.1f kB", static_cast<double>(bytes) / 1024);
  else
    std::snprintf(b, sizeof b, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
  return b;
}
}  // namespace

ProgressLine::ProgressLine(FILE* out) : out_(out), active_(out && isatty(fileno(out))) {}

std::string ProgressLine::Format(double virtual_seconds, double wall_seconds,
                                 const std::string& count, const std::vector<std::string>& files,
                                 int width) {
  char head[96];
  int s = static_cast<int>(virtual_seconds);
  // Tenths are cut, not rounded: 83.47 virtual seconds give "1:23.4", and after 10 wall seconds
  // "8x".
  std::snprintf(head, sizeof head, "\r%d:%02d.%01d  %s  %.0fx", s / 60, s % 60,
                static_cast<int>((virtual_seconds - s) * 10), count.c_str(),
                wall_seconds > 0 ? virtual_seconds / wall_seconds : 0.0);
  std::string line = head;
  for (const auto& f : files) {
    std::error_code ec;
    uintmax_t n = fs::file_size(f, ec);
    if (ec) continue;
    line += "  " + fs::path(f).filename().string() + " " + Size(n);
  }
  // The carriage return takes no column.
  if (width > 1 && line.size() > static_cast<size_t>(width)) line.resize(width);
  return line + "\x1b[K";
}

void ProgressLine::Show(double virtual_seconds, const std::string& count,
                        const std::vector<std::string>& files, bool force) {
  if (!active_) return;
  auto now = Clock::now();
  if (!force && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
  // Set only when drawing, so skipped calls do not push the next redraw back.
  last_ = now;
  shown_ = true;
  double wall = std::chrono::duration<double>(now - start_).count();
  struct winsize ws {};
  int width = ::ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
  std::fputs(Format(virtual_seconds, wall, count, files, width).c_str(), out_);
  // The text has no newline, so a buffered stream could hold it back.
  std::fflush(out_);
}

void ProgressLine::End() {
  if (!shown_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace quavel::host
