/*
 * Plays or renders a list of modules with one set of options. The outputs and the card are checked
 * before the list starts; after that, several renders to files run in parallel, while speaker
 * playback and bench runs go one file at a time. Either way ForFile turns the list's command into
 * one file's command, and RunPlayCommand carries it out. On a usable terminal a new LiveSong per
 * file serves as the callback between player steps. The voice mask and the quit flag live in
 * RunPlayList and are held by reference, so they outlast the song in which a key changed them.
 */
#include "host/play_list.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "host/live_view.h"
#include "host/module_file.h"
#include "host/module_info.h"
#include "host/terminal.h"
#include "host_core/headless.h"
#include "sound/output.h"

namespace quavel::host {

namespace {

// The live view of one song on a terminal that the whole list shares: keys between two steps
// of the playing, a new screen a few times a second.
class LiveSong {
 public:
  // Measures the whole song before playback starts, so that the view can show its length. A file
  // that cannot be read leaves the fields empty and reports nothing here, because RunPlayCommand
  // reads it again and gives the reason.
  LiveSong(Terminal& term, const std::string& file, const PlayOptions& o, bool pattern,
           uint8_t& mask, bool& quit)
      : term_(term), pattern_(pattern), mask_(mask), quit_(quit) {
    ModuleFile f = ReadModuleFile(file);
    if (!f.error.empty()) return;
    ModuleInfo info = ReadModuleHeader(f.bytes);
    title_ = info.title.empty() ? std::filesystem::path(file).filename().string() : info.title;
    song_length_ = static_cast<int>(info.orders.size());
    for (const auto& s : info.samples) names_.push_back(s.name);
    SongLengthOptions measure;
    measure.device = o.device;
    measure.rate_level = o.rate_level;
    info.length = MeasureSongLength(file, measure);
    length_ = info.PlayedSeconds();
    device_ = DeviceName(o.device);
  }

  // Drains the waiting keys, then redraws if due. While paused, the caller repeats this about
  // every 20 ms without stepping the machine, so keys still work and `seconds` stands still.
  LiveAction Step(platform::Machine& m, player::Player& p, double seconds) {
    bool changed = false;
    for (TermKey k = term_.ReadKey(); k != TermKey::kNone; k = term_.ReadKey()) {
      changed = true;
      switch (k) {
        case TermKey::kSpace:
          paused_ = !paused_;
          break;
        case TermKey::kLeft:
        case TermKey::kRight:
          Move(p, k == TermKey::kRight ? 1 : -1);
          break;
        case TermKey::kDigit1:
        case TermKey::kDigit2:
        case TermKey::kDigit3:
        case TermKey::kDigit4:
          // Toggles one voice's bit: digit 3 gives 1 << 2 = 4. This needs the four digit
          // enumerators to be consecutive and in order. The mask is RunPlayList's own, so the next
          // song starts with it.
          mask_ ^=
              static_cast<uint8_t>(1 << (static_cast<int>(k) - static_cast<int>(TermKey::kDigit1)));
          p.SetVoiceMask(mask_);
          break;
        case TermKey::kQuit:
          quit_ = true;
          break;
        default:
          changed = false;
      }
    }
    if (quit_) return LiveAction::kQuit;
    const auto now = std::chrono::steady_clock::now();
    // A handled key is shown at once; otherwise 100 ms must pass between screens, since steps come
    // far more often than that.
    if (changed || now - drawn_ >= std::chrono::milliseconds(100)) {
      drawn_ = now;
      Draw(m, p, seconds);
    }
    return paused_ ? LiveAction::kPause : LiveAction::kPlay;
  }

 private:
  // Left and right: the position before or after the one playing, or after the one a move
  // already asked for and the player has not reached yet.
  void Move(player::Player& p, int by) {
    // Counting from the pending target lets quick presses add up: at position 5, two presses to
    // the right ask for 6 and then 7, even if the player is still at 5.
    const int playing = p.sequencer().current_order;
    if (target_ == playing) target_ = -1;
    const int from = target_ >= 0 ? target_ : playing;
    // The inner max keeps the upper bound from falling to -1 when no orders were read, as clamp
    // needs low <= high.
    const int to = std::clamp(from + by, 0, std::max(0, song_length_ - 1));
    if (p.SetOrderPosition(static_cast<uint8_t>(to))) target_ = to;
  }

  void Draw(platform::Machine& m, player::Player& p, double seconds) {
    LiveState s = ReadLiveState(m, p, names_, pattern_);
    s.title = title_;
    s.song_length = song_length_;
    s.seconds = seconds;
    s.length = length_;
    s.paused = paused_;
    s.device = device_ + ", " + std::to_string(p.mix_rate.get()) + " Hz";
    int width = 80, height = 24;
    term_.Size(width, height);
    term_.Draw(DrawLiveView(s, width, height));
  }

