/*
 * Records how a song plays, tick by tick, and then tests the recording for writing faults:
 * replayed positions, odd bars, idle portamentos, held clashes, a one-sided stereo field, a flat
 * shape and an ending that still sounds. ScoreTap hooks into the player's callbacks and must be
 * attached before the song is played; it builds the list of rows with each voice's state.
 * CheckWriting then takes the first pass of those rows, with the meter's 0.1 s blocks, through the
 * checks in turn. Each check puts its figures in the shared WritingReading and adds at most one
 * line per kind of failure to the shared list, and WritingLine prints the figures.
 */
#include "musicgen/writing_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <sstream>

namespace quavel::music {
namespace {

// The failure texts below spell out these limits and window lengths in words ("more than 15%",
// "3.2 s windows", "under 4"), so a change here needs the same change there.
constexpr double kMaxVerbatimShare = 0.15;
constexpr double kEndingUnderDb = 30;
constexpr double kMaxLeanDb = 6;
constexpr int kLeanWindowBlocks = 32;   // 3.2 s of 0.1 s blocks
constexpr int kShapeWindowBlocks = 30;  // 3 s
constexpr double kMinShapeDb = 4;
constexpr double kGateDb = 10;  // windows this far under the song's level are not judged
// A voice sounds when its sample, where it plays, reaches this much of full scale at its
// volume (about 24 dB under full): a tail that has died away no longer counts.
constexpr int kAudibleLevel = 8;
constexpr size_t kListed = 6;  // places named in one failure line

// Turns a power, not an amplitude, into decibels: 0.01 gives -20. The floor of -200 stands in for
// silence, where the logarithm would be minus infinity and spoil later differences.
double Db(double power) {
  return power > 1e-20 ? 10 * std::log10(power) : -200;
}

// The parameters are doubles, so a format may only use floating conversions; counts are passed as
// ints, converted, and printed with %.0f. A format may use fewer than four values, since printf
// ignores the extra ones. Text beyond 199 characters is cut off.
std::string Fmt(const char* f, double a, double b = 0, double c = 0, double d = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

std::string Two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// "pattern 05 row 62 voice 2", as the song text numbers them.
std::string Place(int pattern, int row, int voice = 0) {
  // Voices are numbered from 1 here, and 0 leaves the voice out; the loops below count from 0, so
  // they pass v + 1.
  return "pattern " + Two(pattern) + " row " + Two(row) +
         (voice ? " voice " + std::to_string(voice) : std::string());
}

// A sounding pitch as a musician names it (C4 is middle C).
std::string PitchName(int midi) {
  static const char* k[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // The double modulo keeps the index within 0 to 11 even for a negative number. 60 gives index 0
  // and octave 60 / 12 - 1 = 4, so "C4".
  return std::string(k[((midi % 12) + 12) % 12]) + std::to_string(midi / 12 - 1);
}

// A length in beats, its part of a beat as a fraction ("4 2/3").
std::string Beats(int ticks, int beat_ticks) {
  // With 24 ticks to a beat, 112 ticks are 4 whole beats and 16 over; the common divisor 8 reduces
  // 16/24 to 2/3.
  int whole = ticks / beat_ticks, rest = ticks % beat_ticks;
  if (rest == 0) return std::to_string(whole);
  int g = std::gcd(rest, beat_ticks);
  std::string frac = std::to_string(rest / g) + "/" + std::to_string(beat_ticks / g);
  return whole ? std::to_string(whole) + " " + frac : frac;
}

// The rows per beat are named only when they differ from 16 / unit, the usual count of sixteenth
// rows: 4/4 at 4 rows prints "4/4", at 8 rows "4/4 at 8 rows a beat".
std::string MetreName(const Metre& m) {
  return std::to_string(m.beats) + "/" + std::to_string(m.unit) +
         (m.rows_per_beat != 16 / m.unit ? " at " + std::to_string(m.rows_per_beat) + " rows a beat"
                                         : std::string());
}

bool SameCell(const Cell& a, const Cell& b) {
  return a.period == b.period && a.sample == b.sample && a.effect == b.effect && a.param == b.param;
}

// What a sample is to the harmony, from its recipe: a chord baked into one sample, a pitched
// tone (melody or bass) or a drum (noise, a break, a pitch drop or mostly noise).
struct Voicing {
  enum Kind { kNone, kDrum, kTone, kChord } kind = kNone;
  // The frequency in Hz that the sample sounds at period 428, as Pitch uses it; the default is
  // middle C.
  double root = 261.63;
  std::vector<int> chord;  // semitones above the root
  std::string name;
};

// The whole text has to parse as a number: "1.5x" stops at the x and gives the fallback, as a
// missing key does.
double Param(const Recipe& r, const char* key, double fallback) {
  auto it = r.params.find(key);
  if (it == r.params.end()) return fallback;
  char* end = nullptr;
  double v = std::strtod(it->second.c_str(), &end);
  return end && *end == 0 ? v : fallback;
}

// The result is indexed by sample number, so a recipe's number must be below 32. Numbers without a
// recipe stay kNone and take part in neither chords nor clashes.
std::array<Voicing, 32> Voicings(const Song& song) {
  std::array<Voicing, 32> out{};
  for (const auto& r : song.samples) {
    Voicing& v = out[r.number];
    v.name = r.name;
    auto wave = r.params.count("wave") ? r.params.at("wave") : std::string("sine");
    v.root = Param(r, "root", 261.63);
    if (r.params.count("chord")) {
      std::stringstream ss(r.params.at("chord"));
      std::string part;
      while (std::getline(ss, part, ',')) v.chord.push_back(std::atoi(part.c_str()));
    }
    // Folding the intervals into one octave and dropping doubles decides whether there is a chord
    // at all: "0,4,7" leaves three classes, while "0,12" leaves one and counts as a tone.
    std::vector<int> classes;
    for (int c : v.chord) classes.push_back(((c % 12) + 12) % 12);
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    bool drum = wave == "noise" || wave == "break" || Param(r, "pitch_from", 1) >= 1.5 ||
                Param(r, "noise", 0) >= 0.25;
    // The drum test comes first, so a noisy sample is left out of the harmony even when its recipe
    // has a chord.
    v.kind = drum ? Voicing::kDrum : classes.size() >= 2 ? Voicing::kChord : Voicing::kTone;
  }
  return out;
}

// The sounding pitch (a MIDI note number) of a period on a sample of this root.
int Pitch(const Voicing& v, uint16_t period) {
  // Pitch is inverse to the period: at root 261.63 a period of 428 gives 60 and 214 gives 523.26
  // Hz, or 72. The result is rounded to the nearest semitone. The period must not be 0, which
  // callers ensure by asking Audible first.
  double hz = v.root * 428.0 / period;
  return static_cast<int>(std::lround(69 + 12 * std::log2(hz / 440.0)));
}

// The level is the one measured on the row's first tick, so a voice that dies away later in the
// row still counts as sounding for that row.
bool Audible(const PlayedRow::VoiceState& s) {
  return s.playing && s.period && s.level >= kAudibleLevel;
}

// A note of the sounding chord: which voice holds it and in which chord sample.
struct ChordNote {
  int pitch, voice;
};

// Plain tones are left out on purpose: they are what CheckClashes holds against this chord. The
// pattern must be the one the row was played from, because the arpeggio is read from its cell.
std::vector<ChordNote> ChordNotes(const PlayedRow& r, const Pattern& pat,
                                  const std::array<Voicing, 32>& vs) {
  std::vector<ChordNote> notes;
  for (int v = 0; v < 4; ++v) {
    const auto& s = r.voices[v];
    // The sample number comes from the player, and vs has room for 0 to 31 only.
    if (!Audible(s) || s.sample > 31) continue;
    const Voicing& k = vs[s.sample];
    int base = Pitch(k, s.period);
    if (k.kind == Voicing::kChord) {
      // Each interval is added to the pitch now sounding, so a "0,4,7" sample at middle C gives
      // 60, 64 and 67.
      for (int c : k.chord) notes.push_back({base + c, v});
    } else if (k.kind == Voicing::kTone) {
      // A tone arpeggiated with 0xy plays its chord in turn.
      const Cell& c = pat.rows[r.row][v];
      // Effect 0 with parameter 0 is an empty effect, not an arpeggio. With 0x47 the high digit
      // adds 4 and the low digit 7 to the base note.
      if (c.effect == 0 && c.param) {
        notes.push_back({base, v});
        notes.push_back({base + (c.param >> 4), v});
        notes.push_back({base + (c.param & 15), v});
      }
    }
  }
  return notes;
}

// CheckClashes skips such a voice, since ChordNotes has already made its notes part of the chord.
bool Arpeggiates(const PlayedRow& r, const Pattern& pat, int v) {
  const Cell& c = pat.rows[r.row][v];
  return c.effect == 0 && c.param;
}

// Compares pitch classes, whatever the octave: 52 matches a chord note of 64, as their difference
// of 12 folds to 0. Holds, below, wants the exact pitch.
bool HasClass(const std::vector<ChordNote>& notes, int pitch) {
  for (const auto& n : notes)
    if (((n.pitch - pitch) % 12 + 12) % 12 == 0) return true;
  return false;
}

bool Holds(const std::vector<ChordNote>& notes, int pitch) {
  for (const auto& n : notes)
    if (n.pitch == pitch) return true;
  return false;
}

// The first pass: the rows up to the first jump back to an earlier or the same position.
size_t FirstPassRows(const std::vector<PlayedRow>& rows) {
  // Orders 0, 1, 2, 1 end the pass at the first row of the second 1. The start value of -1 lets
  // the first position through, and orders are compared only when the instance changes, so rows
  // within one position do not end the pass.
  int last_order = -1, last_instance = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].instance != last_instance) {
      if (last_order >= 0 && rows[i].order <= last_order) return i;
      last_order = rows[i].order;
      last_instance = rows[i].instance;
    }
  }
  return rows.size();
}

// One visit to a song position: a half-open range of rows, first up to but not including end, and
// the span of mix samples it fills.
struct Instance {
  size_t first = 0, end = 0;     // rows
  uint64_t start = 0, stop = 0;  // samples
};

std::vector<Instance> Instances(const std::vector<PlayedRow>& rows, size_t count,
                                uint64_t pass_end) {
  std::vector<Instance> out;
  for (size_t i = 0; i < count; ++i) {
    if (out.empty() || rows[i].instance != rows[out.back().first].instance) {
      // A position is closed by the first row of the next one, whose start sample is also its
      // stop.
      if (!out.empty()) out.back().end = i, out.back().stop = rows[i].start_sample;
      out.push_back({i, i, rows[i].start_sample, rows[i].start_sample});
    }
  }
  // No row within the pass follows the last position, so it takes the length of the pass as its
  // stop.
  if (!out.empty()) out.back().end = count, out.back().stop = pass_end;
  return out;
}

void CheckVerbatim(const std::string& f, const std::vector<PlayedRow>& rows,
                   const std::vector<Instance>& inst, const ModInfo& info, double rate,
                   double pass_seconds, WritingReading& out, std::vector<std::string>& fails) {
  // A break or a jump can leave out part of a pattern, so only the rows a visit really played are
  // compared.
  std::vector<std::array<bool, 64>> played(inst.size());
  for (size_t i = 0; i < inst.size(); ++i) {
    played[i].fill(false);
    for (size_t r = inst[i].first; r < inst[i].end; ++r) played[i][rows[r].row] = true;
  }
  std::string list;
  size_t listed = 0;
  double run = 0;
  int run_first = -1;
  int count = 0;
  for (size_t i = 0; i < inst.size(); ++i) {
    const Pattern& p = info.patterns[rows[inst[i].first].pattern];
    int copy_of = -1;
    bool near = false;
    // The search ends at the first exact copy, so the list names the earliest position that this
    // one repeats.
    for (size_t j = 0; j < i && copy_of < 0; ++j) {
      const Pattern& q = info.patterns[rows[inst[j].first].pattern];
      bool covered = true;
      int cells = 0, differ = 0;  // cells either position fills, and those that differ
      for (int r = 0; r < 64 && covered; ++r) {
        if (!played[i][r]) continue;
        // The earlier visit must have played each row this one plays; otherwise the listener has
        // not heard that material before, even if the pattern is the same.
        covered = played[j][r];
        for (int v = 0; v < 4; ++v) {
          const Cell &a = p.rows[r][v], &b = q.rows[r][v];
          bool empty = !a.period && !a.sample && !a.effect && !a.param && !b.period && !b.sample &&
                       !b.effect && !b.param;
          cells += !empty;
          differ += !SameCell(a, b);
        }
      }
      if (!covered) continue;
      if (differ == 0) copy_of = static_cast<int>(j);
      // Near means at most a tenth of the filled cells differ: with 40 cells, 4 differences pass
      // and 5 do not. An exact copy with any filled cell is near too, so the near share takes in
      // the verbatim one.
      if (cells && differ * 10 <= cells) near = true;
    }
    double secs = static_cast<double>(inst[i].stop - inst[i].start) / rate;
    // Two wholly empty stretches have no filled cells and so are not near, yet they are exact
    // copies; hence both tests.
    if (near || copy_of >= 0) out.near_verbatim_seconds += secs;
    if (copy_of >= 0) {
      ++count;
      out.verbatim_seconds += secs;
      // A run is a chain of copies in a row. A position that is no copy sets run_first back to -1,
      // and the next copy starts counting from 0.
      if (run_first < 0) run_first = rows[inst[i].first].order, run = 0;
      run += secs;
      if (run > out.longest_run_seconds) {
        out.longest_run_seconds = run;
        int last = rows[inst[i].first].order;
        out.longest_run = run_first == last ? "position " + std::to_string(last)
                                            : "positions " + std::to_string(run_first) + "-" +
                                                  std::to_string(last);
      }
      // Counts past the limit as well, so that the message knows whether to end in "...". An entry
      // "12 = 4" says that position 12 repeats position 4.
      if (listed++ < kListed) {
        list += (list.empty() ? "" : ", ") + std::to_string(rows[inst[i].first].order) + " = " +
                std::to_string(rows[inst[copy_of].first].order);
      }
    } else {
      run_first = -1;
    }
  }
  out.verbatim_share = pass_seconds > 0 ? out.verbatim_seconds / pass_seconds : 0;
  out.near_verbatim_share = pass_seconds > 0 ? out.near_verbatim_seconds / pass_seconds : 0;
  // The small margin keeps rounding from failing a song that sits exactly on the limit.
  if (out.verbatim_share > kMaxVerbatimShare + 1e-9) {
    fails.push_back(f +
                    Fmt(" verbatim: %.0f positions replay earlier ones cell for cell, %.1f%% ",
                        count, 100 * out.verbatim_share) +
                    Fmt("of the pass (%.1f s of %.1f s; longest run %.1f s, ", out.verbatim_seconds,
                        pass_seconds, out.longest_run_seconds) +
                    out.longest_run + "), more than 15%: positions " + list +
                    (listed > kListed ? ", ..." : ""));
  }
}

// Bars walked in ticks from each position's start: a bar is the metre's beats of
// rows_per_beat * 6 ticks, so speed 3 at eight rows a beat and swing pairs keep it, and a
// tempo change (a ritardando) does not touch it. The bar lines fall where the rows' speeds
// add up to a bar; a pattern delay lengthens the bar it falls in (unless a break ends that
// bar early by as much: the ear hears the ticks, not the rows), and a speed change that puts
// no row on the bar line makes the bar before it odd. Each row that starts a beat, counted in
// the ticks heard, gets its beat's number in the bar, the others -1.
void CheckBars(const std::string& f, const std::vector<PlayedRow>& rows,
               const std::vector<Instance>& inst, const SongMarks& marks, std::vector<int>& beat,
               WritingReading& out, std::vector<std::string>& fails) {
  // Rows after the first pass keep -1, as only the rows of the given instances are walked.
  // CheckClashes needs this list to find the strong beats.
  beat.assign(rows.size(), -1);
  std::vector<std::string> odd;
  for (const auto& in : inst) {
    const Metre& m = marks.MetreOf(rows[in.first].pattern);
    const int bar = m.BarTicks(), bt = m.BeatTicks();
    int nominal = 0, actual = 0;  // of the bar so far: the rows' speeds, and their ticks
    size_t start_row = in.first;
    // Compares the ticks heard with the metre. In 4/4 at 4 rows a beat a bar is 96 ticks; one row
    // of speed 6 held for 6 ticks more makes 102, reported as "4 1/4 beats".
    auto close = [&] {
      if (actual == bar) return;
      ++out.odd_bars;
      const PlayedRow& r = rows[start_row];
      odd.push_back(Place(r.pattern, r.row) + " (position " + std::to_string(r.order) +
                    "): a bar of " + Beats(actual, bt) + " beats in " + MetreName(m));
    };
    for (size_t i = in.first; i < in.end; ++i) {
      // A bar is closed when the next row begins, so a row that oversteps the bar line still
      // belongs to the old bar. At speed 7, 14 rows add up to 98, and the bar of 96 is odd.
      if (nominal >= bar) {
        close();
        nominal = actual = 0;
        start_row = i;
      }
      if (actual % bt == 0) beat[i] = actual / bt;
      nominal += rows[i].speed;
      actual += rows[i].ticks;
    }
    // No further row closes the last bar of a position. One cut short by a break is therefore
    // measured here.
    if (nominal > 0) close();
  }
  if (!odd.empty()) {
    std::string s = f + " bars: " + std::to_string(odd.size()) + " bar" +
                    (odd.size() > 1 ? "s" : "") + " not of the metre's length: ";
    for (size_t i = 0; i < odd.size() && i < kListed; ++i) s += (i ? "; " : "") + odd[i];
    if (odd.size() > kListed) s += "; ...";
    fails.push_back(s);
  }
}

void CheckPortamentos(const std::string& f, const std::vector<PlayedRow>& rows, size_t count,
                      const ModInfo& info, WritingReading& out, std::vector<std::string>& fails) {
  std::vector<std::string> idle;
  for (size_t i = 0; i < count; ++i) {
    const auto& r = rows[i];
    for (int v = 0; v < 4; ++v) {
      const Cell& c = info.patterns[r.pattern].rows[r.row][v];
      // Idle means a 3xx cell without a note of its own during which the voice's period did not
      // change on any tick of the row. ScoreTap::Tick records those changes.
      if (c.effect != 3 || c.period || r.period_moved[v]) continue;
      std::string place = Place(r.pattern, r.row, v + 1);
      // A pattern played several times meets the same cell again; naming places once makes the
      // figure a count of cells, not of playings.
      if (std::find(idle.begin(), idle.end(), place) == idle.end()) idle.push_back(place);
    }
  }
  out.idle_portamentos = static_cast<int>(idle.size());
  if (!idle.empty()) {
    std::string s = f + " 3xx: " + std::to_string(idle.size()) +
                    " tone portamento cells with no note to glide to (vibrato is 4xy): ";
    for (size_t i = 0; i < idle.size() && i < kListed; ++i) s += (i ? ", " : "") + idle[i];
    if (idle.size() > kListed) s += ", ...";
    fails.push_back(s);
  }
}

// The pitch a tone voice sounds on a row, or -1 when it sounds no tone.
int TonePitch(const PlayedRow& r, int v, const std::array<Voicing, 32>& vs) {
  // Only kTone samples count, so a voice that goes over to a drum or a chord sample reads as
  // silent to the callers.
  const auto& s = r.voices[v];
  if (!Audible(s) || s.sample > 31 || vs[s.sample].kind != Voicing::kTone) return -1;
  return Pitch(vs[s.sample], s.period);
}

// Why a meant clash is not what its mark says, or "": an appoggiatura resolves by a step (a
// semitone or a tone) to a note of the chord then sounding; a passing note is reached by a
// step and left by a step on the same way.
std::string MeantFault(const MeantClash& mc, const std::vector<PlayedRow>& rows, size_t at, int v,
                       int pitch, const std::array<Voicing, 32>& vs, const ModInfo& info) {
  int next = -1, prev = -1;
  size_t next_row = at;
  // Looks for the next different pitch in this voice. Silence ends the search, so a note after a
  // rest is no resolution. The search may go past the first pass, so a note at the loop's end can
  // resolve after the jump back.
  for (size_t j = at + 1; j < rows.size(); ++j) {
    int p = TonePitch(rows[j], v, vs);
    if (p < 0) break;
    if (p != pitch) {
      next = p;
      next_row = j;
      break;
    }
  }
  for (size_t j = at; j-- > 0;) {
    int p = TonePitch(rows[j], v, vs);
    if (p < 0) break;
    if (p != pitch) {
      prev = p;
      break;
    }
  }
  auto step = [](int a, int b) {
    // -1 stands for no note, and without the tests for it a missing neighbour could be taken for a
    // pitch.
    return a >= 0 && b >= 0 && std::abs(a - b) >= 1 && std::abs(a - b) <= 2;
  };
  if (mc.kind == "appoggiatura") {
    if (!step(pitch, next)) {
      return "is marked an appoggiatura but does not move on by a step" +
             (next >= 0 ? " (it goes to " + PitchName(next) + ")" : std::string(" (it stops)"));
    }
    // The resolution is held against the chord on the row where the new note arrives, as the
    // harmony may have changed since the clash.
    auto chord = ChordNotes(rows[next_row], info.patterns[rows[next_row].pattern], vs);
    if (!HasClass(chord, next)) {
      return "is marked an appoggiatura but resolves to " + PitchName(next) +
             ", not a note of the chord";
    }
    return "";
  }
  // Both steps must have the same sign: 60, 62, 64 passes, while 60, 62, 60 turns back and does
  // not. Any kind other than "appoggiatura" is judged by this rule.
  if (!step(prev, pitch) || !step(pitch, next) || (pitch - prev > 0) != (next - pitch > 0)) {
    return "is marked a passing note but is not reached and left by steps the same way";
  }
  return "";
}

void CheckClashes(const std::string& f, const std::vector<PlayedRow>& rows, size_t count,
                  const std::vector<int>& beat, const Song& song, const ModInfo& info,
                  WritingReading& out, std::vector<std::string>& fails) {
  auto vs = Voicings(song);
  std::vector<std::string> found;
  std::vector<std::string> seen;
  // Holds the addresses of the marks in song.marks, which are compared again at the end; the loops
  // must therefore take the marks by reference, not as copies.
  std::vector<const MeantClash*> used;
  std::vector<std::string> bad_marks;
  for (size_t i = 0; i < count; ++i) {
    const PlayedRow& r = rows[i];
    const Metre& m = song.marks.MetreOf(r.pattern);
    if (beat[i] < 0 || !m.Strong(beat[i])) continue;
    const Pattern& pat = info.patterns[r.pattern];
    auto chord = ChordNotes(r, pat, vs);
    if (chord.empty()) continue;
    for (int v = 0; v < 4; ++v) {
      const auto& s = r.voices[v];
      if (!Audible(s) || s.sample > 31 || vs[s.sample].kind != Voicing::kTone ||
          Arpeggiates(r, pat, v)) {
        continue;
      }
      int pitch = Pitch(vs[s.sample], s.period);
      // A tone that doubles a chord note in any octave belongs to the harmony, even if it lies a
      // semitone from another chord note.
      if (HasClass(chord, pitch)) continue;
      for (const auto& c : chord) {
        // The distance folded by 12 has to be 1: 65 or 63 against 64, or 77 against 64 (13). A
        // major seventh, 11, is let through.
        if (c.voice == v || std::abs(pitch - c.pitch) % 12 != 1) continue;
        // Held: the note and the chord note it rubs against both sound on for a beat.
        int held = 0;
        // Adds up whole rows until a beat is reached, 24 ticks or four rows of speed 6 at 4 rows a
        // beat. It stops early if the voice changes pitch, the chord note ends or the chord takes
        // in the note.
        for (size_t j = i; j < rows.size() && held < m.BeatTicks(); ++j) {
          const auto& sj = rows[j].voices[v];
          if (!Audible(sj) || sj.sample > 31 || vs[sj.sample].kind != Voicing::kTone ||
              Pitch(vs[sj.sample], sj.period) != pitch) {
            break;
          }
          auto cj = ChordNotes(rows[j], info.patterns[rows[j].pattern], vs);
          if (!Holds(cj, c.pitch) || HasClass(cj, pitch)) break;
          held += rows[j].ticks;
        }
        // Too short against this chord note, but another one may rub for longer, so the search
        // goes on.
        if (held < m.BeatTicks()) continue;
        std::string place = Place(r.pattern, r.row, v + 1);
        // The same cell was dealt with in an earlier playing of the pattern, so neither the
        // figures nor the marks count it twice.
        if (std::find(seen.begin(), seen.end(), place) != seen.end()) break;
        seen.push_back(place);
        const MeantClash* meant = nullptr;
        for (const auto& mc : song.marks.meant_clashes)
          if (mc.pattern == r.pattern && mc.row == r.row && mc.voice == v + 1) meant = &mc;
        // A marked clash counts as meant and not as a clash, even when its mark turns out to be
        // wrong; the wrong mark is then reported on its own line.
        if (meant) {
          ++out.meant_clashes;
          used.push_back(meant);
          std::string why = MeantFault(*meant, rows, i, v, pitch, vs, info);
          if (!why.empty()) bad_marks.push_back(place + " " + why);
          break;
        }
        ++out.clashes;
        const Voicing& cv = vs[r.voices[c.voice].sample];
        int interval = std::abs(pitch - c.pitch);
        std::string note = PeriodNote(s.period);
        found.push_back(place + ": " + PitchName(pitch) + " (" + (note.empty() ? "" : note + " ") +
                        "\"" + vs[s.sample].name + "\") " +
                        (interval == 1 ? "a semitone" : "a minor ninth") +
                        (interval > 13 ? " and octaves" : "") + " from " + PitchName(c.pitch) +
                        " of voice " + std::to_string(c.voice + 1) + "'s \"" + cv.name + "\"");
        // One chord note is enough: a voice gives at most one clash on a row.
        break;
      }
    }
  }
  if (!found.empty()) {
    std::string s = f + " clash: " + std::to_string(found.size()) +
                    " notes against the sounding chord on a strong beat, held a beat or more "
                    "(a meant one is marked 'clash P R V passing|appoggiatura'): ";
    for (size_t i = 0; i < found.size() && i < kListed; ++i) s += (i ? "; " : "") + found[i];
    if (found.size() > kListed) s += "; ...";
    fails.push_back(s);
  }
  // A mark that met no clash is reported too, so marks cannot outlive a change to the notes. Of
  // two marks on one place only the last is used, and the other ends up here.
  for (const auto& mc : song.marks.meant_clashes) {
    if (std::find(used.begin(), used.end(), &mc) == used.end()) {
      bad_marks.push_back("the mark on line " + std::to_string(mc.line) + " (" +
                          Place(mc.pattern, mc.row, mc.voice) + ") names no clash");
    }
  }
  if (!bad_marks.empty()) {
    std::string s = f + " clash: marks that do not hold: ";
    for (size_t i = 0; i < bad_marks.size() && i < kListed; ++i)
      s += (i ? "; " : "") + bad_marks[i];
    if (bad_marks.size() > kListed) s += "; ...";
    fails.push_back(s);
  }
}

// The row playing at a sample of the mix.
const PlayedRow* RowAt(const std::vector<PlayedRow>& rows, uint64_t sample) {
  // Relies on the rows being in order of their start. The result is null for a sample before the
  // first row.
  const PlayedRow* at = nullptr;
  for (const auto& r : rows) {
    if (r.start_sample > sample) break;
    at = &r;
  }
  return at;
}

void CheckSections(const std::string& f, const WritingInput& in, double pass_seconds,
                   WritingReading& out, std::vector<std::string>& fails) {
  const auto& fine = in.meter->fine_blocks();
  const auto& voices = in.tap->most_voices();
  const double block_s = MixMeter::kFineSeconds;
  // The level is turned back into a power so that windows can be compared without a logarithm: -20
  // dB less 10 becomes 0.001.
  const double gate = std::pow(10.0, (in.mix->loudness_db - kGateDb) / 10);
  const double intro = in.song->marks.intro_seconds;
  struct Run {
    size_t first, last;
    double worst;
  };
  std::vector<Run> runs;
  int judged = 0, leaning = 0;
  // A window starts at each 0.1 s block of the pass and must fit whole into the metered blocks,
  // though it may reach past the end of the pass.
  for (size_t k = 0; k + kLeanWindowBlocks <= fine.size() && k * block_s < pass_seconds; ++k) {
    double side[2] = {0, 0};
    uint32_t n = 0;
    int most = 0;
    for (size_t j = k; j < k + kLeanWindowBlocks; ++j) {
      side[0] += fine[j].power[0];
      side[1] += fine[j].power[1];
      n += fine[j].count;
      if (j < voices.size()) most = std::max<int>(most, voices[j]);
    }
    // The test for n comes first, as the next one divides by it. A window where voices sound only
    // one at a time is passed over, since a lone voice has nothing to balance it.
    if (n == 0 || (side[0] + side[1]) / (2.0 * n) < gate || most < 2) continue;
    // A window belongs to the intro when its middle does, 1.6 s after its start.
    if (k * block_s + kLeanWindowBlocks * block_s / 2 < intro) continue;
    ++judged;
    // Positive means that the first side is louder. The clamp bounds the figure when one side is
    // silent and reads -200 dB.
    double lean = std::clamp(Db(side[0] / n) - Db(side[1] / n), -99.0, 99.0);
    if (std::abs(lean) > std::abs(out.worst_lean_db)) out.worst_lean_db = lean;
    if (std::abs(lean) <= kMaxLeanDb) continue;
    ++leaning;
    // Windows that overlap make one stretch.
    if (!runs.empty() && k < runs.back().last + kLeanWindowBlocks) {
      runs.back().last = k;
      if (std::abs(lean) > std::abs(runs.back().worst)) runs.back().worst = lean;
    } else {
      runs.push_back({k, k, lean});
    }
  }
  out.leaning_share = judged ? static_cast<double>(leaning) / judged : 0;
  if (runs.empty()) return;
  std::string s = f + Fmt(" sections: %.0f%% of the 3.2 s windows with two voices sounding lean "
                          "more than 6 dB (1 + 4 against 2 + 3): ",
                          100 * out.leaning_share);
  const double rate = in.length->timing.mix_rate;
  for (size_t i = 0; i < runs.size() && i < kListed; ++i) {
    // A run of starts 10 to 41 lasts from 1.0 s to 4.1 + 3.2 = 7.3 s, the end of its last window.
    double from = runs[i].first * block_s,
           to = runs[i].last * block_s + kLeanWindowBlocks * block_s;
    const PlayedRow* r = RowAt(in.tap->rows(), static_cast<uint64_t>(from * rate));
    s += (i ? "; " : "") + Fmt("%.1f-%.1f s %+.1f dB", from, to, runs[i].worst) +
         (r ? " from " + Place(r->pattern, r->row) + " (position " + std::to_string(r->order) + ")"
            : std::string());
  }
  if (runs.size() > kListed) s += "; ...";
  fails.push_back(s);
}

void CheckShape(const std::string& f, const WritingInput& in, double pass_seconds,
                WritingReading& out, std::vector<std::string>& fails) {
  const auto& fine = in.meter->fine_blocks();
  size_t count = std::min(fine.size(), static_cast<size_t>(pass_seconds / MixMeter::kFineSeconds));
  double best = -200;
  // The second condition gives a pass shorter than 3 s one window of whatever blocks it has; the
  // inner loop's limit keeps that window within the count.
  for (size_t k = 0; k + kShapeWindowBlocks <= count || (k == 0 && count > 0); ++k) {
    double p = 0;
    uint32_t n = 0;
    for (size_t j = k; j < std::min(count, k + kShapeWindowBlocks); ++j) {
      p += fine[j].power[0] + fine[j].power[1];
      n += fine[j].count;
    }
    if (n) best = std::max(best, Db(p / (2.0 * n)));
  }
  out.shape_db = best - in.mix->loudness_db;
  // The figure is measured for any song, but only one marked quiet can fail on it.
  if (in.song->marks.quiet && out.shape_db < kMinShapeDb) {
    fails.push_back(f + Fmt(" shape: a quiet song whose loudest 3 s is %.1f dB over its level "
                            "(%.1f dB(A)), under 4: it is levelled flat",
                            out.shape_db, in.mix->loudness_db));
  }
}

}  // namespace

