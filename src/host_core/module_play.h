#pragma once
// Playing a MOD module through the program's own path, for every front end that plays one
// (quavel-play, the page's module mode): the program's DOS serves the module from memory, the
// program's loader loads it, SelectOutput binds the device and rate, StartPlayback brings up the
// device and the timer, the machine runs the timer interrupts in virtual time (in bulk where it
// can), the emulated device turns the frames into its PCM stream, and StopPlayback gives
// everything back. Where the frames and the stream go is the front end's (a ModuleSink).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pcm_stream.h"
#include "player/player.h"

namespace quavel::host {

struct PlayProgress {
  double seconds = 0;  // virtual time since the start of playback
  int order = 0;       // order position playing
  int pattern = 0;
  int row = 0;  // the row being played (0..63)
  bool song_running = true;
};

struct PlayResult {
  bool ok = false;
  std::string error;
  uint16_t mix_rate = 0;
  bool card_found = false;
  bool song_ended = false;
  uint64_t device_frames = 0;     // frames of the device's PCM stream
  uint64_t frames_delivered = 0;  // frames the output step delivered (one per interrupt)
  platform::PcmFormat format;     // the device stream's format
  double played_seconds = 0;      // virtual time from start to stop
  double wall_seconds = 0;
};

// What the machine's side of a playing takes.
struct ModulePlayOptions {
  int device = 0;
  int rate_level = 7;
  platform::CardModel card = platform::CardModel::kSb16;
  uint16_t card_base = 0x220;
  double seconds = 0;         // stop after this much played time (0: at the song's end)
  bool until_end = false;     // also stop at the song's end when seconds is given
  double max_seconds = 3600;  // a song that never ends stops here (infinity: never)
  // Steps of 10 ms of virtual time (a listener, a progress line) rather than strides of a
  // second; the output is the same.
  bool fine = false;
  std::function<void(const PlayProgress&)> progress;  // after every step
  // After every stride of a render to files, with the virtual seconds played.
  std::function<void(double seconds)> stride_done;
  std::function<bool()> stop;  // asked before every step
  // The player's voice mask (bit n - 1 mutes voice n; 0: every voice, the same bytes as a
  // player without one) and the order position the song starts at (its first row is that
  // position's first row; one past the song's length is an error).
  uint8_t voice_mask = 0;
  int start_order = 0;
};

// Where a playing's output goes.
class ModuleSink {
 public:
  virtual ~ModuleSink() = default;
  // Frames the output step delivered, as it delivered them (quavel-play's --frames): the
  // card devices' frames as stored for the card's DMA, the DAC devices' latch writes (on the
  // pair the byte for 0x278 first).
  virtual void Frames(const uint8_t* bytes, size_t size) = 0;
  // What the device put out since the last call.
  virtual void Stream(const std::vector<platform::PcmChunk>& chunks) = 0;
  // Before every step of virtual time, as the program's main flow between two steps: a
  // listener's wait for room, or the controls a front end offers through the player.
  virtual void BeforeStep(platform::Machine&, player::Player&) {}
};

// Whether device 0..6 and rate level 0..7 are a choice the setup screen offers.
bool IsPlayableChoice(int device, int rate_level);

// Plays the module's bytes (ReadModuleFile's, or any WhyNotPlayable accepts); `name` names the
// module in the messages. The error says why it could not play.
PlayResult PlayModuleBytes(const ModulePlayOptions& o, const std::vector<uint8_t>& bytes,
                           const std::string& name, ModuleSink& sink);

}  // namespace quavel::host
