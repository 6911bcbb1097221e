#pragma once
// What a module sounds like as the program's own player mixes it on a stereo device: the
// meter hooks into the length measurement (host::MeasureSongLength) and reads the two pair
// sums and the voices as they play, over the song's first pass.
//   - Loudness: the sums A-weighted (the ear's curve, 0 dB at 1 kHz), mean power over
//     400 ms blocks, blocks 10 dB under the song's mean left out (pauses and fades count
//     little, as a listener hears them), in dB of full scale.
//   - The loudest moment: the loudest 3.2 s of the pass, on the same scale.
//   - Side balance: the level of voices 1 + 4 and of voices 2 + 3 over the same blocks (the
//     player sends each pair to its own side), A-weighted and plain: a drone or a sub bass
//     on one side barely moves the A-weighted level but leans the whole mix on a speaker.
//   - Ringing notes: a looped sample struck in an earlier order position that still sounds
//     through a whole bar (16 rows) of a pattern where its voice has no cell at all. A
//     sample whose name ends in '~' is a drone meant to ring on and is not reported.
//     Through the seam (the writing checks), the walk goes on past the first jump back for
//     the notes that sound across it into the positions played again.
//   - The fine level: every 0.1 s of everything mixed (through the seam too), and the level
//     of the last 0.5 s mixed, for the writing checks' windows and endings.
#include <array>
#include <string>
#include <vector>

#include "host/song_length.h"
#include "musicgen/song.h"

namespace quavel::music {

struct MixReading {
  double loudness_db = -200;
  double loudest_db = -200;
  double loudest_at = 0;                      // where that moment starts, in seconds of the mix
  std::array<double, 2> side_db{-200, -200};  // voices 1 + 4, voices 2 + 3, A-weighted
  std::array<double, 2> plain_side_db{-200, -200};  // the same unweighted
  std::vector<std::string> ringing;                 // one line per ringing note
  // Every 3.2 s of the pass: its A-weighted level and its sides' difference (1 + 4 less
  // 2 + 3), for the song's level plot.
  std::vector<std::array<double, 2>> curve;
};

// The two sides of a song's stereo image within 3 dB of each other, A-weighted and plain: one
// failure line (starting with f, the file's name) for each measure that leans further, either
// way.
void CheckSides(const std::string& f, const MixReading& mix, std::vector<std::string>& fails);

class MixMeter {
 public:
  // The module as ReadMod gave it and the mixing rate of the device measured on.
  MixMeter(const ModInfo& info, double mix_rate, bool through_seam = false);
  // Installs the meter's callbacks; the meter must outlive the measurement.
  void Attach(host::SongLengthOptions& options);
  // The reading over the song's first pass (up to its first jump back, or its end).
  MixReading Finish(const host::SongLength& length) const;

  struct Block {
    double power[2] = {0, 0};  // summed squares of each side, A-weighted
    double plain[2] = {0, 0};  // and unweighted
    uint32_t count = 0;
  };
  static constexpr double kFineSeconds = 0.1;
  // Every 0.1 s of the mix, from its first sample to its last.
  const std::vector<Block>& fine_blocks() const { return fine_; }
  uint32_t fine_block_size() const { return fine_size_; }
  // The A-weighted level of the last 0.5 s mixed (both sides), in dB of full scale.
  double TailDb() const;

 private:
  struct Section {  // one first-order section of the A-weighting filter
    double b0, b1, a1;
  };
  void Mix(const player::StereoSums* sums, uint32_t n);
  void Tick(player::Player& player);

  const ModInfo& info_;
  double rate_;
  std::vector<Section> sections_;
  double gain_ = 1;
  std::array<std::array<double, 12>, 2> state_{};  // x[n-1] and y[n-1] of six sections
  std::vector<Block> blocks_;
  uint32_t block_size_;
  std::vector<Block> fine_;
  uint32_t fine_size_;
  std::vector<double> tail_;  // the last 0.5 s of A-weighted power, a ring
  size_t tail_at_ = 0;
  uint64_t mixed_ = 0;
  bool through_seam_ = false;
  int seam_instance_ = -1;  // the first position instance after the jump back
  // Ringing notes: the play position, each voice's strike and each bar's state.
  bool past_first_pass_ = false;
  int instance_ = -1;  // counts the order positions as they start
  int last_order_ = -1, last_row_ = -1;
  struct VoiceTrack {
    int struck_at = -1;   // instance of the position that struck the current note
    int bar_key = -1;     // instance * 4 + bar being followed
    int rows_seen = 0;    // rows of that bar that were silent and ringing
    bool broken = false;  // a tick of the bar had a cell or no ringing loop
    int sample = 0;
  };
  std::array<VoiceTrack, 4> voices_{};
  std::vector<std::string> ringing_;
  std::vector<int> reported_;  // strikes already reported, voice * 4096 + instance
};

}  // namespace quavel::music
