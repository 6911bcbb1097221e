// quavel-play: any MOD file through the program's own module player and sound output.
//   quavel-play FILE... [--device D] [--rate-level L] [--card MODEL] [--wav OUT.wav|-]
//               [--frames OUT.raw] [--seconds S | --until-end] [--start POS]
//               [--mute 1,3 | --solo 2] [--separation PERCENT] [--gain DB] [--shuffle]
//               [--pattern] [--loop N|inf] [--bench]
//   quavel-play FILE... --length | --info [--json] [--rate-level L] [--device D]
// Without --seconds a song plays to its end or, when it jumps back to an earlier position,
// to that jump (one pass, as --length measures it); --loop N gives N passes, --loop inf
// for ever. Several files play in turn; a file the player refuses is named with its reason and
// skipped (the exit code is then 1), and the outputs are patterns: %n is each file's name.
// On a terminal the speakers get a live view of the voices (Space pause, left and right
// the order position, 1 to 4 mute a voice, q quit).
// --length plays the song on the player's tick clock at the mixing rate of the device and
// rate level and prints how long it lasts; the last line is for scripts. --info describes the
// module (--json: as one JSON object, an array of them for several files).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/audio_wav.h"
#include "host/command_line.h"
#include "host/module_info.h"
#include "host/play_list.h"
#include "host/play_module.h"
#include "host/song_length.h"
#include "sound/rates.h"

