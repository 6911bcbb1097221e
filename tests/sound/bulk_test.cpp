// The bulk path against the one-interrupt-at-a-time path: on every device the frames the
// output step delivers and the device's PCM stream (samples and their times) are the same
// bytes, over ticks, rows, tempo changes and the card's block ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "sound_rig.h"

namespace quavel::testing {
namespace {

// Every frame stored for the card, as stored, with the time of its store.
struct StoreRecorder {
  void Attach(platform::SoundCard& card) {
    card.SetStoreTap(
        [this](const uint8_t* frames, uint32_t bytes, size_t n, const platform::BatchTimes& t) {
          data.insert(data.end(), frames, frames + bytes * n);
          for (size_t i = 0; i < n; ++i) times.push_back(t.At(i));
        });
  }
  std::vector<uint8_t> data;
  std::vector<platform::Time> times;
};

struct Render {
  std::vector<uint8_t> frames, stream;
  std::vector<platform::Time> frame_times, stream_times;
  uint64_t bulk = 0;
  uint8_t order = 0;
};

Render Play(uint16_t device, bool bulk, const std::string& mod_file) {
  SoundRig rig;
  StoreRecorder rec;
  rec.Attach(rig.card());
  rig.m().SetTimerBatches(bulk);
  uint16_t mod;
  if (!mod_file.empty()) {
    std::vector<uint8_t> bytes;
    {
      FILE* f = std::fopen(mod_file.c_str(), "rb");
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
    }
    mod = rig.LoadBytes(bytes);
  } else {
    mod = rig.LoadTones(4);
  }
  rig.Select(device, 7);
  rig.out().StartPlayback(mod);
  Render r;
  auto take = [&] {
    auto chunks = sound::IsCardDevice(device) ? rig.card().TakeOutput()
                  : device == sound::kDacStereo
                      ? rig.lpt().TakeStereo()
                      : rig.lpt().TakeOutput(device == sound::kDacLpt2 ? 0x278 : 0x378);
    for (const auto& c : chunks) {
      r.stream.insert(r.stream.end(), c.data.begin(), c.data.end());
      auto t = c.times();
      r.stream_times.insert(r.stream_times.end(), t.begin(), t.end());
    }
  };
  // Uneven steps, as a frame loop waiting for retraces would make them.
  for (int i = 0; i < 300; ++i) {
    rig.Run(0.0137 + (i % 7) * 0.001);
    take();
  }
  rig.out().StopPlayback();
  take();
  r.frames = rec.data;
  r.frame_times = rec.times;
  r.bulk = rig.m().batched_interrupts();
  r.order = rig.player().sequencer().current_order;
  return r;
}

std::string RealModule() {
  for (const char* f : {"/usr/share/games/freedroid/sound/The_Last_V8.mod",
                        "/usr/share/games/circuslinux/data/music/hiscore.mod"})
    if (std::filesystem::exists(f)) return f;
  return "";
}

TEST(Bulk, SameFramesAndStreamAsSingleInterrupts) {
  std::string mod = RealModule();
  for (uint16_t d = 0; d < sound::kDeviceCount; ++d) {
    SCOPED_TRACE(d);
    Render single = Play(d, false, mod);
    Render bulk = Play(d, true, mod);
    EXPECT_EQ(single.bulk, 0u);
    EXPECT_GT(bulk.bulk, 100000u) << "the bulk path ran";
    ASSERT_GT(single.stream.size(), 100000u);
    EXPECT_EQ(single.order, bulk.order);
    EXPECT_TRUE(single.frames == bulk.frames);
    EXPECT_TRUE(single.frame_times == bulk.frame_times);
    EXPECT_EQ(single.stream.size(), bulk.stream.size());
    EXPECT_TRUE(single.stream == bulk.stream);
    EXPECT_TRUE(single.stream_times == bulk.stream_times);
    int loud = 0;
    for (uint8_t b : bulk.stream) loud += b != 0x80 && b != 0;
    EXPECT_GT(loud, 10000) << "not silence";
  }
}

}  // namespace
}  // namespace quavel::testing
