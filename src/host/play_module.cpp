#include "host/play_module.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/audio_pcm.h"
#include "host/audio_sdl.h"
#include "host/audio_wav.h"
#include "host/module_file.h"
#include "host_core/headless.h"
#include "host_core/sound_program.h"
#include "host_core/speakers.h"
#include "platform/dos.h"
#include "platform/sound_card.h"
#include "player/player.h"
#include "sound/output.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::host {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every frame the output step stores for the card, as it is stored (the card devices'
// --frames record; the DAC devices' frames are their latch writes). The card reports each
// store into the memory its DMA reads.
class FrameRecorder {
 public:
  explicit FrameRecorder(std::FILE* f) : f_(f) {}
  void Attach(platform::SoundCard& card) {
    card.SetStoreTap(
        [this](const uint8_t* frames, uint32_t bytes, size_t n, const platform::BatchTimes&) {
          if (f_) std::fwrite(frames, bytes, n, f_);
          count_ += n;
        });
  }
  uint64_t count() const { return count_; }

 private:
  std::FILE* f_;
  uint64_t count_ = 0;
};

// Where the device's stream goes: a raw file of the frames, a WAV file, the speakers (any of
// them, or none for a benchmark). The card devices' frames are recorded as the card's DMA
// stores them; the DAC devices' frames are the stream's chunks, which are their latch writes.
struct PlayOutputs {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw{nullptr, &std::fclose};
  std::unique_ptr<WavOut> wav;
  SdlAudio audio;
  Speakers listener;  // what the devices put out, taken as the show's front ends take it
  bool speakers = false;
  bool card_device = false;
};

// Opens every output the options name; the error for the first that cannot be opened.
std::string OpenOutputs(const PlayOptions& o, PlayOutputs& out) {
  if (!o.frames.empty()) {
    out.raw.reset(std::fopen(o.frames.c_str(), "wb"));
    if (!out.raw) return o.frames + ": cannot write";
  }
  if (!o.wav.empty()) out.wav = std::make_unique<WavOut>(o.wav, o.wav_rate);
  out.speakers = o.speakers;
  if (out.speakers && !out.audio.Open()) return out.audio.error();
  out.card_device = sound::IsCardDevice(static_cast<uint16_t>(o.device));
  return {};
}

// Takes what the device has put out since the last call and hands it to every output.
void DrainDeviceOutput(platform::Machine& m, PlayOutputs& out, PlayResult& res) {
  auto chunks = out.listener.Take(m);
  for (const auto& c : chunks) {
    if (c.frames() == 0) continue;
    if (res.device_frames == 0) res.format = c.format;
    res.device_frames += c.frames();
    if (!out.card_device) {
      res.frames_delivered += c.frames();
      // As delivered; on the pair the left channel is the byte for 0x278, written first.
      if (out.raw) std::fwrite(c.data.data(), 1, c.data.size(), out.raw.get());
    }
  }
  if (out.wav && !out.wav->Write(chunks)) res.error = out.wav->error();
  if (out.speakers) out.audio.Push(chunks);
}

bool StopRequested(const PlayOptions& o) {
  return o.stop && o.stop->load();
}

void ReportProgress(const PlayOptions& o, const player::Sequencer& seq, double seconds,
                    bool running) {
  PlayProgress p;
  p.seconds = seconds;
  p.order = seq.current_order;
  p.pattern = seq.pattern;
  p.row = seq.next_row;
  p.song_running = running;
  o.progress(p);
}

// Runs the machine from `start` until the time limit, the song's end (when the options stop
// there) or a stop request, draining the device's output after every stride.
void PlayStrides(platform::Machine& m, player::Player& player, const PlayOptions& o,
                 platform::Time start, PlayOutputs& out, PlayResult& res) {
  // Playing stops at the first 10 ms step of virtual time after the song's end.
  const platform::Time step = platform::kPicosPerSecond / 100;
  const double limit = o.seconds > 0 ? o.seconds : o.max_seconds;
  const platform::Time end = start + static_cast<platform::Time>(limit * 1e12);
  const bool stop_at_end = o.seconds <= 0 || o.until_end;
  auto seq = [&player] { return player.sequencer(); };
  // The speakers and the progress line go in those steps. Files go in strides of a second:
  // the machine itself ends a stride at the step where the song has ended (SongRunning
  // reads 0), so the render stops where the fine steps would have stopped it.
  const bool fine = o.speakers || o.progress;
  const platform::Time stride = fine ? step : 100 * step;
  if (!fine && stop_at_end)
    m.SetStopRule(m.Now(), step, [&seq] { return seq().song_running == 0; });
  while (m.Now() < end) {
    if (StopRequested(o)) break;
    if (o.speakers)
      while (out.audio.Queued() > 0.12 && !StopRequested(o))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m.AdvanceTo(std::min(end, m.Now() + stride));
    DrainDeviceOutput(m, out, res);
    const double played = static_cast<double>(m.Now() - start) / 1e12;
    if (o.stride_done) o.stride_done(played);
    const bool running = player.IsSongRunning();
    if (o.progress) ReportProgress(o, seq(), played, running);
    if (!running) {
      res.song_ended = true;
      if (stop_at_end) break;
    }
  }
  m.ClearStopRule();
  res.played_seconds = static_cast<double>(m.Now() - start) / 1e12;
}

