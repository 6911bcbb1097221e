#include "host/song_length.h"

#include <vector>

#include "host_core/module_file.h"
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

// The samples of one block, up to and including the next tick, mixed as the device's
// interrupt would mix them and handed to the caller's listener.
class BlockMixer {
 public:
  BlockMixer(player::Player& player, const MixTiming& timing, const SongLengthOptions& options)
      : player_(player), stereo_(timing.stereo), options_(options) {}
  // The block's samples.
  uint32_t MixToNextTick() {
    uint32_t block = player_.tick_countdown.get();
    if (block == 0) block = 0x10000;
    if (!options_.on_tick && !options_.on_stereo) {
      // Nobody looks at the voices or the sums: only the tick matters. The sequencer reads
      // nothing the mixer writes (the voices' positions), so the song's length, positions and
      // jumps come out as with the mixer in the loop.
      player_.tick_countdown = 0;
      player_.PlayerTick();
      return block;
    }
    if (stereo_) {
      stereo_sums_.resize(block);
      player_.MixBlockStereo(stereo_sums_.data(), block);
      if (options_.on_stereo) options_.on_stereo(stereo_sums_.data(), block);
    } else {
      mono_.resize(block);
      player_.MixBlockMono(mono_.data(), block);
    }
    return block;
  }

 private:
  player::Player& player_;
  const bool stereo_;
  const SongLengthOptions& options_;
  std::vector<uint16_t> mono_;
  std::vector<player::StereoSums> stereo_sums_;
};

// The order positions as the song reaches them, until it first goes back to an earlier
// one: from there on the song repeats what it played.
class PositionLog {
 public:
  void Reached(int order, SongLength& out) {
    ++out.positions_played;
    if (last_order_ >= 0 && order <= last_order_) {
      out.loop_order = order;
      out.jump_backs.push_back(out.samples);
      if (!jumped_back_) out.samples_to_jump_back = out.samples;
      jumped_back_ = true;
    }
    if (!jumped_back_) out.positions.push_back(order);
    last_order_ = order;
  }

 private:
  bool jumped_back_ = false;
  int last_order_ = -1;
};

// Mixes the started song tick by tick until it ends or reaches the cap, noting each position.
void PlayThrough(player::Player& player, const MixTiming& timing, const SongLengthOptions& options,
                 SongLength& out) {
  // The sequencer as its record stands now (read again after every block).
  auto seq = [&player] { return player.sequencer(); };
  const uint64_t cap = static_cast<uint64_t>(options.cap_seconds * timing.mix_rate);
  BlockMixer mixer(player, timing, options);
  PositionLog log;
  const auto jumps = static_cast<size_t>(options.stop_after_jumps);
  while (seq().song_running && out.samples < cap && (jumps == 0 || out.jump_backs.size() < jumps)) {
    // The tick loads a new pattern when the row's ticks run out and the pattern is done.
    bool advances = seq().ticks_left == 1 && seq().delay_count == 0 && seq().next_row >= 64;
    out.samples += mixer.MixToNextTick();
    ++out.ticks;
    if (options.on_tick) options.on_tick(player);
    if (advances && seq().song_running) log.Reached(seq().current_order, out);
  }
  out.ends = seq().song_running == 0;
  if (out.ends) out.loop_order = -1;
  if (!out.ends && out.loop_order < 0) out.loop_order = seq().current_order;
  out.seconds = static_cast<double>(out.samples) / timing.mix_rate;
}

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
  if (options.start_order != 0 &&
      (options.start_order < 0 || options.start_order > 127 ||
       !player.SetOrderPosition(static_cast<uint8_t>(options.start_order)))) {
    out.loaded = false;
    out.error = file.string() + ": no order position " + std::to_string(options.start_order);
    player.FreeModule(*module);
    return out;
  }
  PlayThrough(player, timing, options, out);
  player.FreeModule(*module);
  return out;
}

}  // namespace quavel::host
