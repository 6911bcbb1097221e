// The mixer and the tick clock per output sample (one MixMono / MixStereo per sample with the
// tick count, and the block forms) and the ticks alone, over a song that keeps all four voices
// busy (a note on every voice every row, looped samples, vibrato, slides, arpeggio), at 43478 Hz.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "host_core/sound_program.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "player/player.h"

namespace {

using namespace quavel;

std::vector<uint8_t> BusyModule() {
  std::vector<uint8_t> b(1084, 0);
  for (int i = 0; i < 4; ++i) {  // samples 1..4: 8000 bytes, looped over their second half
    size_t h = 20 + 30 * static_cast<size_t>(i);
    b[h + 22] = 4000 >> 8;
    b[h + 23] = 4000 & 0xFF;
    b[h + 25] = static_cast<uint8_t>(40 + 6 * i);
    b[h + 26] = 2000 >> 8;
    b[h + 27] = 2000 & 0xFF;
    b[h + 28] = 2000 >> 8;
    b[h + 29] = 2000 & 0xFF;
  }
  b[950] = 4;
  b[952] = 0, b[953] = 1, b[954] = 0, b[955] = 1;
  std::copy_n("M.K.", 4, b.begin() + 1080);
  const uint16_t notes[] = {428, 214, 320, 160, 570, 285, 381, 190};
  const uint8_t fx[][2] = {{4, 0x46}, {0, 0x37}, {1, 2}, {0xA, 0x01}, {7, 0x34}, {2, 1}};
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int v = 0; v < 4; ++v) {
        uint16_t period = notes[(r + 3 * v + p) % 8];
        int s = 1 + (r + v) % 4;
        const uint8_t* e = fx[(r + v) % 6];
        b.push_back(static_cast<uint8_t>((s & 0xF0) | period >> 8));
        b.push_back(static_cast<uint8_t>(period & 0xFF));
        b.push_back(static_cast<uint8_t>((s & 0x0F) << 4 | e[0]));
        b.push_back(e[1]);
      }
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 8000; ++k) b.push_back(static_cast<uint8_t>((k * (7 + i)) & 0xFF));
  return b;
}

// A machine with the program's sound path, device 0 at rate level 7 selected (43478 Hz), and
// the player playing the busy module over and over.
struct Rig {
  explicit Rig(player::MixerForm form = player::MixerForm::kFastest) {
    dir = std::filesystem::temp_directory_path() / ("quavel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto bytes = BusyModule();
    std::ofstream(dir / "busy.mod", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    platform::MachineConfig config;
    config.data_dir = dir;
    config.scan_out = false;
    m = std::make_unique<platform::Machine>(config);
    sound = std::make_unique<host::SoundProgram>(*m, m->dos().LoadProgram(), form);
    sound->Select(0, 7);
    player = &sound->player;
    module = *player->LoadModule(sound->program.String("busy.mod"), true);
    player->StartSong(module);
  }
  ~Rig() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The song has no end; keep it from falling silent after its last position.
  void KeepPlaying() {
    if (!player->sequencer().song_running) player->StartSong(module);
  }
  std::filesystem::path dir;
  std::unique_ptr<platform::Machine> m;
  std::unique_ptr<host::SoundProgram> sound;
  player::Player* player = nullptr;
  uint16_t module = 0;
};

constexpr uint32_t kBlock = 4096;

void PerSampleCounters(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One sample at a time, as the sample handler mixes: `mix` gives a number to keep, and the
// tick count runs down to PlayerTick as in the handler.
template <typename Mix>
void MixSingle(benchmark::State& state, Mix mix) {
  Rig rig;
  auto& p = *rig.player;
  uint32_t sink = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kBlock; ++i) {
      sink += mix(p);
      p.tick_countdown = static_cast<uint16_t>(p.tick_countdown.get() - 1);
      if (p.tick_countdown.get() == 0) p.PlayerTick();
    }
    rig.KeepPlaying();
  }
  benchmark::DoNotOptimize(sink);
  PerSampleCounters(state);
}

void BM_MixMonoSingle(benchmark::State& state) {
  MixSingle(state, [](player::Player& p) -> uint32_t { return p.MixMono(); });
}

void BM_MixStereoSingle(benchmark::State& state) {
  MixSingle(state, [](player::Player& p) -> uint32_t {
    auto s = p.MixStereo();
    return s.a + s.b;
  });
}

// A block of kBlock samples at a time into `out`; range(0): 1 with the vector unit where the
// CPU has one, 0 one sample at a time.
template <typename Sample, typename Mix>
void MixBlocks(benchmark::State& state, Mix mix) {
  Rig rig(state.range(0) != 0 ? player::MixerForm::kFastest : player::MixerForm::kPlain);
  std::vector<Sample> out(kBlock);
  for (auto _ : state) {
    mix(*rig.player, out.data());
    benchmark::DoNotOptimize(out.data());
    rig.KeepPlaying();
  }
  PerSampleCounters(state);
}

void BM_MixBlockMono(benchmark::State& state) {
  MixBlocks<uint16_t>(state, [](player::Player& p, uint16_t* out) { p.MixBlockMono(out, kBlock); });
}

void BM_MixBlockStereo(benchmark::State& state) {
  MixBlocks<player::StereoSums>(
      state, [](player::Player& p, player::StereoSums* out) { p.MixBlockStereo(out, kBlock); });
}

// The sequencer alone: kBlock ticks at a time with no sample between them, so the rows and
// the effects' dispatch are all that is timed (the mixer benchmarks see a tick every few
// hundred samples).
void BM_PlayerTicks(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.player->PlayerTicks(kBlock);
    rig.KeepPlaying();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  state.counters["ns_per_tick"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MixMonoSingle);
BENCHMARK(BM_MixStereoSingle);
BENCHMARK(BM_MixBlockMono)->Arg(1)->Arg(0);
BENCHMARK(BM_MixBlockStereo)->Arg(1)->Arg(0);
BENCHMARK(BM_PlayerTicks);

}  // namespace

BENCHMARK_MAIN();
