// The music half of quavel-assets: every song text in assets/music is compiled into its
// module, and the check reads the built modules back, plays them through the program's own
// player for their lengths and replays the song menu's memory use on the emulated DOS.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "host/paths.h"
#include "host/song_length.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "musicgen/mix_meter.h"
#include "musicgen/song.h"
#include "musicgen/writing_check.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "player/effects.h"
#include "player/player.h"
#include "sys/files.h"
#include "sys/program.h"
#include "tool/assets.h"

namespace quavel::assets {

namespace {

// The song texts: installed beside the data files, or the source tree's.
std::filesystem::path SongSources() {
  namespace fs = std::filesystem;
  return host::InstalledOrBuilt(fs::path(QUAVEL_INSTALL_DATA_DIR) / "songs",
                                fs::path(QUAVEL_ASSETS_DIR) / "music");
}

std::vector<std::filesystem::path> SongFiles(const std::filesystem::path& src) {
  std::vector<std::filesystem::path> songs;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(src, ec)) {
    if (e.path().extension() == ".song") songs.push_back(e.path());
  }
  std::sort(songs.begin(), songs.end());
  return songs;
}

}  // namespace

bool BuildMusic(const std::filesystem::path& out_dir) {
  namespace fs = std::filesystem;
  fs::path src = SongSources();
  std::vector<fs::path> songs = SongFiles(src);
  if (songs.empty()) {
    std::fprintf(stderr, "quavel-assets: no songs in %s\n", src.string().c_str());
    return false;
  }
  bool ok = true;
  for (const auto& f : songs) {
    music::Song song;
    std::vector<uint8_t> mod;
    std::string err;
    if (!music::CompileSongFile(f, song, mod, err)) {
      std::fprintf(stderr, "quavel-assets: %s\n", err.c_str());
      ok = false;
      continue;
    }
    fs::path out = out_dir / song.file;
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
    if (!o) {
      std::fprintf(stderr, "quavel-assets: cannot write %s\n", out.string().c_str());
      ok = false;
    }
  }
  return ok;
}

bool CheckMusic(const std::filesystem::path& dir, bool plots) {
  auto report = music::CheckModules(dir);
  if (plots) {
    for (const auto& l : report.plots) std::printf("%s\n", l.c_str());
  }
  for (const auto& l : report.lines) std::fprintf(stderr, "music: %s\n", l.c_str());
  for (const auto& l : report.writing) std::fprintf(stderr, "music: %s\n", l.c_str());
  for (const auto& f : report.failures) std::fprintf(stderr, "music: FAIL %s\n", f.c_str());
  return report.failures.empty();
}

}  // namespace quavel::assets