// The program loads the served module, binds the device and plays it; false with res.error
// set when the module does not fit.
bool PlayServedModule(platform::Machine& m, const platform::EntryRegs& entry, const PlayOptions& o,
                      PlayOutputs& out, const FrameRecorder& recorder, PlayResult& res) {
  SoundProgram sound(m, entry);
  auto module = sound.player.LoadModule(sound.program.String(kServedModuleName), true);
  if (!module) {
    // The file passed the checks, so what failed is a block: the module is too large.
    res.error = o.file.string() + ": does not fit in the player's conventional memory";
    return false;
  }
  res.card_found = sound.Select(o.device, o.rate_level);
  res.mix_rate = sound.player.mix_rate;
  const platform::Time start = m.Now();
  m.Sti();
  sound.output.StartPlayback(*module);
  PlayStrides(m, sound.player, o, start, out, res);
  sound.output.StopPlayback();
  DrainDeviceOutput(m, out, res);
  if (out.card_device) res.frames_delivered = recorder.count();
  return true;
}

}  // namespace

const char* DeviceName(int device) {
  return device >= 0 && device < sound::kDeviceCount ? sound::kDeviceNames[device] : "?";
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
  if (!sound::IsValidChoice(o.device, o.rate_level)) {
    res.error = "no such device or rate level";
    return res;
  }
  // Any path the user names: the host reads it and DOS serves it to the program from memory.
  ModuleFile file = ReadModuleFile(o.file);
  if (!file.error.empty()) {
    res.error = file.error;
    return res;
  }
  platform::MachineConfig config;
  config.scan_out = false;
  config.card = o.card;
  config.card_base = o.card_base;
  platform::Machine m(config);
  const platform::EntryRegs entry = m.dos().LoadProgram();
  m.dos().ServeFromMemory(kServedModuleName, file.bytes.data(), file.bytes.size());

  PlayOutputs out;
  res.error = OpenOutputs(o, out);
  if (!res.error.empty()) return res;
  FrameRecorder recorder(out.card_device ? out.raw.get() : nullptr);
  recorder.Attach(m.sound_card());

  try {
    if (!PlayServedModule(m, entry, o, out, recorder, res)) return res;
  } catch (const platform::ProgramExit& e) {
    res.error =
        "the program ended with exit code " + std::to_string(e.code) + ": " + m.dos().printed();
    return res;
  } catch (const platform::HostQuit&) {
    res.error = "stopped";
    return res;
  }
  if (out.wav && !out.wav->Close() && res.error.empty()) res.error = out.wav->error();
  if (o.speakers) out.audio.Drain(StopRequested(o) ? 0.0 : 1.0);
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

// Ctrl+C and a terminate request stop the playing at the next step (the sound fades out of
// the speakers instead of the process dying mid-buffer); the old handlers come back after.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {
  }, old_term_{};
};

// On the speakers, the position in the song on the terminal's one line.
void ShowPosition(const PlayProgress& p) {
  int s = static_cast<int>(p.seconds);
  std::printf("\rposition %3d  pattern %2d  row %2d  %d:%02d%s\x1b[K", p.order, p.pattern,
              p.row > 63 ? 63 : p.row, s / 60, s % 60, p.song_running ? "" : "  (end)");
  std::fflush(stdout);
}

void PrintSummary(const PlayOptions& o, const PlayResult& r, bool bench) {
  std::fprintf(stderr, "quavel-play: %s, device %d (%s), mixing rate %u Hz%s\n",
               o.file.string().c_str(), o.device, DeviceName(o.device), r.mix_rate,
               sound::IsCardDevice(static_cast<uint16_t>(o.device)) && !r.card_found
                   ? ", no card found: silent"
                   : "");
  std::fprintf(stderr,
               "quavel-play: played %.3f s%s: %llu frames delivered, device stream %llu frames "
               "at %.2f Hz, %d channel(s), %d-bit\n",
               r.played_seconds, r.song_ended ? " (song ended)" : "",
               static_cast<unsigned long long>(r.frames_delivered),
               static_cast<unsigned long long>(r.device_frames), r.format.RateHz(),
               r.format.channels, r.format.bits);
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
  bool tty = o.speakers && isatty(STDOUT_FILENO);
  if (tty) o.progress = ShowPosition;
  // Rendering to files: the progress line on standard error when it is a terminal.
  ProgressLine line(stderr);
  std::vector<std::string> files;
  for (const std::string& f : {o.wav, o.frames})
    if (!f.empty()) files.push_back(f);
  if (to_files && line.active())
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
    std::fprintf(stderr, "quavel-play: %s\n", r.error.c_str());
    return 1;
  }
  PrintSummary(o, r, c.bench);
  return 0;
}

}  // namespace quavel::host
