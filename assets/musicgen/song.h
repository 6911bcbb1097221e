#pragma once
// The song compiler of quavel-assets: a song text (assets/music/*.song, described in
// docs/music-notation.md) is parsed into a Song, its samples are synthesised from their
// recipes, and the result is written as a four-voice "M.K." module.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quavel::music {

// One synthesis recipe: the key=value pairs of a sample block, kept as text so the
// synthesiser reads them with its own defaults and range checks.
struct Recipe {
  int number = 0;  // 1..31
  std::string name;
  std::map<std::string, std::string> params;
  int line = 0;  // where the sample block starts, for messages
};

struct Cell {
  uint16_t period = 0;  // 0: no note
  uint8_t sample = 0;
  uint8_t effect = 0;  // a player::Effect, as the file keeps it (four bits)
  uint8_t param = 0;
};

struct Pattern {
  std::array<std::array<Cell, 4>, 64> rows{};
};

// What a song text says about itself for the writing checks of quavel-assets --check: none of
// it reaches the module.
struct Metre {
  int beats = 4;          // beats a bar
  int unit = 4;           // the note value of a beat: 2, 4, 8 or 16
  int rows_per_beat = 4;  // rows a beat at speed 6 (a beat is rows_per_beat * 6 ticks)
  int line = 0;           // where it is stated (0: the default 4/4)
  int BeatTicks() const { return rows_per_beat * 6; }
  int BarTicks() const { return beats * BeatTicks(); }
  // Beat 1 of a bar, and the middle beat of a bar of an even four beats or more (4/4's third).
  bool Strong(int beat) const {
    return beat == 0 || (beats >= 4 && beats % 2 == 0 && beat == beats / 2);
  }
};

// A clash the song means: a passing note or an appoggiatura on a strong beat, named by the
// pattern, row and voice the clash check reports it at.
struct MeantClash {
  int pattern = 0, row = 0, voice = 1;
  std::string kind;  // "passing" or "appoggiatura"
  int line = 0;
};

struct SongMarks {
  Metre metre;                            // the song's metre
  std::map<int, Metre> pattern_metres;    // patterns in another metre
  double intro_seconds = 0;               // an intro meant to lean to one side, 0 for none
  std::vector<MeantClash> meant_clashes;  // clashes the song means
  bool quiet = false;                     // a quiet song that must keep a dynamic shape
  // The metre that holds in a pattern.
  const Metre& MetreOf(int pattern) const {
    auto it = pattern_metres.find(pattern);
    return it == pattern_metres.end() ? metre : it->second;
  }
};

struct Song {
  std::string title;  // at most 20 characters: the module's title field
  std::string file;   // the data file it builds, e.g. "quavel.004"
  std::vector<Recipe> samples;
  std::map<int, Pattern> patterns;  // by pattern number 0..63
  std::vector<int> order;
  SongMarks marks;
};

// A parse failure: the message names the line ("song.song:12: ...").
struct ParseError {
  std::string message;
};

// Parses a song text; on failure returns false and fills err.
bool ParseSong(const std::string& text, const std::string& source_name, Song& song,
               ParseError& err);

// Note names "C-1" .. "B-3" to the Amiga period of finetune 0; 0 when it is not a note.
uint16_t NotePeriod(const std::string& name);
// The note name of a finetune-0 period, or "" when the period is not one of the 36 notes.
std::string PeriodNote(uint16_t period);

// A synthesised sample ready for the module: 8-bit signed bytes and the loop in bytes.
struct SampleData {
  std::string name;
  std::vector<int8_t> bytes;  // even length, below 65536
  uint32_t loop_start = 0;    // bytes, even
  uint32_t loop_length = 0;   // bytes, even; 0: no loop
  uint8_t volume = 64;
  int8_t finetune = 0;
};

// Renders a recipe; the already rendered samples of the song are given for recipes that
// mix earlier samples (drum breaks). Fails with a message on a bad parameter.
bool Synthesise(const Recipe& r, const std::map<int, SampleData>& earlier, SampleData& out,
                std::string& err);

// The module bytes of a song with its rendered samples.
std::vector<uint8_t> WriteMod(const Song& song, const std::map<int, SampleData>& samples);

// The structure of a module as its file holds it, read without playing it.
struct ModInfo {
  std::string title;
  std::string tag;
  int song_length = 0;
  std::array<uint8_t, 128> order{};
  int pattern_count = 0;
  struct SampleHeader {
    std::string name;
    uint32_t length = 0, loop_start = 0, loop_length = 0;  // bytes
    uint8_t volume = 0, finetune = 0;
  };
  std::array<SampleHeader, 31> samples{};
  std::vector<Pattern> patterns;
  std::vector<std::vector<int8_t>> sample_data;  // 31 entries
  size_t file_size = 0;
};
bool ReadMod(const std::vector<uint8_t>& bytes, ModInfo& info, std::string& err);

// The whole of a file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text);

// Compiles one song text file into module bytes.
bool CompileSongFile(const std::filesystem::path& file, Song& song, std::vector<uint8_t>& mod,
                     std::string& err);

// What the check found for one module, and the set-wide rules.
struct CheckReport {
  std::vector<std::string> lines;  // one line per module and the summary
  std::vector<std::string> failures;
  // Each module's level plot: a line per 3.2 s with its A-weighted level and sides.
  std::vector<std::string> plots;
  // The writing checks' figures of each module, one line each.
  std::vector<std::string> writing;
};
// Where the check finds the song texts whose marks (metre, intro, meant clashes, a quiet
// shape) the writing checks read beside the modules.
struct CheckOptions {
  std::filesystem::path songs;  // empty: the song texts quavel-assets builds from
};
// Checks the modules quavel.004 .. quavel.015 in dir; art files in dir are used for the
// memory budget of the song menu.
CheckReport CheckModules(const std::filesystem::path& dir, const CheckOptions& options = {});

}  // namespace quavel::music
