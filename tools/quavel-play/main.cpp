// quavel-play: any MOD file through the program's own module player and sound output.
//   quavel-play FILE --length [--rate-level L] [--device D]
//   quavel-play FILE [--device D] [--rate-level L] [--card MODEL] [--wav OUT.wav]
//               [--frames OUT.raw] [--seconds S | --until-end] [--bench]
// --length plays the song on the player's tick clock at the mixing rate of the device and
// rate level and prints how long it lasts; the last line is for scripts.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays a MOD module through the quavel player"};
  std::string file;
  bool length = false;
  int rate_level = 7, device = 0;
  app.add_option("FILE", file, "The MOD module")->required();
  app.add_flag("--length", length, "Print the song's length as the player plays it");
  app.add_option("--rate-level", rate_level, "Rate level 0..7")
      ->check(CLI::Range(0, quavel::sound::kRateLevels - 1));
  app.add_option("--device", device,
                 "Output device 0..6 or its name (SbProMono, SbProStereo, "
                 "DacLpt1, DacLpt2, DacStereo, SbLowSpeed, Sb16Stereo)")
      ->transform([](const std::string& s) {
        auto d = quavel::host::ParseDevice(s);
        if (!d) throw CLI::ValidationError("--device", "0..6 or a device name");
        return std::to_string(*d);
      });
  quavel::host::PlayCommand play;
  app.add_option("--card", play.card, "Card in the machine: none, sb8, sbpro, sb16 (default)");
  app.add_option("--wav", play.options.wav, "Write the device's output to a WAV file");
  app.add_option("--wav-rate", play.options.wav_rate, "WAV rate in Hz (default: the device's own)");
  app.add_option("--frames", play.options.frames, "Write every frame the output step delivered");
  app.add_option("--seconds", play.options.seconds, "Play this many seconds");
  app.add_flag("--until-end", play.options.until_end, "Play to the song's end (the default)");
  app.add_flag("--bench", play.bench, "Render without output; print the speed");
  CLI11_PARSE(app, argc, argv);

  if (length) return PrintLength(file, device, rate_level);
  play.options.file = file;
  play.options.device = device;
  play.options.rate_level = rate_level;
  return quavel::host::RunPlayCommand(play);
}
