#pragma once
// quavel-play's live view on a terminal: while a module plays to the speakers, the title, the
// position and row, the time against the song's length and, for each of the four voices, its
// sample, note, volume and a level meter; optionally the rows of the pattern playing, the
// row being played highlighted, as trackers show them. What it shows is read from the
// program's own records in emulated memory (the voices, the sequencer, the module's pattern
// block), as a debugger would read them, at the moments the front end stops the machine.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "player/player.h"

namespace quavel::host {

// A note in tracker notation ("C-2", "F#3"; octaves 1 to 3 as the Amiga's period table
// holds them, 428 being C-2) for the nearest note of finetune 0; "---" for no period.
std::string NoteName(uint16_t period);

struct LiveVoice {
  int sample = 0;  // 0: none yet
  std::string sample_name;
  uint16_t period = 0;
  int volume = 0;      // the VolumeTable row the mixer uses, 0..64
  double level = 0;    // 0..1: the loudest of the sample bytes it played lately, at its volume
  bool muted = false;  // the voice mask
};

struct LiveCell {
  uint16_t period = 0;
  uint8_t sample = 0, effect = 0, param = 0;
};

struct LiveState {
  std::string title;
  std::string device;  // "SbProStereo, 43478 Hz"
  int order = 0, song_length = 0, pattern = 0;
  int row = 0;  // the row being played
  double seconds = 0;
  std::optional<double> length;
  bool paused = false;
  bool ended = false;
  std::array<LiveVoice, 4> voices;
  std::vector<std::array<LiveCell, 4>> rows;  // the pattern's 64 rows, when shown
};

// Reads the state from the player's records and the module's blocks in emulated memory.
// `names` are the sample names of the file (1..31 at index 0..30); `show_rows` reads the
// pattern's rows too.
LiveState ReadLiveState(platform::Machine& m, player::Player& player,
                        const std::vector<std::string>& names, bool show_rows);

// The screen, `height` lines of at most `width` columns (the highlighted row carries the
// terminal's reverse-video sequences, which take no columns).
std::vector<std::string> DrawLiveView(const LiveState& s, int width, int height);

}  // namespace quavel::host
