#include "host/song_length.h"

#include <vector>

#include "host/module_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/rates.h"

namespace quavel::host {

namespace {

// A machine of its own with the program's sound path on it, a device and rate level chosen.
struct Selection {
  Selection(const platform::MachineConfig& config, int device, int rate_level)
      : m(config), entry(m.dos().LoadProgram()), sound(m, entry) {
    sound.Select(device, rate_level);
  }
  platform::Machine m;
  platform::EntryRegs entry;
  SoundProgram sound;
};

}  // namespace

std::optional<MixTiming> TimingFor(int device, int rate_level) {
  if (!sound::IsValidChoice(device, rate_level)) return std::nullopt;
  platform::MachineConfig config;
  config.scan_out = false;
  return Selection(config, device, rate_level).sound.timing();
}

SongLength MeasureSongLength(const std::filesystem::path& file, const SongLengthOptions& options) {
  SongLength out;
  if (!sound::IsValidChoice(options.device, options.rate_level)) {
    out.error = "no such device or rate level";
    return out;
  }
  platform::MachineConfig config;
  config.scan_out = false;
  Selection s(config, options.device, options.rate_level);
  const MixTiming timing = s.sound.timing();
  out.timing = timing;
  // Any path the user names: the host reads it and DOS serves it to the program from memory.
  ModuleFile mod = ReadModuleFile(file);
  if (!mod.error.empty()) {
    out.error = mod.error;
    return out;
  }
  s.m.dos().ServeFromMemory(kServedModuleName, mod.bytes.data(), mod.bytes.size());
  sys::Program& program = s.sound.program;
  player::Player& player = s.sound.player;

  uint16_t name = program.String(kServedModuleName);
  auto module = player.LoadModule(name, options.cut_at_loop_end);
  if (!module) {
    out.error = file.string() + ": does not fit in the player's conventional memory";
    return out;
  }
  out.loaded = true;
  player.StartSong(*module);

  // The sequencer as its record stands now (read again after every run of samples).
  auto seq = [&player] { return player.sequencer(); };
  const uint64_t cap = static_cast<uint64_t>(options.cap_seconds * timing.mix_rate);
  std::vector<uint16_t> mono;
  std::vector<player::StereoSums> stereo;
  bool jumped_back = false;
  int last_order = -1;
  while (seq().song_running && out.samples < cap) {
    // One block of samples up to and including the next tick.
    uint32_t block = player.tick_countdown.get();
    if (block == 0) block = 0x10000;
    // The tick loads a new pattern when the row's ticks run out and the pattern is done.
    bool advances = seq().ticks_left == 1 && seq().delay_count == 0 && seq().next_row >= 64;
    if (timing.stereo) {
      stereo.resize(block);
      player.MixBlockStereo(stereo.data(), block);
      if (options.on_stereo) options.on_stereo(stereo.data(), block);
    } else {
      mono.resize(block);
      player.MixBlockMono(mono.data(), block);
    }
    out.samples += block;
    ++out.ticks;
    if (options.on_tick) options.on_tick(player);
    if (advances && seq().song_running) {
      int order = seq().current_order;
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
  out.ends = seq().song_running == 0;
  if (out.ends) out.loop_order = -1;
  if (!out.ends && out.loop_order < 0) out.loop_order = seq().current_order;
  out.seconds = static_cast<double>(out.samples) / timing.mix_rate;
  player.FreeModule(*module);
  return out;
}

}  // namespace quavel::host
