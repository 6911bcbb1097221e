#pragma once
// Playing a MOD file through the program's own path (host_core/module_play.h, which the page's
// module mode plays through too). The stream goes to the speakers (paced to the wall clock), to a
// WAV file, to a raw file of the frames exactly as the output step delivered them, or nowhere (a
// benchmark).
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_core/module_play.h"
#include "platform/machine.h"
#include "platform/pcm_stream.h"
#include "player/player.h"

namespace quavel::host {

// What the live view asks of the playing at each step to the speakers.
enum class LiveAction : uint8_t { kPlay, kPause, kQuit };

struct PlayOptions {
  std::filesystem::path file;
  int device = 0;
  int rate_level = 7;
  platform::CardModel card = platform::CardModel::kSb16;
  uint16_t card_base = 0x220;
  std::string wav;         // WAV file of the device's output ("" for none)
  int wav_rate = 0;        // 0: the device's own rate
  std::string frames;      // raw file of every frame the output step delivered ("" for none)
  double seconds = 0;      // stop after this much played time (0: at the song's end)
  bool until_end = false;  // also stop at the song's end when seconds is given
  // Without `seconds`, a song that jumps back to an earlier position stops where it has done
  // so this many times (one pass: the length --length measures); 0 plays it for ever.
  int passes = 1;
  bool speakers = false;      // play in real time through the audio device
  double max_seconds = 3600;  // a song that never ends stops here (unless passes is 0)
  std::function<void(const PlayProgress&)> progress;  // every step of virtual time
  // After every stride of a render to files, with the virtual seconds played (it does not
  // make the strides shorter, as `progress` does).
  std::function<void(double seconds)> stride_done;
  const std::atomic<bool>* stop = nullptr;  // set from a signal handler
  // The order position to start at (the song's first row is that position's first row).
  int start_order = 0;
  // The player's voice mask (bit n - 1 mutes voice n; 0: every voice).
  uint8_t voice_mask = 0;
  // What the listener changes on the way to the speakers and the WAV file, never in the
  // frames: the stereo devices' separation in percent (100: the card's own) and a gain.
  int separation = 100;
  double gain_db = 0;
  // Playing to the speakers: called before every step with the machine and the program's
  // player, through which it reads the program's records and mutes or moves as the program's
  // main flow would; kPause holds virtual time (and the speakers) until it says kPlay again.
  std::function<LiveAction(platform::Machine&, player::Player&, double seconds)> live;
};

// The longest play the tools take: about eleven and a half days of virtual time, far inside
// what the machine's picosecond clock holds.
inline constexpr double kMaxSeconds = 1e6;
// Why a --seconds value is refused ("" when it is taken): a number above 0 and at most
// kMaxSeconds.
std::string WhyNotSeconds(double seconds);

// Names of the devices (sound::kDevices, for the command line), and the number of a name or
// digit.
const char* DeviceName(int device);
std::optional<int> ParseDevice(const std::string& s);

PlayResult PlayModule(const PlayOptions& options);

}  // namespace quavel::host

namespace quavel::host {

// quavel-play's playing modes, with its messages, progress line and Ctrl+C: the options as
// the command line gave them, the card by its name, and whether to measure the speed only.
// Where the sound goes (speakers or files), the stop flag and the progress reports are the
// command's to set.
struct PlayCommand {
  PlayOptions options;
  std::string card = "sb16";
  bool bench = false;
  // Where the messages go instead of standard error (a full-screen view has the terminal,
  // or several files play at once).
  std::vector<std::string>* messages = nullptr;
  bool progress_line = true;  // rendering to files: the progress line on a terminal
};
// The process's exit code: 0 when it played, 1 when the module could not be played, 2 for
// bad options.
int RunPlayCommand(const PlayCommand& c);
// Ctrl+C (or a terminate request) has stopped a play since the program started.
bool PlayInterrupted();

// While one lives, Ctrl+C and a terminate request stop the playing at the next step (the
// sound fades out of the speakers instead of the process dying mid-buffer, and a terminal
// taken over is given back); the old handlers come back after.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {
  }, old_term_{};
};

}  // namespace quavel::host
