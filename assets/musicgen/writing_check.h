#pragma once
// The writing checks of quavel-assets --check: what a reader of the score hears
// as faults of the writing rather than of the mix, measured as the program's own player plays
// the module, with the marks of the song text (its metre, a meant intro, meant clashes, a
// quiet shape) read beside it.
//   - Verbatim share: the order positions whose played rows repeat an earlier position's cell
//     for cell, their total and their longest run of time, against the pass.
//   - Endings: a song that ends has its last 0.5 s at least 30 dB under its level.
//   - Sections: no 3.2 s window leans more than 6 dB to one side where two voices sound at
//     once, but in an intro the song marks as meant.
//   - Clashes: a melody or bass note outside the sounding chord, a semitone or a minor ninth
//     from one of its notes, on a strong beat and held a beat or longer.
//   - 3xx with nothing to glide to; bars whose length is not the metre's.
//   - A quiet song keeps a shape: its loudest 3 s at least 4 dB over its level.
// The ring walk through the loop's seam is the mix meter's (MixMeter with through_seam).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/song_length.h"
#include "musicgen/mix_meter.h"
#include "musicgen/song.h"

namespace quavel::music {

// One row as the player read it, with the voices as that row's first tick left them.
struct PlayedRow {
  int instance = 0;  // counts the order positions as they start
  int order = 0, pattern = 0, row = 0;
  uint64_t first_tick = 0;
  int ticks = 0;  // the row's ticks, a pattern delay's included
  int speed = 6;  // its ticks without the delay
  uint64_t start_sample = 0;
  struct VoiceState {
    uint16_t period = 0;
    uint8_t sample = 0;
    uint8_t volume = 0;
    bool playing = false;  // a sample is playing (not ended, not cut to silence)
    int level = 0;         // how loud its sample is where it plays: 0..127 at full volume
  };
  std::array<VoiceState, 4> voices{};
  std::array<bool, 4> period_moved{};  // the voice's period changed during the row
};

// Follows the player tick by tick: the rows in play order and what every voice does.
class ScoreTap {
 public:
  explicit ScoreTap(const ModInfo& info) : info_(info) {}
  // Installs the tap after any callbacks already in options (the mix meter's), calling them
  // first; the tap must outlive the measurement.
  void Attach(host::SongLengthOptions& options);
  const std::vector<PlayedRow>& rows() const { return rows_; }
  // Voices sounding together at some tick, per 0.1 s of the mix (MixMeter::kFineSeconds).
  const std::vector<uint8_t>& most_voices() const { return most_voices_; }

 private:
  void Tick(player::Player& player);
  const ModInfo& info_;
  uint32_t fine_size_ = 0;
  uint64_t samples_ = 0, ticks_ = 0;
  bool have_prev_ = false;
  player::Sequencer prev_{};
  std::array<uint16_t, 4> prev_period_{};
  int instance_ = -1;
  std::vector<PlayedRow> rows_;
  std::vector<uint8_t> most_voices_;
};

// What the writing checks measured of one song, for its report line and the set's table.
struct WritingReading {
  double pass_seconds = 0;
  double verbatim_seconds = 0, verbatim_share = 0;
  // A figure, not a rule: positions that differ from an earlier one in at most a tenth of the
  // cells either fills (the verbatim ones among them).
  double near_verbatim_seconds = 0, near_verbatim_share = 0;
  double longest_run_seconds = 0;
  std::string longest_run;  // "positions 8-12", or ""
  bool ends = false;
  double ending_db = -200;         // the last 0.5 s against the song's level (ends only)
  double silent_tail_seconds = 0;  // how long it is 60 dB under its level before it stops
  double leaning_share = 0;        // of the 3.2 s windows judged, those leaning over 6 dB
  double worst_lean_db = 0;
  int clashes = 0, meant_clashes = 0;
  int idle_portamentos = 0;
  int odd_bars = 0;
  double shape_db = 0;  // loudest 3 s over the level
};

struct WritingInput {
  const Song* song = nullptr;  // its marks, recipes and patterns
  const ModInfo* info = nullptr;
  const MixMeter* meter = nullptr;
  const MixReading* mix = nullptr;
  const ScoreTap* tap = nullptr;
  const host::SongLength* length = nullptr;
};

// Runs the writing checks on one measured song; failures go to fails, each starting with
// f and the check's name ("quavel.006 verbatim: ...").
WritingReading CheckWriting(const std::string& f, const WritingInput& in,
                            std::vector<std::string>& fails);

// The one-line summary of a reading for the check's report.
std::string WritingLine(const std::string& f, const WritingReading& r);

}  // namespace quavel::music