// Wraps callbacks already set instead of replacing them, and runs them first. The new ones hold a
// pointer to this tap, so it has to stay alive and in place for as long as the options are used.
void ScoreTap::Attach(host::SongLengthOptions& options) {
  auto stereo = options.on_stereo;
  auto tick = options.on_tick;
  options.on_stereo = [this, stereo](const player::StereoSums* s, uint32_t n) {
    if (stereo) stereo(s, n);
    samples_ += n;
  };
  options.on_tick = [this, tick](player::Player& p) {
    if (tick) tick(p);
    Tick(p);
  };
}

void ScoreTap::Tick(player::Player& player) {
  // Worked out once, from the player's own rate; at least 1, because the block number below is
  // found by dividing by it.
  if (fine_size_ == 0)
    fine_size_ = std::max<uint32_t>(
        1, static_cast<uint32_t>(std::lround(player.mix_rate.get() * MixMeter::kFineSeconds)));
  ++ticks_;
  const player::Sequencer cur = player.sequencer();
  std::array<player::Voice, 4> v;
  for (int i = 0; i < 4; ++i) v[i] = player.voice(i + 1);
  // This tick ran the row's ticks out: it read a row, or held one for a pattern delay.
  bool boundary = have_prev_ && prev_.ticks_left == 1;
  // A row begins when the last one's ticks have run out, no delay repeats it and the song goes on.
  // The first call has no previous state to compare with, so it opens no row.
  if (boundary && prev_.delay_count == 0 && cur.song_running) {
    PlayedRow r;
    bool advanced = prev_.next_row >= 64;
    if (advanced) {
      // The break parameter holds two decimal digits, one in each half: 0x32 means row 32, not 50.
      // A result of 64 or more falls back to row 0.
      int b = (prev_.pending_break >> 4) * 10 + (prev_.pending_break & 15);
      r.row = b < 64 ? b : 0;
      ++instance_;
    } else {
      r.row = prev_.next_row;
    }
    r.instance = instance_;
    r.order = cur.current_order;
    r.pattern = cur.pattern;
    // ticks_ already counts the current tick, so its index is one less.
    r.first_tick = ticks_ - 1;
    r.ticks = 1;
    r.speed = cur.speed;
    r.start_sample = samples_;
    for (int i = 0; i < 4; ++i) {
      auto& s = r.voices[i];
      s.period = v[i].period;
      s.sample = v[i].sample;
      s.volume = v[i].volume;
      s.playing = v[i].data != 0 && v[i].step != 0 && v[i].volume > 0;
    }
    // The checks index info.patterns by this number without testing it, so a row with a pattern
    // beyond the list must not get in.
    if (r.pattern < static_cast<int>(info_.patterns.size())) rows_.push_back(r);
  } else if (!rows_.empty() && (!boundary || cur.song_running)) {
    ++rows_.back().ticks;  // the tick that ends the song belongs to no row
  }
  // How loud each voice's sample is where it plays now, and how many sound together.
  int sounding = 0;
  for (int i = 0; i < 4; ++i) {
    int level = 0;
    if (v[i].data && v[i].step && v[i].volume && v[i].sample >= 1 && v[i].sample <= 31) {
      const auto& d = info_.sample_data[v[i].sample - 1];
      // The level is the root mean square of up to 512 sample values from the play position,
      // scaled by volume / 64: 32 at volume 16 gives 8, just audible. Sample numbers start at 1
      // and the data list at 0.
      size_t at = v[i].offset, end = std::min<size_t>(d.size(), at + 512);
      // A voice without a loop that has reached its end has nothing left to sound; an empty
      // stretch leaves its level at 0.
      if (v[i].loop_end == 0 && at >= v[i].end) end = at;
      double sum = 0;
      for (size_t j = at; j < end; ++j) sum += static_cast<double>(d[j]) * d[j];
      if (end > at) level = static_cast<int>(std::sqrt(sum / (end - at)) * v[i].volume / 64);
    }
    // Only the tick that opened the row writes its level, and a voice whose data is silent there
    // no longer counts as playing.
    if (!rows_.empty() && rows_.back().first_tick == ticks_ - 1) {
      rows_.back().voices[i].level = level;
      rows_.back().voices[i].playing = rows_.back().voices[i].playing && level > 0;
    }
    if (level >= kAudibleLevel) ++sounding;
    // Compared on each tick, not just at the row's start, so a glide that moves the period later
    // in the row is seen.
    if (have_prev_ && v[i].period != prev_period_[i] && !rows_.empty())
      rows_.back().period_moved[i] = true;
    prev_period_[i] = v[i].period;
  }
  size_t block = static_cast<size_t>(samples_ / fine_size_);
  if (most_voices_.size() <= block) most_voices_.resize(block + 1, 0);
  // Keeps the highest number of voices heard together on any tick in the block. CheckSections
  // reads it beside the meter's block of the same index.
  most_voices_[block] = std::max<uint8_t>(most_voices_[block], static_cast<uint8_t>(sounding));
  // Saved last, since the row test above needs the state as it was on the previous tick.
  prev_ = cur;
  have_prev_ = true;
}

