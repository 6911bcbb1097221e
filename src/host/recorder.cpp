#include "host/recorder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/audio_wav.h"
#include "host/png.h"
#include "host/progress_line.h"
#include "host/sound_timeline.h"
#include "host_core/frame_trace.h"
#include "host_core/speakers.h"
#include "platform/video.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace quavel::host {

namespace fs = std::filesystem;

namespace {

// A child program with a pipe to its standard input; argv is passed as it is, no shell.
struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;
  bool Start(const std::vector<std::string>& args, std::string* error) {
    int fds[2];
    if (::pipe(fds) != 0) {
      *error = "cannot make a pipe";
      return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      *error = "cannot run " + args[0] + " (is it installed? apt-get install " + args[0] + ")";
      return false;
    }
    in = ::fdopen(fds[1], "wb");
    return in != nullptr;
  }
  bool Finish() {
    if (in) std::fclose(in);
    in = nullptr;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) < 0) return false;
    pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// "PATH: cannot write (why)", with errno's reason.
std::string CannotWrite(const std::string& path) {
  return path + ": cannot write (" + std::strerror(errno ? errno : EIO) + ")";
}

// A host command (the video muxer) run to its end: true when it exited with status 0. Not to
// be confused with host::RunProgram, which runs the DOS program on the emulated machine.
bool RunHostCommand(const std::vector<std::string>& args, std::string* error) {
  Child c;
  if (!c.Start(args, error)) return false;
  if (!c.Finish()) {
    *error = args[0] + " failed";
    return false;
  }
  return true;
}

}  // namespace

void ScaleForVideo(const platform::Frame& f, std::vector<uint8_t>* out) {
  out->resize(static_cast<size_t>(kVideoWidth) * kVideoHeight * 3);
  // Nearest neighbour: the source column of each video column, worked out once a frame; a
  // video row that shows the same source row as the one above is a copy of it.
  std::array<int, kVideoWidth> column;
  // A frame 320 wide gives x * 320 / 640, so each source pixel fills two video columns.
  for (int x = 0; x < kVideoWidth; ++x) column[x] = x * f.width / kVideoWidth;
  const size_t row_bytes = static_cast<size_t>(kVideoWidth) * 3;
  int previous = -1;
  for (int y = 0; y < kVideoHeight; ++y) {
    // With 400 source rows, video rows 0 to 6 take source rows 0, 0, 1, 2, 3, 4, 5: one row in six
    // is a copy. Starting previous at -1 means row 0 is always converted, so the copy never
    // reaches in front of the buffer.
    int sy = y * f.height / kVideoHeight;
    uint8_t* d = out->data() + static_cast<size_t>(y) * row_bytes;
    if (sy == previous) {
      std::memcpy(d, d - row_bytes, row_bytes);
      continue;
    }
    previous = sy;
    const uint32_t* src = f.pixels.data() + static_cast<size_t>(sy) * f.width;
    for (int x = 0; x < kVideoWidth; ++x, d += 3) {
      uint32_t p = src[column[x]];
      d[0] = static_cast<uint8_t>(p >> 16);
      d[1] = static_cast<uint8_t>(p >> 8);
      d[2] = static_cast<uint8_t>(p);
    }
  }
}

struct Recorder::State {
  RecordOptions o;
  platform::Machine* m = nullptr;
  Speakers speakers;
  std::unique_ptr<WavOut> wav;
  std::string wav_path;  // the WAV that is written (a temporary one for a video alone)
  bool wav_is_temp = false;
  FILE* trace = nullptr;
  FrameTraceWriter trace_lines;
  Child video;
  std::string video_temp;
  std::vector<uint8_t> scaled;
  // Version 0 always forces a new scaling in OnFrame, so this starting value cannot be mistaken
  // for a picture already in scaled.
  uint64_t scaled_version = 0;
  uint64_t frames = 0, pngs = 0;
  PcmDigest digest;
  std::string error;
  ProgressLine progress{stderr};
  std::vector<std::string> files;  // what the progress line shows the sizes of

  void ShowProgress(const platform::Frame& f, bool force) {
    if (!o.progress || !progress.active()) return;
    std::string count = std::to_string(frames) + " frames";
    if (pngs) count += ", " + std::to_string(pngs) + " PNG";
    // Frame times count picoseconds, 1e12 to the second.
    progress.Show(static_cast<double>(f.time) / 1e12, count, files, force);
  }

  void OnFrame(const platform::Frame& f) {
    ++frames;
    if (!error.empty()) return;
    if (!o.png_dir.empty() &&
        ((o.png_every && f.retrace % o.png_every == 0) || o.png_at.count(f.retrace))) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06llu.png",
                    static_cast<unsigned long long>(f.retrace));
      std::string why;
      if (WritePng(fs::path(o.png_dir) / name, f, &why))
        ++pngs;
      else
        error = why;
    }
    if (o.on_frame) o.on_frame(f);
    if (trace) {
      std::string line = trace_lines.Line(f, *m);
      line.push_back('\n');
      if (std::fwrite(line.data(), 1, line.size(), trace) != line.size())
        error = CannotWrite(o.frame_trace);
    }
    if (video.in && f.width > 0 && f.height > 0) {
      // An unchanged frame gives the same picture again without scaling it again.
      if (f.pixels_version == 0 || f.pixels_version != scaled_version) {
        ScaleForVideo(f, &scaled);
        scaled_version = f.pixels_version;
      }
      if (std::fwrite(scaled.data(), 1, scaled.size(), video.in) != scaled.size())
        error = o.video + ": the video encoder stopped taking frames";
    }
    DrainSound();
    ShowProgress(f, false);
  }
  void DrainSound() {
    auto taken = speakers.Take(*m);
    if (o.pcm_digest) digest.Add(taken);
    if (!wav) return;
    auto chunks = timeline.Fill(std::move(taken));
    if (!chunks.empty() && !wav->Write(chunks)) error = wav->error();
  }
  // A recording keeps time as a listener hears it: silence fills every stretch without sound,
  // from the machine's power-on to the first sound and between one playback and the next.
  SoundTimeline timeline;
};