namespace quavel::music {
namespace {

struct Role {
  const char* file;
  const char* title;
  int kind;  // 0: menu song (F1..F8), 1: menu song and credits loop, 2: animation, 3: intro, 4:
             // finale
  // A scene song's loudness window, in dB against the stations' mean: the animation's pulse
  // and the intro's build sit under the stations, never over; the finale is as full as they.
  double level_low = 0, level_high = 0;
  // A quiet song: the check wants it marked 'shape quiet' and keeping a shape.
  bool quiet = false;
};
constexpr Role kRoles[12] = {{"quavel.004", "Neon Arrival", 0},
                             {"quavel.005", "Paper Satellites", 0},
                             {"quavel.006", "Low Tide", 0, 0, 0, true},
                             {"quavel.007", "Rubber Street", 0},
                             {"quavel.008", "Ninety Below", 0, 0, 0, true},
                             {"quavel.009", "Glass Lantern", 0, 0, 0, true},
                             {"quavel.010", "Blue Hour", 0, 0, 0, true},
                             {"quavel.011", "Tin Soldiers", 0},
                             {"quavel.012", "Dawnline", 1},
                             {"quavel.013", "Chrome Orbit", 2, -3, 0.5},
                             {"quavel.014", "Signal", 3, -3, 0.5},
                             {"quavel.015", "First Light", 4, -1.5, 1.5}};

// The mix across the set: the nine stations within this many dB of each other, each song's
// two sides within kMaxSideDb, and every sample's mean (its DC) within kMaxDc of full scale.
constexpr double kStationSpreadDb = 1.5;
constexpr double kMaxSideDb = 3.0;
constexpr double kMaxDc = 0.02;
// Dawnline's chorus is the big moment of the disk: its loudest 3.2 s lead every other song's
// by this much, so the lead is heard rather than measured.
constexpr double kDawnlineLeadDb = 1.0;

constexpr size_t kMaxModuleBytes = 200 * 1024;

std::string Fmt(const char* f, double a, double b = 0, double c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

// The check's key for a command a cell uses: the effect number, an Exy by its sub-command,
// and Fxx's two meanings apart (a speed below 32, a tempo from 32).
using player::Effect;
using player::ExtendedEffect;
constexpr int Key(Effect e) {
  return static_cast<int>(e);
}
constexpr int Key(ExtendedEffect e) {
  return 0xE0 + static_cast<int>(e);
}
constexpr int kTempoKey = 0x100 + Key(Effect::kSetSpeed);

// The effects the set of songs must use between them, named as a tracker musician names
// them: every command the player carries out except E5y.
const std::vector<std::pair<int, const char*>>& EffectNames() {
  static const std::vector<std::pair<int, const char*>> k = {
      {Key(Effect::kArpeggio), "0xy arpeggio"},
      {Key(Effect::kPortamentoUp), "1xx slide up"},
      {Key(Effect::kPortamentoDown), "2xx slide down"},
      {Key(Effect::kTonePortamento), "3xx tone portamento"},
      {Key(Effect::kVibrato), "4xy vibrato"},
      {Key(Effect::kTonePortamentoVolumeSlide), "5xy porta+volslide"},
      {Key(Effect::kVibratoVolumeSlide), "6xy vibrato+volslide"},
      {Key(Effect::kTremolo), "7xy tremolo"},
      {Key(Effect::kSync), "8xx sync"},
      {Key(Effect::kSampleOffset), "9xx sample offset"},
      {Key(Effect::kVolumeSlide), "Axy volume slide"},
      {Key(Effect::kPositionJump), "Bxx position jump"},
      {Key(Effect::kSetVolume), "Cxx set volume"},
      {Key(Effect::kPatternBreak), "Dxx pattern break"},
      {Key(Effect::kSetSpeed), "Fxx speed"},
      {kTempoKey, "Fxx tempo"},
      {Key(ExtendedEffect::kFineSlideUp), "E1y fine slide up"},
      {Key(ExtendedEffect::kFineSlideDown), "E2y fine slide down"},
      {Key(ExtendedEffect::kPatternLoop), "E6y pattern loop"},
      {Key(ExtendedEffect::kRetrigger), "E9y retrigger"},
      {Key(ExtendedEffect::kFineVolumeUp), "EAy fine volume up"},
      {Key(ExtendedEffect::kFineVolumeDown), "EBy fine volume down"},
      {Key(ExtendedEffect::kNoteCut), "ECy note cut"},
      {Key(ExtendedEffect::kPatternDelay), "EEy pattern delay"}};
  return k;
}

// The key of a cell's command, or -1 for none (000 and F00 do nothing).
int EffectKey(const Cell& c) {
  switch (static_cast<Effect>(c.effect)) {
    case Effect::kArpeggio:
      return c.param ? Key(Effect::kArpeggio) : -1;
    case Effect::kExtended:
      return Key(static_cast<ExtendedEffect>(c.param >> 4));
    case Effect::kSetSpeed:
      return c.param == 0 ? -1 : c.param < player::kFirstTempo ? Key(Effect::kSetSpeed) : kTempoKey;
    default:
      return c.effect;
  }
}

// How close the show comes to running out of conventional memory, measured on the show
// itself: headless through the setup screen, the intro and every scene to the song menu,
// where every song is loaded in turn with F1..F9, then the finale, the credits and out. DOS
// keeps the most the program's blocks held at once (Dos::block_peak).
struct MemoryResult {
  bool ok = true;
  std::string error;
  uint32_t peak_used = 0;  // paragraphs in use (blocks and their headers) at the peak
  uint32_t free_at_peak = 0;
  double peak_seconds = 0;  // when the peak came, in the show's time
};

MemoryResult MeasureShowMemory(const std::filesystem::path& dir) {
  MemoryResult res;
  std::string error;
  auto keys = host::ParseKeyScript(
      "1s Enter\n6s 5\n90s F1\n+4s F2\n+4s F3\n+4s F4\n+4s F5\n+4s F6\n+4s F7\n+4s F8\n"
      "+4s F9\n+4s Escape\n+90s Escape\n",
      &error);
  host::RunOptions opt;
  std::error_code ec;
  opt.machine.data_dir = std::filesystem::absolute(dir, ec);
  opt.machine.scan_out = false;
  opt.keys = *keys;
  opt.time_limit = 600 * platform::kPicosPerSecond;
  platform::Dos::BlockPeak peak;
  opt.on_end = [&peak](platform::Machine& m) { peak = m.dos().block_peak(); };
  host::RunResult run = host::RunHeadless(opt);
  if (run.timed_out || run.exit_code != 0) {
    res.ok = false;
    std::string line = run.printed.substr(0, run.printed.find('\r'));
    res.error = run.timed_out ? "the show did not end within 600 s"
                              : "the show ended with exit code " + std::to_string(run.exit_code) +
                                    (line.empty() ? "" : ": " + line);
  }
  res.peak_used = peak.used;
  res.free_at_peak = peak.free;
  res.peak_seconds = static_cast<double>(peak.at) / platform::kPicosPerSecond;
  return res;
}

// The set's mix: the stations level with each other, the scene songs at their scene's level
// against the stations' mean, and Dawnline's loudest moment the loudest of the disk by a margin.
void CheckLevels(const std::array<MixReading, 12>& readings, const std::array<bool, 12>& measured,
                 CheckReport& rep) {
  double low = 1e9, high = -1e9, sum = 0;
  int stations = 0, softest = 0, loudest = 0;
  for (int i = 0; i < 12; ++i) {
    if (!measured[i] || kRoles[i].kind > 1) continue;
    double l = readings[i].loudness_db;
    if (l < low) low = l, softest = i;
    if (l > high) high = l, loudest = i;
    sum += l;
    ++stations;
  }
  if (stations < 9) return;  // a missing song has failed already
  double mean = sum / stations;
  if (high - low > kStationSpreadDb) {
    rep.failures.push_back(Fmt("the stations' loudness spreads %.1f dB (", high - low) +
                           kRoles[loudest].file + Fmt(" at %.1f, ", high) + kRoles[softest].file +
                           Fmt(" at %.1f dB(A)), more than %.1f", low, kStationSpreadDb));
  }
  for (int i = 0; i < 12; ++i) {
    if (!measured[i] || kRoles[i].kind <= 1) continue;
    double rel = readings[i].loudness_db - mean;
    if (rel < kRoles[i].level_low || rel > kRoles[i].level_high) {
      rep.failures.push_back(std::string(kRoles[i].file) +
                             Fmt(": %+.1f dB against the stations' mean, not %+.1f to %+.1f", rel,
                                 kRoles[i].level_low, kRoles[i].level_high));
    }
  }
  const int big = 8;  // Dawnline
  for (int i = 0; i < 12; ++i) {
    if (i == big || !measured[i] || !measured[big]) continue;
    if (readings[i].loudest_db > readings[big].loudest_db - kDawnlineLeadDb) {
      rep.failures.push_back(
          std::string(kRoles[big].file) +
          Fmt(": its loudest moment (%.1f dB(A)) does not lead ", readings[big].loudest_db) +
          kRoles[i].file + Fmt("'s (%.1f) by %.1f dB", readings[i].loudest_db, kDawnlineLeadDb));
    }
  }
  rep.lines.push_back(Fmt("stations' loudness %.1f to %.1f dB(A), mean %.1f", low, high, mean));
}

// A sample's own rules: under 64 KB, its loop inside it, its volume in range, normalised to
// full scale and centred.
void CheckSample(const std::string& sn, const ModInfo::SampleHeader& s,
                 const std::vector<int8_t>& d, std::vector<std::string>& fails) {
  if (s.length >= 65536) fails.push_back(sn + ": 65536 bytes or more");
  if (s.loop_length && s.loop_start + s.loop_length > s.length)
    fails.push_back(sn + ": loop past end");
  if (s.volume > 64) fails.push_back(sn + ": volume above 64");
  int peak = 0;
  for (int8_t v : d) peak = std::max(peak, v < 0 ? -v : static_cast<int>(v));
  if (peak < 127) fails.push_back(sn + ": not normalised (peak " + std::to_string(peak) + ")");
  // A sample off centre steps the output at every start and cut; a loop off centre holds the
  // step for as long as the note rings.
  auto mean = [&](size_t from, size_t to) {
    double sum = 0;
    for (size_t j = from; j < to; ++j) sum += d[j];
    return to > from ? sum / (to - from) / 128.0 : 0.0;
  };
  double dc = mean(0, d.size());
  if (s.loop_length > 2) {
    double loop_dc = mean(s.loop_start, std::min<size_t>(d.size(), s.loop_start + s.loop_length));
    if (std::abs(loop_dc) > std::abs(dc)) dc = loop_dc;
  }
  if (std::abs(dc) > kMaxDc) fails.push_back(sn + Fmt(": off centre (DC %.3f of full scale)", dc));
}

// Checks every sample the module holds; returns how many it holds.
int CheckSamples(const std::string& f, const ModInfo& info, std::vector<std::string>& fails) {
  int samples = 0;
  for (int i = 0; i < 31; ++i) {
    if (!info.samples[i].length) continue;
    ++samples;
    CheckSample(f + " sample " + std::to_string(i + 1), info.samples[i], info.sample_data[i],
                fails);
  }
  return samples;
}

// What plays: the patterns of the order positions within the song length.
struct Played {
  std::set<int> distinct;  // patterns
  std::set<int> syncs;     // 8xx cues sent
  bool jump_back_cell = false;
};

Played WalkOrder(const std::string& f, const ModInfo& info, std::set<int>& effects,
                 std::vector<std::string>& fails) {
  Played played;
  for (int pos = 0; pos < info.song_length; ++pos) {
    int p = info.order[pos];
    if (p >= info.pattern_count) {
      fails.push_back(f + ": order position " + std::to_string(pos) + " names a missing pattern");
      continue;
    }
    played.distinct.insert(p);
    for (const auto& row : info.patterns[p].rows) {
      for (const auto& c : row) {
        if (c.sample > 0 && !info.samples[c.sample - 1].length) {
          fails.push_back(f + ": pattern " + std::to_string(p) + " plays empty sample " +
                          std::to_string(c.sample));
        }
        int k = EffectKey(c);
        if (k >= 0) effects.insert(k);
        auto effect = static_cast<Effect>(c.effect);
        if (effect == Effect::kSync) played.syncs.insert(c.param);
        if (effect == Effect::kPositionJump && c.param <= pos) played.jump_back_cell = true;
        if (c.period && (c.period < 113 || c.period > 856))
          fails.push_back(f + ": period out of range");
      }
    }
  }
  return played;
}

// The module's level plot, a line per 3.2 s.
void PlotLevels(const std::string& f, const MixReading& mix, std::vector<std::string>& plots) {
  for (size_t i = 0; i < mix.curve.size(); ++i) {
    double db = mix.curve[i][0];
    int bar = static_cast<int>(std::clamp((db + 40) * 2, 0.0, 80.0));
    plots.push_back(f + Fmt(" %5.1f s %6.1f dB(A) %+5.1f ", i * 3.2, db, mix.curve[i][1]) +
                    std::string(static_cast<size_t>(bar), '#'));
  }
}

// How long one pass of the song takes, by its sample count and by the timer.
struct PassTime {
  double pass, real, shortest, longest;
  bool loops;
};

PassTime TimePass(const host::SongLength& len) {
  PassTime t;
  double rate = len.timing.mix_rate;
  t.pass = len.ends ? len.seconds : len.samples_to_jump_back / rate;
  t.loops = !len.ends && len.samples_to_jump_back > 0;
  // The timer that clocks the mixer runs at 1192737 / floor(1192737 / MixRate) Hz; on the
  // 16-bit card at level 7 that is 45874 Hz for a MixRate of 44500, so the song passes about
  // 3% sooner in real time than its sample count says. The scene rules hold for both readings.
  double timer_hz = 1192737.0 / std::floor(1192737.0 / rate);
  t.real = t.pass * rate / timer_hz;
  t.shortest = std::min(t.pass, t.real);
  t.longest = std::max(t.pass, t.real);
  return t;
}

// The module's report line: size, structure, length and mix.
std::string SongLine(const std::string& f, const ModInfo& info, size_t bytes, int samples,
                     const Played& played, const host::SongLength& len, const PassTime& t,
                     const MixReading& mix) {
  double side = mix.side_db[0] - mix.side_db[1];
  double plain_side = mix.plain_side_db[0] - mix.plain_side_db[1];
  return f + " \"" + info.title + "\": " + Fmt("%.0f KB, %.0f samples, ", bytes / 1024.0, samples) +
         Fmt("%.0f patterns, %.0f positions, ", played.distinct.size(), info.song_length) +
         (t.loops ? Fmt("loops to position %.0f after %.2f s (%.2f s by the timer)", len.loop_order,
                        t.pass, t.real)
          : len.ends ? Fmt("ends after %.2f s (%.2f s by the timer)", t.pass, t.real)
                     : std::string("runs past the cap without a jump back")) +
         Fmt("; %.1f dB(A), loudest %.1f at %.1f s, ", mix.loudness_db, mix.loudest_db,
             mix.loudest_at) +
         Fmt("sides %+.1f dB(A) %+.1f dB", side, plain_side);
}

// The rules of the song's place in the show: a station's size and length, the loop of the
// songs that repeat under a scene, the finale's end.
void CheckRole(const Role& role, const std::string& f, const ModInfo& info, int samples,
               const Played& played, const host::SongLength& len, const PassTime& t,
               std::vector<std::string>& fails) {
  auto fail = [&](const std::string& s) { fails.push_back(s); };
  if (role.kind <= 1) {
    if (played.distinct.size() < 8) fail(f + ": fewer than 8 distinct patterns");
    if (info.song_length < 16) fail(f + ": fewer than 16 order positions");
    if (samples < 6) fail(f + ": fewer than 6 samples");
    if (!played.syncs.count(1) || !played.syncs.count(2))
      fail(f + ": sync cues 801 and 802 not both sent");
    if (!(t.loops || len.ends)) fail(f + ": neither ends nor loops");
    if (t.shortest < 90 || t.longest > 240) {
      fail(f + Fmt(": plays %.1f s (%.1f s by the timer), not 1.5 to 4 minutes", t.pass, t.real));
    }
  }
  if (role.kind == 1 || role.kind == 2 || role.kind == 3) {
    if (!t.loops || !played.jump_back_cell) fail(f + ": must loop with a position jump back");
  }
  if (role.kind == 2 && t.shortest < 35) {
    fail(f + Fmt(": one pass is %.1f s (%.1f s by the timer), under 35 s", t.pass, t.real));
  }
  if (role.kind == 3 && t.shortest < 60) {
    fail(f + Fmt(": one pass is %.1f s (%.1f s by the timer), under 60 s", t.pass, t.real));
  }
  if (role.kind == 4) {
    if (!len.ends) fail(f + ": the finale must end");
    if (t.shortest < 30 || t.longest > 60) {
      fail(f + Fmt(": plays %.1f s (%.1f s by the timer), not 30 to 60 s", t.pass, t.real));
    }
  }
}

// What the check gathers across the set while it reads the modules one by one.
struct SetTally {
  std::set<int> effects;
  std::array<MixReading, 12> readings{};
  std::array<bool, 12> measured{};
  size_t largest = 0;
  std::string largest_name;
};

// One module: read, its samples and patterns checked, played through the player for its
// length and mix, and held to the rules of its role.
void CheckModule(const std::filesystem::path& dir, size_t index, double mix_rate,
                 const std::map<std::string, Song>& texts, SetTally& tally, CheckReport& rep) {
  const Role& role = kRoles[index];
  auto fail = [&](const std::string& s) { rep.failures.push_back(s); };
  std::filesystem::path path = dir / role.file;
  std::string text;
  if (!ReadWholeFile(path, text)) {
    fail(std::string(role.file) + ": missing");
    return;
  }
  const auto* raw = reinterpret_cast<const uint8_t*>(text.data());
  std::vector<uint8_t> bytes(raw, raw + text.size());
  ModInfo info;
  std::string err;
  std::string f = role.file;
  if (!ReadMod(bytes, info, err)) {
    fail(f + ": " + err);
    return;
  }
  if (bytes.size() > tally.largest) {
    tally.largest = bytes.size();
    tally.largest_name = f;
  }
  if (info.title != role.title) fail(f + ": title '" + info.title + "', not '" + role.title + "'");
  if (bytes.size() >= kMaxModuleBytes)
    fail(f + ": " + std::to_string(bytes.size()) + " bytes, not under 200 KB");
  int samples = CheckSamples(f, info, rep.failures);
  Played played = WalkOrder(f, info, tally.effects, rep.failures);
  host::SongLengthOptions opt;
  opt.device = 6;
  opt.rate_level = 7;
  opt.cap_seconds = 300;
  MixMeter meter(info, mix_rate, true);
  meter.Attach(opt);
  ScoreTap tap(info);
  tap.Attach(opt);
  auto len = host::MeasureSongLength(path, opt);
  if (!len.loaded) {
    fail(f + ": " + len.error);
    return;
  }
  MixReading mix = meter.Finish(len);
  tally.readings[index] = mix;
  tally.measured[index] = true;
  for (const auto& r : mix.ringing) fail(f + " " + r);
  PlotLevels(f, mix, rep.plots);
  CheckSides(f, mix, rep.failures);
  PassTime t = TimePass(len);
  rep.lines.push_back(SongLine(f, info, bytes.size(), samples, played, len, t, mix));
  CheckRole(role, f, info, samples, played, len, t, rep.failures);
  auto song_text = texts.find(f);
  if (song_text == texts.end()) {
    fail(f + " writing: no song text builds it");
    return;
  }
  if (role.quiet && !song_text->second.marks.quiet) {
    fail(f + " shape: a quiet song; its text wants the mark 'shape quiet'");
  }
  WritingInput in;
  in.song = &song_text->second;
  in.info = &info;
  in.meter = &meter;
  in.mix = &mix;
  in.tap = &tap;
  in.length = &len;
  WritingReading wr = CheckWriting(f, in, rep.failures);
  rep.writing.push_back(WritingLine(f, wr));
}

// The song texts by the file each builds, for the writing checks' marks.
std::map<std::string, Song> ReadSongTexts(const std::filesystem::path& src, CheckReport& rep) {
  std::map<std::string, Song> out;
  for (const auto& file : assets::SongFiles(src)) {
    std::string text;
    Song song;
    ParseError err;
    if (!ReadWholeFile(file, text)) {
      rep.failures.push_back(file.string() + ": cannot be read");
    } else if (!ParseSong(text, file.filename().string(), song, err)) {
      rep.failures.push_back(err.message);
    } else {
      out[song.file] = std::move(song);
    }
  }
  return out;
}

// Every command the player carries out is used by one song of the set at least.
void CheckEffectsUsed(const std::set<int>& effects, CheckReport& rep) {
  std::string missing;
  for (const auto& [k, name] : EffectNames()) {
    if (!effects.count(k)) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  if (!missing.empty()) {
    rep.failures.push_back("effects never used: " + missing);
  } else {
    rep.lines.push_back(
        Fmt("all %.0f effects of the player are used across the set", EffectNames().size()));
  }
}

void ReportShowMemory(const std::filesystem::path& dir, const SetTally& tally, CheckReport& rep) {
  auto mem = MeasureShowMemory(dir);
  if (!mem.ok) {
    rep.failures.push_back("show memory, with every song loaded in the menu: " + mem.error);
  } else {
    rep.lines.push_back("show memory, with every song loaded in the menu: peak " +
                        std::to_string(mem.peak_used * 16) + " bytes of blocks at " +
                        Fmt("%.1f s", mem.peak_seconds) + ", " +
                        std::to_string(mem.free_at_peak * 16) + " bytes free then; largest song " +
                        tally.largest_name + " " + std::to_string(tally.largest) + " bytes");
  }
}

}  // namespace

void CheckSides(const std::string& f, const MixReading& mix, std::vector<std::string>& fails) {
  double side = mix.side_db[0] - mix.side_db[1];
  double plain_side = mix.plain_side_db[0] - mix.plain_side_db[1];
  if (std::abs(side) > kMaxSideDb) {
    fails.push_back(f +
                    Fmt(": voices 1 + 4 at %.1f dB(A) and 2 + 3 at %.1f, %.1f dB apart",
                        mix.side_db[0], mix.side_db[1], std::abs(side)) +
                    Fmt(" (more than %.0f)", kMaxSideDb));
  }
  if (std::abs(plain_side) > kMaxSideDb) {
    fails.push_back(f +
                    Fmt(": voices 1 + 4 at %.1f dB and 2 + 3 at %.1f unweighted, %.1f dB apart",
                        mix.plain_side_db[0], mix.plain_side_db[1], std::abs(plain_side)) +
                    Fmt(" (more than %.0f)", kMaxSideDb));
  }
}

CheckReport CheckModules(const std::filesystem::path& dir, const CheckOptions& options) {
  CheckReport rep;
  SetTally tally;
  auto timing = host::TimingFor(6, 7);
  double mix_rate = timing ? timing->mix_rate : 44100;
  std::map<std::string, Song> texts =
      ReadSongTexts(options.songs.empty() ? assets::SongSources() : options.songs, rep);
  for (size_t i = 0; i < std::size(kRoles); ++i) CheckModule(dir, i, mix_rate, texts, tally, rep);
  CheckLevels(tally.readings, tally.measured, rep);
  CheckEffectsUsed(tally.effects, rep);
  ReportShowMemory(dir, tally, rep);
  return rep;
}

}  // namespace quavel::music