WritingReading CheckWriting(const std::string& f, const WritingInput& in,
                            std::vector<std::string>& fails) {
  WritingReading out;
  const auto& len = *in.length;
  const double rate = len.timing.mix_rate;
  const auto& rows = in.tap->rows();
  out.ends = len.ends;
  // For a looping song the pass ends at the jump back, so material heard again after it is not
  // counted as a replay; otherwise all the samples count.
  uint64_t pass = !len.ends && len.samples_to_jump_back ? len.samples_to_jump_back : len.samples;
  out.pass_seconds = static_cast<double>(pass) / rate;
  size_t count = FirstPassRows(rows);
  if (count == 0) {
    fails.push_back(f + " writing: no rows played");
    return out;
  }
  auto inst = Instances(rows, count, pass);
  CheckVerbatim(f, rows, inst, *in.info, rate, out.pass_seconds, out, fails);
  if (len.ends) {
    out.ending_db = in.meter->TailDb() - in.mix->loudness_db;
    // A figure: the silence the song ends on (a whole 0.1 s block 60 dB under its level).
    const auto& fine = in.meter->fine_blocks();
    const double quiet = std::pow(10.0, (in.mix->loudness_db - 60) / 10);
    // Walks back from the end and adds up block lengths until one reaches the quiet level, so
    // silence in the middle of the song is not counted.
    for (size_t k = fine.size(); k-- > 0;) {
      const auto& b = fine[k];
      if (b.count && (b.power[0] + b.power[1]) / (2.0 * b.count) >= quiet) break;
      out.silent_tail_seconds += static_cast<double>(b.count) / rate;
    }
    // At -28 dB against the level the ending fails; at -35 it passes. A looping song has no ending
    // and skips this part.
    if (out.ending_db > -kEndingUnderDb) {
      fails.push_back(f + Fmt(" ending: its last 0.5 s is at %+.1f dB against its level "
                              "(%.1f dB(A)), not 30 under: a voice still sounds when it stops",
                              out.ending_db, in.mix->loudness_db));
    }
  }
  // CheckBars has to run before CheckClashes, which reads the beat numbers it fills in here.
  std::vector<int> beat;
  CheckBars(f, rows, inst, in.song->marks, beat, out, fails);
  CheckPortamentos(f, rows, count, *in.info, out, fails);
  CheckClashes(f, rows, count, beat, *in.song, *in.info, out, fails);
  CheckSections(f, in, out.pass_seconds, out, fails);
  CheckShape(f, in, out.pass_seconds, out, fails);
  return out;
}

// Built from several Fmt calls because each takes at most four values. The ending's figures are
// printed only for a song that ends, as they are not measured for a loop.
std::string WritingLine(const std::string& f, const WritingReading& r) {
  return f +
         Fmt(" writing: verbatim %.1f%% (%.1f s, longest run %.1f s; within a tenth of the cells ",
             100 * r.verbatim_share, r.verbatim_seconds, r.longest_run_seconds) +
         Fmt("%.1f%%), ", 100 * r.near_verbatim_share) +
         (r.ends ? Fmt("last 0.5 s %+.1f dB (silent for the last %.1f s), ", r.ending_db,
                       r.silent_tail_seconds)
                 : std::string("loops, ")) +
         Fmt("%.0f%% of windows leaning over 6 dB (worst %+.1f), ", 100 * r.leaning_share,
             r.worst_lean_db) +
         Fmt("%.0f clashes (%.0f meant), %.0f idle 3xx, ", r.clashes, r.meant_clashes,
             r.idle_portamentos) +
         Fmt("%.0f odd bars, loudest 3 s %+.1f dB over the level", r.odd_bars, r.shape_db);
}

}  // namespace quavel::music
