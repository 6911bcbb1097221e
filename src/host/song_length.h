#pragma once
// The length of a song as the program's own player plays it: the module is loaded through
// the program's loader on a machine of its own, the program's selection binds a device and
// rate level, and the sequencer runs on its tick clock at that mixing rate (with the mixer in
// the loop when a listener asks for the voices or the sums), until the song ends or an hour
// has passed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_core/sound_program.h"
#include "player/player.h"

namespace quavel::host {

// What the device selection gives the player for a device (a row of sound::kDevices) and rate
// level (0..sys::kRateLevels - 1);
// nothing for a device or level out of range.
std::optional<MixTiming> TimingFor(int device, int rate_level);

struct SongLengthOptions {
  int device = 0;
  int rate_level = 7;
  double cap_seconds = 3600;  // a song still running after this long loops
  bool cut_at_loop_end = true;
  // The order position the song starts at (Player::SetOrderPosition before its first row).
  int start_order = 0;
  // Stop measuring once the song has jumped back this many times (0: go on to the end or
  // the cap, the --length measure).
  int stop_after_jumps = 0;
  // Called after every tick with the player (tests check the voices here).
  std::function<void(player::Player&)> on_tick;
  // Called with every block of mixed samples on a stereo device (the two pair sums, before
  // the tick that ends the block), for tools that measure what the song sounds like.
  std::function<void(const player::StereoSums*, uint32_t)> on_stereo;
};

struct SongLength {
  bool loaded = false;
  std::string error;  // why the module could not be measured
  MixTiming timing;
  bool ends = false;              // SongRunning dropped within the cap
  int loop_order = -1;            // when it does not end: the order position it jumps back to
  std::vector<int> positions;     // order positions in play order (up to the first jump back)
  uint64_t positions_played = 0;  // every pattern start, repeats included
  uint64_t ticks = 0;             // ticks run, the one that ended the song included
  uint64_t samples = 0;           // output samples mixed until the song ended
  double seconds = 0;             // samples / mixing rate
  // Output samples mixed until the song first jumped back to an earlier order position (the
  // length of one pass of a song that loops); 0 when it never did.
  uint64_t samples_to_jump_back = 0;
  // The output samples mixed up to each jump back, in order (the passes of a song that
  // loops: the first ends at samples_to_jump_back).
  std::vector<uint64_t> jump_backs;
};

SongLength MeasureSongLength(const std::filesystem::path& file,
                             const SongLengthOptions& options = {});

}  // namespace quavel::host
