// The module loader over any bytes, then playback through the block mixers (mono and stereo)
// to the song's end, at most a couple of thousand ticks, then FreeModule: every block must
// come back.
#include <algorithm>
#include <memory>
#include <vector>

#include "rig.h"

namespace {
using quavel::fuzz::Require;
using quavel::fuzz::Rig;

// Ticks far more often than at any real rate, so that an input plays many rows for few
// mixed samples; the voices step as at 22 kHz.
constexpr uint16_t kSamplesPerTick = 4;
constexpr uint16_t kRateConstant = 3506176 / 22000;
constexpr int kTicks = 2000, kMixEvery = 32;

struct ModuleRig {
  Rig rig;
  uint16_t name = rig.p.String("fuzz.mod");
  std::vector<uint16_t> mono;
  std::vector<quavel::player::StereoSums> stereo;
  ModuleRig() {
    auto& pl = rig.player;
    pl.mix_rate = 22000;
    pl.base_samples_per_tick = kSamplesPerTick;
    pl.samples_per_tick = kSamplesPerTick;
    pl.rate_constant = kRateConstant;
    pl.BuildVolumeTable();
    // The tempo effect stretches a tick to at most 125 / 32 of its base length.
    mono.resize(kSamplesPerTick * 4);
    stereo.resize(mono.size());
    rig.Freeze();
  }
};
ModuleRig* g_rig;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new ModuleRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleRig& x = *g_rig;
  auto& pl = x.rig.player;
  x.rig.Run("fuzz.mod", data, size, [&] {
    // Both settings of the loop cut, by the input's length.
    auto module = pl.LoadModule(x.name, size % 2 == 1);
    if (!module) return;
    pl.StartSong(*module);
    // Every 32nd tick through the block mixers (the samples up to and with that tick, in
    // mono and in stereo by turns), the 31 between them in one run: the mixing
    // adds little that the sequencer's and effects' states would not show on the voices,
    // and a block a tick would cost most of the time. Playback ends two runs after the song
    // does: the sequencer only goes on silently from there.
    int after_end = 0;
    for (int t = 0; t < kTicks && after_end < 2; t += kMixEvery) {
      uint32_t n = std::max<uint32_t>(pl.tick_countdown.get(), 1);
      n = std::min<uint32_t>(n, static_cast<uint32_t>(x.mono.size()));
      if (t / kMixEvery % 2 == 0)
        pl.MixBlockMono(x.mono.data(), n);
      else
        pl.MixBlockStereo(x.stereo.data(), n);
      pl.PlayerTicks(kMixEvery - 1);
      if (!pl.sequencer().song_running) ++after_end;
    }
    Require(pl.FreeModule(*module), "FreeModule refused with playback stopped");
  });
  return 0;
}