  Terminal& term_;
  const bool pattern_;
  uint8_t& mask_;
  bool& quit_;
  std::string title_, device_;
  int song_length_ = 0;
  std::vector<std::string> names_;
  std::optional<double> length_;
  bool paused_ = false;
  int target_ = -1;
  std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace

// Scans left to right and skips the second character of a pair, so "%%n" gives "%n" and not the
// stem. A % before any other character, or at the very end, stays. "out/%n.wav" with
// "songs/a.b.mod" gives "out/a.b.wav".
std::string OutputName(const std::string& pattern, const std::string& input) {
  const std::string stem = std::filesystem::path(input).stem().string();
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 'n' || pattern[i + 1] == '%')) {
      out += pattern[i + 1] == 'n' ? stem : "%";
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string WhyNotOutputs(const PlayOptions& o, const std::vector<std::string>& inputs) {
  if (inputs.size() < 2) return "";
  for (const auto& [option, name] :
       {std::pair{"--wav", &o.wav}, std::pair{"--frames", &o.frames}}) {
    if (name->empty()) continue;
    if (*name == "-")
      return std::string(option) + " -: standard output holds the output of one file";
    // Two different made-up inputs show whether the name depends on the input at all. Searching
    // for the text "%n" would wrongly accept "%%n.wav", which gives "%n.wav" for both.
    if (OutputName(*name, "a") == OutputName(*name, "b"))
      return std::string(option) + " " + *name +
             ": several files need %n (the file's name) in the output's name";
    std::map<std::string, std::string> taken;  // output name -> the input that gives it
    for (const std::string& in : inputs) {
      // emplace keeps the earlier entry on a clash, so the message can name both inputs. The same
      // file listed twice is refused here too.
      auto [at, fresh] = taken.emplace(OutputName(*name, in), in);
      if (!fresh)
        return std::string(option) + " " + *name + ": " + at->second + " and " + in +
               " would both write " + at->first;
    }
  }
  return "";
}

namespace {

// The command for one file of the list.
PlayCommand ForFile(const PlayListCommand& c, const std::string& file, uint8_t mask) {
  // The mask is a parameter because keys may have changed it since the list began; the one in `c`
  // is the starting value.
  const PlayOptions& o = c.play.options;
  PlayCommand play = c.play;
  play.options.file = file;
  play.options.wav = o.wav == "-" ? o.wav : OutputName(o.wav, file);
  play.options.frames = o.frames == "-" ? o.frames : OutputName(o.frames, file);
  play.options.voice_mask = mask;
  return play;
}

// Renders to files are independent of each other (a machine each), so several files are
// rendered at once, one a core; what each says is told in the list's order when all are done.
// The count of files refused.
int RenderAtOnce(const PlayListCommand& c, const std::vector<std::string>& files) {
  // Sized up front and indexed by file, so threads write to separate elements without a lock and
  // nothing reallocates under them.
  std::vector<std::vector<std::string>> said(files.size());
  std::vector<int> codes(files.size(), 0);
  std::atomic<size_t> next{0};
  auto render = [&] {
    // The atomic increment hands each index to one thread. After an interrupt the remaining files
    // keep code 0, so they do not count as refused.
    for (size_t i; (i = next++) < files.size();) {
      if (PlayInterrupted()) break;
      PlayCommand play = ForFile(c, files[i], c.play.options.voice_mask);
      play.messages = &said[i];
      play.progress_line = false;
      codes[i] = RunPlayCommand(play);
    }
  };
  // hardware_concurrency may return 0 when the count is unknown. The calling thread renders as
  // well, so 4 cores and 10 files start 3 extra threads.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (size_t t = 1; t < std::min(cores, files.size()); ++t) threads.emplace_back(render);
  render();
  for (auto& t : threads) t.join();
  int refused = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const std::string& m : said[i]) std::fprintf(stderr, "%s\n", m.c_str());
    refused += codes[i] != 0;
  }
  return refused;
}

}  // namespace

int RunPlayList(const PlayListCommand& c) {
  if (std::string why = WhyNotOutputs(c.play.options, c.files); !why.empty()) {
    std::fprintf(stderr, "quavel-play: %s\n", why.c_str());
    return 2;
  }
  // Checked once here, since otherwise the same refusal would be repeated for each file.
  if (!ParseCard(c.play.card)) return RunPlayCommand(c.play);  // its message, and code 2
  std::vector<std::string> files = c.files;
  if (c.shuffle) std::shuffle(files.begin(), files.end(), std::mt19937(std::random_device{}()));
  const PlayOptions& o = c.play.options;
  const bool speakers = o.wav.empty() && o.frames.empty() && !c.play.bench;
  // Covers the gaps between songs. It must also come before RenderAtOnce: the StopSignals inside
  // each parallel RunPlayCommand then save this same handler, so it stays installed whatever order
  // they restore it in.
  StopSignals signals;
  const bool to_stdout = o.wav == "-" || o.frames == "-";
  // Bench runs stay out of this branch, as parallel renders would compete for the cores and
  // distort the times.
  if (!speakers && !c.play.bench && !to_stdout && files.size() > 1) {
    const int refused = RenderAtOnce(c, files);
    if (refused > 0)
      std::fprintf(stderr, "quavel-play: %d of %zu files not played\n", refused, files.size());
    return refused > 0 ? 1 : 0;
  }
  std::unique_ptr<Terminal> term;
  if (speakers && Terminal::Usable()) term = std::make_unique<Terminal>();
  std::vector<std::string> messages;
  uint8_t mask = o.voice_mask;
  bool quit = false;
  int refused = 0;
  for (const std::string& file : files) {
    // Files not reached after a quit or an interrupt are not counted as refused, so the exit code
    // can still be 0.
    if (quit || PlayInterrupted()) break;
    PlayCommand play = ForFile(c, file, mask);
    std::unique_ptr<LiveSong> live;
    if (term) {
      live = std::make_unique<LiveSong>(*term, file, play.options, c.pattern, mask, quit);
      // Captures this iteration's `live` by reference, so the callback is valid only while this
      // file plays.
      play.options.live = [&live](platform::Machine& m, player::Player& p, double s) {
        return live->Step(m, p, s);
      };
      play.messages = &messages;
    }
    if (RunPlayCommand(play) != 0) ++refused;
  }
  term.reset();  // the shell's screen back before the messages
  for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
  // With a single file, its own message already says it was not played.
  if (refused > 0 && files.size() > 1)
    std::fprintf(stderr, "quavel-play: %d of %zu files not played\n", refused, files.size());
  return refused > 0 ? 1 : 0;
}

}  // namespace quavel::host
