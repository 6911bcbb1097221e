#include "host/song_length.h"

#include "sound/rates.h"

#include <algorithm>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::host {

std::optional<MixTiming> TimingFor(int device, int rate_level) {
  // Requested rates by rate level and column; each device reads one column.
  static constexpr uint16_t kRateTable[8][4] = {
      {10000, 10000, 10000, 5000},  {15000, 13000, 15000, 8000},  {20000, 16000, 20000, 12000},
      {25000, 18000, 25000, 15000}, {30000, 20000, 30000, 17000}, {35000, 23000, 35000, 19000},
      {40000, 27000, 40000, 21000}, {44500, 32000, 44500, 23000}};
  static constexpr int kColumn[7] = {0, 1, 2, 2, 2, 3, 0};
  if (device < 0 || device > 6 || rate_level < 0 || rate_level > 7) return std::nullopt;
  auto d = static_cast<uint16_t>(device);
  uint16_t rate = sound::ComputeMixRate(d, kRateTable[rate_level][kColumn[device]]);
  MixTiming t;
  t.mix_rate = rate;
  t.base_samples_per_tick = static_cast<uint16_t>(rate / 50);
  t.rate_constant = sound::ComputeRateConstant(rate);
  t.stereo = sound::IsStereoDevice(d);
  return t;
}

SongLength MeasureSongLength(const std::filesystem::path& file, const SongLengthOptions& options) {
  SongLength out;
  auto timing = TimingFor(options.device, options.rate_level);
  if (!timing) {
    out.error = "no such device or rate level";
    return out;
  }
  out.timing = *timing;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    out.error = file.string() + ": file not found";
    return out;
  }

  platform::MachineConfig config;
  config.data_dir = std::filesystem::absolute(file, ec).parent_path();
  config.scan_out = false;
  platform::Machine m(config);
  m.dos().LoadProgram();
  sys::Program program(m);
  program.ShrinkMemory();
  sys::Files files(program);
  player::Player player(program, files);
  player.mix_rate = timing->mix_rate;
  player.base_samples_per_tick = timing->base_samples_per_tick;
  player.samples_per_tick = timing->base_samples_per_tick;
  player.tick_countdown = timing->base_samples_per_tick;
  player.rate_constant = timing->rate_constant;
  player.BuildVolumeTable();

  uint16_t name = program.String(file.filename().string());
  auto module = player.LoadModule(name, options.cut_at_loop_end);
  if (!module) {
    out.error = file.string() + ": the module could not be loaded";
    return out;
  }
  out.loaded = true;
  player.StartSong(*module);

  auto& seq = player.sequencer();
  const uint64_t cap = static_cast<uint64_t>(options.cap_seconds * timing->mix_rate);
  std::vector<uint16_t> mono;
  std::vector<player::StereoSums> stereo;
  bool jumped_back = false;
  int last_order = -1;
  while (seq.song_running && out.samples < cap) {
    // One run of samples up to and including the next tick.
    uint32_t run = player.tick_countdown.get();
    if (run == 0) run = 0x10000;
    // The tick loads a new pattern when the row's ticks run out and the pattern is done.
    bool advances = seq.ticks_left == 1 && seq.delay_count == 0 && seq.next_row >= 64;
    if (timing->stereo) {
      stereo.resize(run);
      player.MixBlockStereo(stereo.data(), run);
    } else {
      mono.resize(run);
      player.MixBlockMono(mono.data(), run);
    }
    out.samples += run;
    ++out.ticks;
    if (options.on_tick) options.on_tick(player);
    if (advances && seq.song_running) {
      int order = seq.current_order;
      ++out.positions_played;
      if (last_order >= 0 && order <= last_order) {
        // Back to an earlier position: from here on the song repeats what it played.
        out.loop_order = order;
        if (!jumped_back) out.samples_to_jump_back = out.samples;
        jumped_back = true;
      }
      if (!jumped_back) out.positions.push_back(order);
      last_order = order;
    }
  }
  out.ends = seq.song_running == 0;
  if (out.ends) out.loop_order = -1;
  if (!out.ends && out.loop_order < 0) out.loop_order = seq.current_order;
  out.seconds = static_cast<double>(out.samples) / timing->mix_rate;
  player.FreeModule(*module);
  return out;
}

}  // namespace quavel::host