namespace {

int PrintLength(const std::string& file, int device, int rate_level) {
  quavel::host::SongLengthOptions opt;
  opt.device = device;
  opt.rate_level = rate_level;
  auto len = quavel::host::MeasureSongLength(file, opt);
  if (!len.loaded) {
    std::fprintf(stderr, "quavel-play: %s\n", len.error.c_str());
    return 1;
  }
  std::printf("module: %s\n", file.c_str());
  std::printf("device %d, rate level %d: mixing rate %u Hz, %u samples per tick\n", device,
              rate_level, len.timing.mix_rate, len.timing.base_samples_per_tick);
  std::string positions;
  for (int p : len.positions) positions += " " + std::to_string(p);
  std::printf("positions:%s (%llu pattern starts)\n", positions.c_str(),
              static_cast<unsigned long long>(len.positions_played));
  std::printf("ticks: %llu\nsamples: %llu\nseconds: %.3f\n",
              static_cast<unsigned long long>(len.ticks),
              static_cast<unsigned long long>(len.samples), len.seconds);
  if (len.samples_to_jump_back)
    std::printf("first jump back after %.3f s\n",
                static_cast<double>(len.samples_to_jump_back) / len.timing.mix_rate);
  if (len.ends)
    std::printf("length: %.3f s, %llu samples, %llu ticks\n", len.seconds,
                static_cast<unsigned long long>(len.samples),
                static_cast<unsigned long long>(len.ticks));
  else
    std::printf("length: loops at order %d\n", len.loop_order);
  return 0;
}

int PrintInfo(const std::vector<std::string>& files, int device, int rate_level, bool json) {
  quavel::host::SongLengthOptions opt;
  opt.device = device;
  opt.rate_level = rate_level;
  int code = 0;
  std::vector<std::string> described;
  for (const std::string& file : files) {
    quavel::host::ModuleInfo info;
    std::string error;
    if (!quavel::host::DescribeModule(file, opt, info, error)) {
      std::fprintf(stderr, "quavel-play: %s\n", error.c_str());
      code = 1;
      continue;
    }
    described.push_back(json ? quavel::host::ModuleInfoJson(info)
                             : quavel::host::ModuleInfoText(info));
  }
  if (json && files.size() > 1) {
    std::printf("[\n");
    for (size_t i = 0; i < described.size(); ++i) {
      std::string d = described[i];
      d.pop_back();  // the newline after the object
      std::printf("%s%s\n", d.c_str(), i + 1 < described.size() ? "," : "");
    }
    std::printf("]\n");
  } else {
    for (size_t i = 0; i < described.size(); ++i)
      std::printf("%s%s", i ? "\n" : "", described[i].c_str());
  }
  return code;
}

// "1,3": voices 1 and 3 as mask bits; nothing for anything else.
std::optional<uint8_t> ParseVoices(const std::string& s) {
  uint8_t mask = 0;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    std::string v = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (v.size() != 1 || v[0] < '1' || v[0] > '4') return std::nullopt;
    mask = static_cast<uint8_t>(mask | 1 << (v[0] - '1'));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return mask;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays a MOD module through the quavel player"};
  std::vector<std::string> files;
  bool length = false, info = false, json = false;
  int rate_level = 7, device = 0;
  app.add_option("FILE", files, "MOD modules, played in turn")->required();
  app.add_flag("--length", length, "Print the song's length as the player plays it");
  auto* info_flag =
      app.add_flag("--info", info, "Describe the module: title, length, orders, samples");
  app.add_flag("--json", json, "With --info: as JSON")->needs(info_flag);
  app.add_option("--rate-level", rate_level, "Rate level 0..7")
      ->check(CLI::Range(0, quavel::sound::kRateLevels - 1));
  // The devices' numbers and names, from the device table (sound/rates.h).
  const std::string devices = "0.." + std::to_string(quavel::sound::kDeviceCount - 1);
  std::string names;
  for (const char* n : quavel::sound::kDeviceNames)
    names += (names.empty() ? "" : ", ") + std::string(n);
  app.add_option("--device", device, "Output device " + devices + " or its name (" + names + ")")
      ->transform([devices](const std::string& s) {
        auto d = quavel::host::ParseDevice(s);
        if (!d) throw CLI::ValidationError("--device", devices + " or a device name");
        return std::to_string(*d);
      });
  quavel::host::PlayCommand play;
  app.add_option("--card", play.card, "Card in the machine: none, sb8, sbpro, sb16 (default)");
  app.add_option("--wav", play.options.wav,
                 "Write the device's output to a WAV file (- for standard output; with several "
                 "files %n in the name is each file's name)");
  app.add_option("--wav-rate", play.options.wav_rate, "WAV rate in Hz (default: the device's own)")
      ->check(CLI::Range(quavel::host::kMinWavRate, quavel::host::kMaxWavRate));
  app.add_option("--frames", play.options.frames,
                 "Write every frame the output step delivered (%n as for --wav)");
  app.add_option("--seconds", play.options.seconds, "Play this many seconds")
      ->check(quavel::host::SecondsCheck());
  app.add_option("--loop", play.options.passes,
                 "Passes of a song that jumps back (default 1: to its first jump back), or inf "
                 "for ever")
      ->transform([](const std::string& s) {
        if (s == "inf") return std::string("0");
        int n = 0;
        if (!CLI::detail::lexical_cast(s, n) || n < 1)
          throw CLI::ValidationError("--loop", "a number of passes of 1 or more, or inf");
        return s;
      });
  app.add_flag("--until-end", play.options.until_end, "Play to the song's end (the default)");
  app.add_flag("--bench", play.bench, "Render without output; print the speed");
  quavel::host::PlayListCommand list;
  app.add_flag("--shuffle", list.shuffle, "Play the files in a random order");
  app.add_flag("--pattern", list.pattern, "On a terminal: show the pattern's rows as they play");
  app.add_option("--start", play.options.start_order, "Start at this order position")
      ->check(CLI::Range(0, 127));
  std::string mute, solo;
  auto* mute_opt = app.add_option("--mute", mute, "Voices not to hear, e.g. 1,3");
  app.add_option("--solo", solo, "The only voices to hear, e.g. 2")->excludes(mute_opt);
  app.add_option("--separation", play.options.separation,
                 "Stereo width in percent on the speakers and in the WAV (default 100)")
      ->check(CLI::Range(0, 100));
  app.add_option("--gain", play.options.gain_db,
                 "Gain in dB on the speakers and in the WAV (-60..24)")
      ->check(CLI::Range(-60.0, 24.0));
  if (auto code = quavel::host::ParseCommandLine(app, "quavel-play", argc, argv)) return *code;

  if (info) return PrintInfo(files, device, rate_level, json);
  if (length) {
    int code = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      if (i) std::printf("\n");
      code = std::max(code, PrintLength(files[i], device, rate_level));
    }
    return code;
  }
  for (const auto& [option, voices, solo_voices] :
       {std::tuple{"--mute", &mute, false}, std::tuple{"--solo", &solo, true}}) {
    if (voices->empty()) continue;
    auto mask = ParseVoices(*voices);
    if (!mask) {
      std::fprintf(stderr, "quavel-play: %s %s: voices 1 to 4, separated by commas\n", option,
                   voices->c_str());
      return 2;
    }
    play.options.voice_mask = solo_voices ? static_cast<uint8_t>(~*mask & 0x0F) : *mask;
  }
  play.options.device = device;
  play.options.rate_level = rate_level;
  list.files = files;
  list.play = play;
  return quavel::host::RunPlayList(list);
}
