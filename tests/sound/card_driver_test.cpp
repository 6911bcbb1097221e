// The Sound Blaster driver: detection with its reset pulses, the frame buffer's placement
// against the 64 KB DMA page, the DMA programming per device, the card's interrupt handlers
// and the bounded waits for a card that stops answering.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pic.h"
#include "platform/pit.h"
#include "sound_rig.h"

namespace quavel::testing {
namespace {

TEST(CardDriver, DetectionAt240ResetsTheLowerBasesFirst) {
  SoundRig rig({platform::CardModel::kSbPro, 0x240});
  rig.m().trace().Enable();
  uint16_t base = 0;
  ASSERT_TRUE(rig.out().card().Detect(&base));
  EXPECT_EQ(base, 0x240);
  std::vector<std::string> resets, reads;
  for (const auto& l : TraceLines(rig.m(), "out "))
    if (l.find(" 01") != std::string::npos) resets.push_back(l);
  EXPECT_EQ(resets,
            (std::vector<std::string>{"out 216 01", "out 226 01", "out 236 01", "out 246 01"}));
  EXPECT_EQ(TraceLines(rig.m(), "in 21a").size(), 550u) << "550 reads of an empty base";
  EXPECT_EQ(TraceLines(rig.m(), "in 246").size(), 4u) << "the wait: four reads of the reset port";
  EXPECT_EQ(TraceLines(rig.m(), "in 24a"), (std::vector<std::string>{"in 24a aa"}));
  EXPECT_TRUE(rig.m().InterruptsEnabled());
  // Selection stores the port; the Pro mixer's writes then go to 0x244 and 0x245.
  uint16_t mod = rig.LoadTones();
  EXPECT_TRUE(rig.Select(sound::kSbProStereo, 7));
  EXPECT_EQ(rig.out().card().base_port(), 0x240);
  rig.m().trace().Clear();
  rig.out().StartPlayback(mod);
  auto mixer = TraceLines(rig.m(), "out 24");
  ASSERT_GE(mixer.size(), 3u);
  EXPECT_EQ(mixer[1], "out 244 0e");
  EXPECT_EQ(mixer[2], "out 245 22");
  EXPECT_EQ(rig.card().mixer(0x0E), 0x22);
  rig.Run(0.1);
  EXPECT_GT(rig.card().conversions(), 0u);
  rig.out().StopPlayback();
}

TEST(CardDriver, NoCardTriesAllEightBases) {
  SoundRig rig({platform::CardModel::kNone});
  rig.m().trace().Enable();
  uint16_t base = 0;
  EXPECT_FALSE(rig.out().card().Detect(&base));
  EXPECT_EQ(base, sound::SoundBlaster::kNoCardPort);
  int bases = 0;
  for (const auto& l : TraceLines(rig.m(), "out "))
    if (l.find("6 01") != std::string::npos) ++bases;
  EXPECT_EQ(bases, 8);
  EXPECT_EQ(TraceLines(rig.m(), "in ").size(), 8u * (4 + 550));
}

TEST(CardDriver, DmaProgrammingPerDevice) {
  struct Case {
    uint16_t device;
    int channel;
    uint16_t count;  // transfers - 1
    uint8_t tc;
  } cases[] = {
      {sound::kSbProMono, 1, 0, 0xE9},
      {sound::kSbProStereo, 1, 1, 0xF0},  // twice 31250 Hz
      {sound::kSbLowSpeed, 1, 0, 0xD5},
      {sound::kSb16Stereo, 5, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    rig.Select(c.device, 7);
    rig.out().StartPlayback(mod);
    const auto& ch = rig.m().dma().channel(c.channel);
    EXPECT_EQ(ch.mode, 0x59);
    EXPECT_FALSE(ch.masked);
    EXPECT_EQ(ch.base_count, c.count);
    uint32_t phys = platform::Memory::Phys(rig.program().ds(), rig.out().card().frame_offset());
    if (c.channel == 5) {
      EXPECT_EQ(ch.page & 1, 0) << "bit 0 of the page is always clear";
      EXPECT_EQ((static_cast<uint32_t>(ch.page) << 16) | (ch.base_address << 1u), phys);
      EXPECT_EQ(rig.card().rate16(), 44100);
    } else {
      EXPECT_EQ((static_cast<uint32_t>(ch.page) << 16) | ch.base_address, phys);
      EXPECT_EQ(rig.card().time_constant(), c.tc);
    }
    rig.out().StopPlayback();
  }
}

// A pad that puts block A's 16-bit DMA address at `address`.
uint32_t PadFor(uint16_t address) {
  SoundRig probe({platform::CardModel::kSb16, 0x220, 0, true});
  uint32_t a =
      platform::Memory::Phys(probe.program().ds(), probe.out().card().area_offset()) & 0xFFFF;
  return (address - a) & 0xFFFF;
}

TEST(CardDriver, FrameBufferMovesToBlockA2AtThePageBoundary) {
  // The test is on the 16-bit addresses of blocks A and B (3008 bytes above A), each plus
  // 3001: B from 62535 (A from 59527) moves the frame, until B's address wraps past 0 (A at
  // 62528); then A itself from 62535.
  struct Case {
    uint16_t a;
    bool moved;
  } cases[] = {{1000, false},  {59526, false}, {59528, true}, {62526, true},
               {62528, false}, {62534, false}, {62536, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    SoundRig rig({platform::CardModel::kSb16, 0x220, PadFor(c.a), true});
    uint32_t a = platform::Memory::Phys(rig.program().ds(), rig.out().card().area_offset());
    ASSERT_EQ(a & 0xFFFF, c.a);
    uint16_t mod = rig.LoadTones();
    rig.Select(sound::kSbProMono, 7);
    rig.out().StartPlayback(mod);
    uint16_t want = static_cast<uint16_t>(rig.out().card().area_offset() + (c.moved ? 6008 : 0));
    EXPECT_EQ(rig.out().card().frame_offset(), want);
    uint32_t p = platform::Memory::Phys(rig.program().ds(), want);
    EXPECT_EQ(rig.out().card().dma_address(), p & 0xFFFF);
    EXPECT_EQ(rig.out().card().dma_page(), p >> 16);
    // The output step stores where the channel reads: the card plays the song.
    rig.Run(1.0);
    auto bytes = Bytes(rig.card().TakeOutput());
    int loud = 0;
    for (uint8_t b : bytes) loud += b != 0x80;
    EXPECT_GT(loud, 1000);
    rig.out().StopPlayback();
  }
  // The 16-bit device keeps block A.
  SoundRig rig({platform::CardModel::kSb16, 0x220, PadFor(62000), true});
  uint16_t mod = rig.LoadTones();
  rig.Select(sound::kSb16Stereo, 7);
  rig.out().StartPlayback(mod);
  EXPECT_EQ(rig.out().card().frame_offset(), rig.out().card().area_offset());
  rig.out().StopPlayback();
}

TEST(CardDriver, IrqHandlersRestartEachBlock) {
  for (uint16_t d : {sound::kSbProMono, sound::kSbLowSpeed, sound::kSb16Stereo}) {
    SCOPED_TRACE(d);
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    rig.Select(d, 7);
    rig.out().StartPlayback(mod);
    rig.Run(8.0);
    // Blocks of 65536 transfers: about 1.5 s (43478 Hz), 2.8 s (23255 Hz), 0.74 s (16-bit).
    EXPECT_GE(rig.card().blocks_ended(), d == sound::kSb16Stereo ? 10u : 2u);
    EXPECT_TRUE(rig.card().converting()) << "restarted after every block";
    EXPECT_EQ(rig.m().mem().Read8(0xB800, 0), 0x20) << "no missed restart";
    rig.out().StopPlayback();
  }
}

TEST(CardDriver, MissedRestartsCountOnTheTextScreenAndNothingHangs) {
  SoundRig rig;
  uint16_t mod = rig.LoadTones();
  rig.Select(sound::kSbProMono, 7);
  rig.out().StartPlayback(mod);
  rig.card().SetWedged(true);  // the DSP stops taking bytes
  uint8_t before = rig.m().mem().Read8(0xB800, 0);
  rig.Run(2.0);  // one block end at 1.5 s
  EXPECT_EQ(rig.m().mem().Read8(0xB800, 0), static_cast<uint8_t>(before + 1));
  EXPECT_EQ(rig.m().mem().Read8(0xB800, 1), 1);
  EXPECT_FALSE(rig.card().converting()) << "the card stays silent";
  rig.card().TakeOutput();
  rig.Run(1.0);
  EXPECT_TRUE(rig.card().TakeOutput().empty());
  EXPECT_TRUE(rig.player().IsSongRunning()) << "the player goes on";
  // Stop's DSP bytes all time out; it still gives the machine back.
  EXPECT_TRUE(rig.out().StopPlayback());
  EXPECT_EQ(rig.m().pit().divisor(), 65536u);
  EXPECT_EQ(rig.m().pic().master_mask(), 0x80);
  // The 16-bit handler's wait is bounded too.
  SoundRig rig16;
  mod = rig16.LoadTones();
  rig16.Select(sound::kSb16Stereo, 7);
  rig16.out().StartPlayback(mod);
  rig16.card().SetWedged(true);
  rig16.Run(2.0);
  EXPECT_TRUE(rig16.card().converting()) << "auto-initialise keeps it going";
  EXPECT_TRUE(rig16.out().StopPlayback());
}

// The bytes the card reads by DMA are the frames the output step stores: on each card device,
// with the frame in block A and moved to block A2 at a page boundary, every frame of the
// card's stream is the frame stored last at or before the moment it was converted, byte for
// byte (both sides of a stereo frame, both bytes of a 16-bit sample), and the songs' tones are
// in it.
TEST(CardDriver, TheCardPlaysTheFramesStoredInItsFrameArea) {
  struct Case {
    uint16_t device;
    uint16_t block_a;  // block A's 16-bit DMA address
  } cases[] = {{sound::kSbProMono, 1000},   {sound::kSbProMono, 59528},
               {sound::kSbProStereo, 1000}, {sound::kSbProStereo, 62536},
               {sound::kSbLowSpeed, 1000},  {sound::kSbLowSpeed, 59528},
               {sound::kSb16Stereo, 1000},  {sound::kSb16Stereo, 62000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << sound::kDeviceNames[c.device] << ", block A at " << c.block_a);
    SoundRig rig({platform::CardModel::kSb16, 0x220, PadFor(c.block_a), true});
    struct Stored {
      platform::Time at;
      std::vector<uint8_t> bytes;
    };
    std::vector<Stored> stores;
    rig.card().SetStoreTap(
        [&](const uint8_t* frames, uint32_t bytes, size_t n, const platform::BatchTimes& t) {
          for (size_t i = 0; i < n; ++i)
            stores.push_back({t.At(i), {frames + i * bytes, frames + (i + 1) * bytes}});
        });
    uint16_t mod = rig.LoadTones();
    rig.Select(c.device, 7);
    rig.out().StartPlayback(mod);
    std::vector<platform::PcmChunk> chunks;
    for (int i = 0; i < 20; ++i) {
      rig.Run(0.0113);
      for (auto& ch : rig.card().TakeOutput()) chunks.push_back(std::move(ch));
    }
    rig.out().StopPlayback();
    ASSERT_GT(stores.size(), 1000u);
    const size_t frame_bytes = static_cast<size_t>(sound::FrameBytes(c.device));
    // The last store at or before t (nullptr: none yet).
    auto stored_at = [&stores](platform::Time t) -> const Stored* {
      auto after = std::upper_bound(stores.begin(), stores.end(), t,
                                    [](platform::Time x, const Stored& s) { return x < s.at; });
      return after == stores.begin() ? nullptr : &*(after - 1);
    };
    size_t compared = 0, loud = 0;
    for (const auto& ch : chunks) {
      ASSERT_EQ(ch.format.FrameBytes(), frame_bytes);
      for (size_t k = 0; k + 1 < ch.frames(); ++k) {
        const platform::Time t = ch.time(k);
        for (size_t b = 0; b < frame_bytes; ++b) {
          // The Pro reads a stereo frame as two transfers, the right one a conversion (half
          // the frame's time) after the left; the 16-bit card reads a frame at once.
          const platform::Time read_at =
              c.device == sound::kSbProStereo && b == 1 ? t + (ch.time(k + 1) - t) / 2 : t;
          const Stored* s = stored_at(read_at);
          if (!s) continue;  // before the first store
          ASSERT_EQ(ch.data[k * frame_bytes + b], s->bytes[b])
              << "byte " << b << " of frame " << compared << " of the stream";
        }
        ++compared;
        loud += ch.data[k * frame_bytes + frame_bytes - 1] != 0x80 &&
                ch.data[k * frame_bytes + frame_bytes - 1] != 0;
      }
    }
    EXPECT_GT(compared, 4000u);
    EXPECT_GT(loud, compared / 4) << "the tones, not silence";
  }
}

}  // namespace
}  // namespace quavel::testing
