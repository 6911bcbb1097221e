#include "host/play_module.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "host/audio_pcm.h"
#include "host/audio_sdl.h"
#include "host/audio_wav.h"
#include "host/listening.h"
#include "host/song_length.h"
#include "host_core/headless.h"
#include "host_core/input_file.h"
#include "host_core/module_file.h"
#include "host_core/module_play.h"
#include "sound/output.h"

namespace quavel::host {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where the device's stream goes: a raw file of the frames exactly as the output step
// delivered them, a WAV file, the speakers (any of them, or none for a benchmark).
class PlayOutputs : public ModuleSink {
 public:
  // Opens every output the options name; the error for the first that cannot be opened.
  std::string Open(const PlayOptions& o) {
    o_ = &o;
    // A render never writes over the module it plays (a link or another spelling of its
    // path included).
    for (const std::string* f : {&o.frames, &o.wav})
      if (!f->empty() && SameFile(*f, o.file))
        return *f + ": is the module being played (" + o.file.string() + "), not overwritten";
    if (!o.frames.empty() && !o.wav.empty() && (o.frames == o.wav || SameFile(o.frames, o.wav)))
      return o.wav + ": named for both --wav and --frames";
    if (!o.frames.empty()) {
      raw_.reset(std::fopen(o.frames.c_str(), "wb"));
      if (!raw_) return o.frames + ": cannot write";
    }
    // The WAV file is written while the machine makes the next stride.
    if (!o.wav.empty()) wav_ = std::make_unique<WavOut>(o.wav, o.wav_rate, !o.speakers);
    if (o.speakers && !audio_.Open()) return audio_.error();
    mix_ = ListeningMix(o.separation, o.gain_db);
    return {};
  }
  void Frames(const uint8_t* bytes, size_t size) override {
    if (raw_ && std::fwrite(bytes, 1, size, raw_.get()) != size && !raw_error_)
      raw_error_ = errno ? errno : EIO;
  }
  void Stream(const std::vector<platform::PcmChunk>& chunks) override {
    if (!wav_ && !o_->speakers) return;
    std::vector<platform::PcmChunk> heard = mix_.Apply(chunks);
    if (o_->speakers) audio_.Push(heard);
    if (wav_ && !wav_->Write(std::move(heard)) && error_.empty()) error_ = wav_->error();
  }
  // The live view's keys and screen; a pause holds virtual time here. The speakers keep
  // about 0.12 s queued.
  void BeforeStep(platform::Machine& m, player::Player& p) override {
    if (o_->live) {
      if (!started_) start_ = m.Now();  // the first step comes right after playback started
      started_ = true;
      for (;;) {
        const double at = static_cast<double>(m.Now() - start_) / 1e12;
        const LiveAction action = o_->live(m, p, at);
        quit_ = action == LiveAction::kQuit;
        audio_.Pause(action == LiveAction::kPause);
        if (action != LiveAction::kPause || Stopped()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (o_->speakers)
      while (audio_.Queued() > 0.12 && !Stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  bool Quit() const { return quit_; }
  // Closes the files and plays out what the speakers hold; the first error of any output.
  std::string Close() {
    if (wav_ && !wav_->Close() && error_.empty()) error_ = wav_->error();
    if (raw_) {
      // Buffered writes fail at the flush or the close at the latest (a full disk).
      int e = raw_error_;
      if (std::fflush(raw_.get()) != 0 && !e) e = errno;
      if (std::fclose(raw_.release()) != 0 && !e) e = errno;
      if (e && error_.empty()) error_ = o_->frames + ": cannot write (" + std::strerror(e) + ")";
    }
    if (o_->speakers) audio_.Drain(Stopped() ? 0.0 : 1.0);
    return error_;
  }
  bool Stopped() const { return o_->stop && o_->stop->load(); }

 private:
  const PlayOptions* o_ = nullptr;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw_{nullptr, &std::fclose};
  std::unique_ptr<WavOut> wav_;
  SdlAudio audio_;
  ListeningMix mix_;  // the separation and gain of the speakers and the WAV file
  std::string error_;
  platform::Time start_ = 0;  // when playback started, for the live view's clock
  bool started_ = false;
  bool quit_ = false;
  int raw_error_ = 0;  // the errno of the first write of the frames file that failed
};

}  // namespace

const char* DeviceName(int device) {
  return device >= 0 && device < sound::kDeviceCount ? sound::kDeviceNames[device] : "?";
}

std::string WhyNotSeconds(double seconds) {
  // NaN fails both comparisons.
  if (!(seconds > 0 && seconds <= kMaxSeconds))
    return "a number of seconds above 0 and at most " +
           std::to_string(static_cast<int>(kMaxSeconds));
  return "";
}

std::optional<int> ParseDevice(const std::string& s) {
  if (s.size() == 1 && s[0] >= '0' && s[0] <= '6') return s[0] - '0';
  for (int d = 0; d < sound::kDeviceCount; ++d)
    if (Lower(s) == Lower(sound::kDeviceNames[d])) return d;
  return std::nullopt;
}

PlayResult PlayModule(const PlayOptions& o) {
  PlayResult res;
  auto wall0 = std::chrono::steady_clock::now();
  if (!IsPlayableChoice(o.device, o.rate_level)) {
    res.error = "no such device or rate level";
    return res;
  }
  if (o.seconds != 0) {
    if (std::string why = WhyNotSeconds(o.seconds); !why.empty()) {
      res.error = "--seconds: " + why;
      return res;
    }
  }
  if (o.passes < 0) {
    res.error = "--loop: a number of passes of 1 or more, or inf";
    return res;
  }
  if (o.wav_rate != 0 && (o.wav_rate < kMinWavRate || o.wav_rate > kMaxWavRate)) {
    res.error = "--wav-rate: " + std::to_string(o.wav_rate) + " Hz is outside " +
                std::to_string(kMinWavRate) + ".." + std::to_string(kMaxWavRate);
    return res;
  }
  // Any path the user names: the host reads it and DOS serves it to the program from memory.
  ModuleFile file = ReadModuleFile(o.file);
  if (!file.error.empty()) {
    res.error = file.error;
    return res;
  }
  PlayOutputs out;
  res.error = out.Open(o);
  if (!res.error.empty()) return res;

  ModulePlayOptions mo;
  mo.device = o.device;
  mo.rate_level = o.rate_level;
  mo.card = o.card;
  mo.card_base = o.card_base;
  mo.seconds = o.seconds;
  mo.until_end = o.until_end;
  mo.max_seconds = o.max_seconds;
  if (o.seconds <= 0 && o.passes == 0) mo.max_seconds = std::numeric_limits<double>::infinity();
  if (o.seconds <= 0 && o.passes > 0) {
    // A song that jumps back stops where --length says its passes end; one that ends stops
    // at its end as before.
    SongLengthOptions measure;
    measure.device = o.device;
    measure.rate_level = o.rate_level;
    measure.stop_after_jumps = o.passes;
    measure.start_order = o.start_order;
    measure.cap_seconds = std::min(kMaxSeconds, o.max_seconds * o.passes);
    SongLength len = MeasureSongLength(o.file, measure);
    mo.max_seconds = measure.cap_seconds;
    if (len.loaded && !len.ends && len.jump_backs.size() == static_cast<size_t>(o.passes))
      mo.max_seconds = static_cast<double>(len.jump_backs.back()) / len.timing.mix_rate;
  }
  mo.fine = o.speakers;
  mo.progress = o.progress;
  mo.stride_done = o.stride_done;
  mo.voice_mask = o.voice_mask;
  mo.start_order = o.start_order;
  mo.stop = [&o, &out] { return out.Quit() || (o.stop && o.stop->load()); };
  res = PlayModuleBytes(mo, file.bytes, o.file.string(), out);
  if (!res.error.empty()) return res;
  res.error = out.Close();
  res.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  res.ok = res.error.empty();
  return res;
}

}  // namespace quavel::host

#include <signal.h>
#include <unistd.h>

#include "host/progress_line.h"

namespace quavel::host {

namespace {
std::atomic<bool> g_interrupted{false};
void OnSigint(int) {
  g_interrupted.store(true);
}

// On the speakers, the position in the song on the terminal's one line.
void ShowPosition(const PlayProgress& p) {
  int s = static_cast<int>(p.seconds);
  std::printf("\rposition %3d  pattern %2d  row %2d  %d:%02d%s\x1b[K", p.order, p.pattern,
              p.row > 63 ? 63 : p.row, s / 60, s % 60, p.song_running ? "" : "  (end)");
  std::fflush(stdout);
}

// A message on standard error, or kept for later while a full-screen view has the terminal.
void Say(const PlayCommand& c, const std::string& line) {
  if (c.messages)
    c.messages->push_back(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

void PrintSummary(const PlayCommand& c, const PlayOptions& o, const PlayResult& r, bool bench) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "quavel-play: %s, device %d (%s), mixing rate %u Hz%s",
                o.file.string().c_str(), o.device, DeviceName(o.device), r.mix_rate,
                sound::IsCardDevice(static_cast<uint16_t>(o.device)) && !r.card_found
                    ? ", no card found: silent"
                    : "");
  Say(c, buf);
  std::snprintf(buf, sizeof buf,
                "quavel-play: played %.3f s%s: %llu frames delivered, device stream %llu frames "
                "at %.2f Hz, %d channel(s), %d-bit",
                r.played_seconds, r.song_ended ? " (song ended)" : "",
                static_cast<unsigned long long>(r.frames_delivered),
                static_cast<unsigned long long>(r.device_frames), r.format.RateHz(),
                r.format.channels, r.format.bits);
  Say(c, buf);
  if (bench) {
    double wall = r.wall_seconds > 0 ? r.wall_seconds : 1e-9;
    std::printf("bench: %llu output samples in %.3f s: %.0f samples/s, %.1f times real time\n",
                static_cast<unsigned long long>(r.frames_delivered), wall,
                r.frames_delivered / wall, r.played_seconds / wall);
  }
}
}  // namespace

int RunPlayCommand(const PlayCommand& c) {
  auto card = ParseCard(c.card);
  if (!card) {
    std::fprintf(stderr, "quavel-play: unknown card %s (none, sb8, sbpro, sb16)\n", c.card.c_str());
    return 2;
  }
  PlayOptions o = c.options;
  o.card = *card;
  bool to_files = !o.wav.empty() || !o.frames.empty();
  o.speakers = !to_files && !c.bench;
  o.stop = &g_interrupted;
  // The one-line position without the live view (which has the terminal to itself).
  bool tty = o.speakers && !o.live && isatty(STDOUT_FILENO);
  if (tty) o.progress = ShowPosition;
  if (!o.speakers) o.live = nullptr;
  // Rendering to files: the progress line on standard error when it is a terminal.
  ProgressLine line(stderr);
  std::vector<std::string> files;
  for (const std::string& f : {o.wav, o.frames})
    if (!f.empty()) files.push_back(f);
  if (to_files && line.active() && c.progress_line)
    o.stride_done = [&line, &files](double s) { line.Show(s, "played", files); };
  PlayResult r;
  {
    StopSignals signals;
    r = PlayModule(o);
    if (o.stride_done) line.Show(r.played_seconds, "played", files, true);
    line.End();
  }
  if (tty) std::printf("\n");
  if (!r.ok) {
    Say(c, "quavel-play: " + r.error);
    return 1;
  }
  PrintSummary(c, o, r, c.bench);
  return 0;
}

bool PlayInterrupted() {
  return g_interrupted.load();
}

StopSignals::StopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &old_int_);
  sigaction(SIGTERM, &sa, &old_term_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
}

}  // namespace quavel::host
