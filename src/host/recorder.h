#pragma once
// Recording a headless run: frames as PNG files, the sound as a WAV file, both together as a
// video file (through ffmpeg), and a trace of one line per frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host_core/pcm_digest.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace quavel::host {

struct RecordOptions {
  std::string png_dir;        // PNG frames here ("" for none)
  uint64_t png_every = 0;     // every n-th retrace (0: only the ones in png_at)
  std::set<uint64_t> png_at;  // these retraces
  std::string wav;            // the sound, at the device's own rate ("" for none)
  int wav_rate = 0;           // or resampled to this rate
  std::string video;          // a video file, made by ffmpeg ("" for none)
  std::string frame_trace;    // one line per retrace ("" for none; host_core/frame_trace.h)
  bool progress = false;      // a progress line on standard error when it is a terminal
  bool pcm_digest = false;    // keep a digest of the sound the devices put out
  // Called for every frame after the recorder's own outputs (a tool's extra record).
  std::function<void(const platform::Frame&)> on_frame;
};

// Every frame goes into the video at the tube's 4:3, 640x480 pixels.
constexpr int kVideoWidth = 640, kVideoHeight = 480;
// A frame scaled to the video's size (nearest neighbour) as R, G, B bytes, row after row.
void ScaleForVideo(const platform::Frame& f, std::vector<uint8_t>* out);

class Recorder {
 public:
  explicit Recorder(RecordOptions options);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Hooks the machine's frames and sound; call before the program starts.
  bool Attach(platform::Machine& m, std::string* error);
  // Takes the last sound and closes the files, while the machine still exists; false with a
  // reason when a write failed.
  bool Finish(std::string* error);
  uint64_t frames() const;
  uint64_t pngs() const;
  const PcmDigest& pcm_digest() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace quavel::host