Recorder::Recorder(RecordOptions options) : s_(std::make_unique<State>()) {
  s_->o = std::move(options);
}

// Defined here because the unique_ptr needs the complete State to destroy it.
Recorder::~Recorder() = default;

bool Recorder::Attach(platform::Machine& m, std::string* error) {
  State& s = *s_;
  s.m = &m;
  std::error_code ec;
  if (!s.o.png_dir.empty()) fs::create_directories(s.o.png_dir, ec);
  if (!s.o.frame_trace.empty()) {
    s.trace = std::fopen(s.o.frame_trace.c_str(), "w");
    if (!s.trace) {
      *error = CannotWrite(s.o.frame_trace);
      return false;
    }
  }
  s.wav_path = s.o.wav;
  if (s.wav_path.empty() && !s.o.video.empty()) {
    s.wav_path = s.o.video + ".sound.wav";
    s.wav_is_temp = true;
  }
  if (!s.wav_path.empty()) s.wav = std::make_unique<WavOut>(s.wav_path, s.o.wav_rate);
  if (!s.o.video.empty()) {
    s.video_temp = s.o.video + ".picture.mkv";
    char rate[32];
    // The 400-line modes: a 25.175 MHz dot clock, 800 dots by 449 lines a frame.
    std::snprintf(rate, sizeof rate, "%.6f", 25175000.0 / (800.0 * 449.0));
    if (!s.video.Start(
            {"ffmpeg",  "-loglevel", "error", "-y", "-f",       "rawvideo", "-pix_fmt",  "rgb24",
             "-s",      "640x480",   "-r",    rate, "-i",       "-",        "-c:v",      "libx264",
             "-preset", "veryfast",  "-crf",  "18", "-pix_fmt", "yuv420p",  s.video_temp},
            error))
      return false;
  }
  for (const std::string* f : {&s.o.frame_trace, &s.wav_path, &s.video_temp})
    if (!f->empty()) s.files.push_back(*f);
  m.vga().SetFrameListener([this](const platform::Frame& f) { s_->OnFrame(f); });
  return true;
}

bool Recorder::Finish(std::string* error) {
  State& s = *s_;
  if (!s.m) return s.error.empty();
  s.DrainSound();
  s.ShowProgress(s.m->vga().latest_frame(), true);
  s.progress.End();
  s.m->vga().SetFrameListener(nullptr);
  const platform::Time end = s.m->Now();
  s.m = nullptr;
  bool ok = s.error.empty();
  if (s.trace) {
    // Buffered lines reach the file at the flush and the close: a full disk fails there.
    bool closed = std::fflush(s.trace) == 0;
    if (!closed && ok) s.error = CannotWrite(s.o.frame_trace);
    if (std::fclose(s.trace) != 0 && closed && ok) s.error = CannotWrite(s.o.frame_trace);
    ok = s.error.empty();
  }
  s.trace = nullptr;
  bool had_sound = s.wav && s.wav->frames() > 0;
  // A run without sound (no card) still has a sound track as long as the show: silence.
  // Written ten seconds at a time, so that an hour of it is never in memory at once.
  for (platform::Time t = s.timeline.until(); s.wav && !had_sound && ok && t < end;) {
    t = std::min(end, t + 10 * platform::kPicosPerSecond);
    if (!s.wav->Write(s.timeline.SilenceUntil(t, 0))) {
      s.error = s.wav->error();
      ok = false;
    }
  }
  if (s.wav && !s.wav->Close() && ok) {
    s.error = s.wav->error();
    ok = false;
  }
  if (s.video.in) {
    if (!s.video.Finish() && ok) {
      s.error = s.o.video + ": ffmpeg could not encode the video";
      ok = false;
    }
    if (ok) {
      std::vector<std::string> mux = {"ffmpeg", "-loglevel", "error", "-y", "-i", s.video_temp};
      if (had_sound) mux.insert(mux.end(), {"-i", s.wav_path, "-c:a", "aac", "-b:a", "192k"});
      mux.insert(mux.end(), {"-c:v", "copy", s.o.video});
      if (!RunHostCommand(mux, &s.error)) {
        // ffmpeg has said why on standard error; the line here names the file it could not make.
        s.error = s.o.video + ": ffmpeg could not write the video (" + s.error + ")";
        ok = false;
      }
    }
    std::error_code ec;
    fs::remove(s.video_temp, ec);
  }
  if (s.wav_is_temp) {
    std::error_code ec;
    fs::remove(s.wav_path, ec);
  }
  if (!ok && error) *error = s.error;
  return ok;
}

uint64_t Recorder::frames() const {
  return s_->frames;
}
uint64_t Recorder::pngs() const {
  return s_->pngs;
}
const PcmDigest& Recorder::pcm_digest() const {
  return s_->digest;
}

}  // namespace quavel::host
