// The sound card: DSP reset and write status, the commands the driver sends, the conversion
// clock over a DMA frame, blocks and IRQ 5, the speaker, the Pro mixer's register 0Eh, and
// the card models.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/sound_card.h"

namespace quavel::platform {
namespace {

constexpr uint32_t kFrame = 0x12340;  // where the tests put the DMA frame

std::vector<uint8_t> Bytes(const std::vector<PcmChunk>& chunks) {
  std::vector<uint8_t> all;
  for (const auto& c : chunks) all.insert(all.end(), c.data.begin(), c.data.end());
  return all;
}

MachineConfig Config(CardModel model, uint16_t base = 0x220) {
  MachineConfig c;
  c.card = model;
  c.card_base = base;
  c.scan_out = false;
  return c;
}

class Card {
 public:
  explicit Card(CardModel model, uint16_t base = 0x220) : m(Config(model, base)), base_(base) {}
  void Dsp(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      int guard = 0;
      while (m.In(base_ + 0xC) & 0x80)
        if (++guard > 100) ADD_FAILURE() << "DSP stays busy";
      m.Out(base_ + 0xC, b);
    }
  }
  void Reset() {
    m.Out(base_ + 6, 1);
    m.Out(base_ + 6, 0);
  }
  // Channel 1 over `bytes` bytes at kFrame, or channel 5 over `bytes` / 2 words.
  void Dma(bool words, int bytes) {
    uint16_t mask = words ? 0xD4 : 0x0A, flip = words ? 0xD8 : 0x0C, mode = words ? 0xD6 : 0x0B;
    uint16_t addr = words ? 0xC4 : 0x02, count = words ? 0xC6 : 0x03, page = words ? 0x8B : 0x83;
    uint16_t a = words ? static_cast<uint16_t>(kFrame >> 1) : static_cast<uint16_t>(kFrame);
    int transfers = words ? bytes / 2 : bytes;
    m.Out(mask, 0x05);
    m.Out(flip, 0);
    m.Out(mode, 0x59);
    m.Out(addr, a & 0xFF);
    m.Out(addr, a >> 8);
    m.Out(page, static_cast<uint8_t>((kFrame >> 16) & (words ? 0xFE : 0xFF)));
    m.Out(count, static_cast<uint8_t>(transfers - 1));
    m.Out(count, 0);
    m.Out(mask, 0x01);
  }
  void Frame(std::initializer_list<uint8_t> bytes) {
    uint32_t i = 0;
    for (uint8_t b : bytes) m.mem().WritePhys(kFrame + i++, b);
  }
  void Run(double seconds) { m.AdvanceTo(m.Now() + static_cast<Time>(seconds * 1e12)); }
  std::vector<PcmChunk> Take() { return m.sound_card().TakeOutput(); }
  size_t Frames() {
    size_t n = 0;
    for (auto& c : Take()) n += c.frames();
    return n;
  }
  bool Irq5() const { return const_cast<Machine&>(m).pic().master_irr() & 0x20; }

  Machine m;

 private:
  uint16_t base_;
};

TEST(SoundCard, ResetAnswersAaAndOnlyAtItsBase) {
  Card c(CardModel::kSb16, 0x240);
  EXPECT_EQ(c.m.In(0x22A), 0xFF) << "nothing at 0x220";
  EXPECT_EQ(c.m.In(0x24E) & 0x80, 0) << "no data before a reset";
  c.m.Out(0x246, 1);
  EXPECT_NE(c.m.In(0x24A), 0xAA) << "not while the reset line is high";
  c.m.Out(0x246, 0);
  EXPECT_EQ(c.m.In(0x24E) & 0x80, 0x80) << "data available";
  EXPECT_EQ(c.m.In(0x24A), 0xAA);
  EXPECT_EQ(c.m.In(0x24E) & 0x80, 0);
}

TEST(SoundCard, WriteStatusReadsBusyWhileACommandIsTaken) {
  Card c(CardModel::kSbPro);
  c.Reset();
  EXPECT_EQ(c.m.In(0x22C) & 0x80, 0);
  c.m.Out(0x22C, 0xD1);
  EXPECT_EQ(c.m.In(0x22C) & 0x80, 0x80);
  int reads = 1;
  while (c.m.In(0x22C) & 0x80) ++reads;
  EXPECT_LT(reads, 10);
  EXPECT_TRUE(c.m.sound_card().speaker_on());
  c.m.sound_card().SetWedged(true);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(c.m.In(0x22C) & 0x80, 0x80);
}

TEST(SoundCard, HighSpeedBlockEndsWithIrq5AndStops) {
  Card c(CardModel::kSbPro);
  c.Reset();
  c.Frame({0x42});
  c.Dma(false, 1);
  c.Dsp({0xD1, 0x40, 0xE9, 0x48, 0x0F, 0x00, 0x91});  // 16 transfers at 43478 Hz
  EXPECT_TRUE(c.m.sound_card().high_speed());
  EXPECT_EQ(c.m.In(0x22C) & 0x80, 0x80) << "the DSP takes no command in high-speed mode";
  c.Run(15 * 23e-6);
  EXPECT_FALSE(c.Irq5());
  c.Run(2 * 23e-6);
  EXPECT_TRUE(c.Irq5());
  EXPECT_FALSE(c.m.sound_card().converting());
  c.Run(0.01);
  auto chunks = c.Take();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].frames(), 16u) << "a single-cycle block stops at its end";
  EXPECT_EQ(chunks[0].format.rate_num, 1000000u);
  EXPECT_EQ(chunks[0].format.rate_den, 23u);
  EXPECT_EQ(chunks[0].data, std::vector<uint8_t>(16, 0x42));
  EXPECT_EQ(chunks[0].time(1) - chunks[0].time(0), 23'000'000) << "23 us apart";
  // Acknowledged at +0xE, restarted by the handler's commands.
  c.m.In(0x22E);
  c.Dsp({0x48, 0x0F, 0x00, 0x91});
  c.Run(0.01);
  EXPECT_EQ(c.Frames(), 16u);
  EXPECT_EQ(c.m.sound_card().blocks_ended(), 2u);
}

TEST(SoundCard, MaskedDmaStallsTheDspAndTheBlockEndsLater) {
  Card c(CardModel::kSb16);
  c.Reset();
  c.Frame({0x42});
  c.Dma(false, 1);
  c.Dsp({0x40, 0x9C, 0x48, 0x0F, 0x00, 0x91});  // 16 transfers at 10 kHz
  c.Run(0.00055);                               // 5 conversions
  c.m.Out(0x0A, 0x05);                          // masked: the DSP's requests wait
  c.Run(0.01);
  EXPECT_FALSE(c.Irq5());
  EXPECT_EQ(c.Frames(), 5u);
  c.m.Out(0x0A, 0x01);
  c.Run(0.0010);
  EXPECT_FALSE(c.Irq5());
  c.Run(0.0002);
  EXPECT_TRUE(c.Irq5()) << "the other 11 transfers, then the block's end";
  EXPECT_EQ(c.Frames(), 11u);
}

TEST(SoundCard, NormalSpeedSingleCycleUsesItsOwnLength) {
  Card c(CardModel::kSb8);
  c.Reset();
  c.Frame({0x10});
  c.Dma(false, 1);
  c.Dsp({0xD1, 0x40, 0xD5, 0x14, 0x09, 0x00});  // 10 bytes at 1e6 / 43 Hz
  c.Run(0.01);
  auto chunks = c.Take();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].frames(), 10u);
  EXPECT_EQ(chunks[0].format.rate_den, 43u);
  EXPECT_TRUE(c.Irq5());
}

TEST(SoundCard, SpeakerGatesTheOutputExceptOnThe16BitCard) {
  for (CardModel model : {CardModel::kSb8, CardModel::kSbPro, CardModel::kSb16}) {
    Card c(model);
    c.Reset();
    c.Frame({0x42});
    c.Dma(false, 1);
    c.Dsp({0x40, 0x9C, 0x48, 0x03, 0x00, 0x91});  // speaker left off; 4 bytes at 10 kHz
    c.Run(0.01);
    uint8_t want = model == CardModel::kSb16 ? 0x42 : 0x80;
    EXPECT_EQ(Bytes(c.Take()), std::vector<uint8_t>(4, want)) << static_cast<int>(model);
  }
}

TEST(SoundCard, ProStereoInterleavesLeftThenRightAtHalfTheRate) {
  for (CardModel model : {CardModel::kSbPro, CardModel::kSb16, CardModel::kSb8}) {
    Card c(model);
    c.Reset();
    c.Frame({0x11, 0x22});
    c.Dma(false, 2);
    c.m.Out(0x224, 0x0E);
    c.m.Out(0x225, 0x22);
    c.Dsp({0xD1, 0x40, 0xF0, 0x48, 0x07, 0x00, 0x91});  // 8 transfers at 62500 Hz
    c.Run(0.01);
    auto chunks = c.Take();
    ASSERT_EQ(chunks.size(), 1u);
    // The same bytes either way: as left-right frames, or as mono on the card without a mixer.
    EXPECT_EQ(chunks[0].data,
              (std::vector<uint8_t>{0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x11, 0x22}));
    if (model == CardModel::kSb8) {
      // No mixer: register 0Eh does not exist and the card plays the bytes as mono.
      EXPECT_EQ(c.m.In(0x225), 0xFF);
      EXPECT_EQ(chunks[0].format.channels, 1);
    } else {
      EXPECT_EQ(c.m.In(0x225), 0x22);
      EXPECT_EQ(chunks[0].format.channels, 2);
      EXPECT_EQ(chunks[0].format.rate_den, 32u) << "62500 / 2 frames per second";
    }
  }
}

TEST(SoundCard, SixteenBitStereoAutoInitialisesAndAcknowledgesAtF) {
  Card c(CardModel::kSb16);
  c.Reset();
  c.Frame({0x00, 0x80, 0xFF, 0x7F});  // left -32768, right 32767
  c.Dma(true, 4);
  c.Dsp({0x42, 0xAC, 0x44, 0xB6, 0x30, 0x07, 0x00});  // blocks of 8 words = 4 frames
  EXPECT_EQ(c.m.sound_card().rate16(), 44100);
  c.Run(4.5 / 44100);
  EXPECT_TRUE(c.Irq5());
  c.Run(10.0 / 44100);
  EXPECT_TRUE(c.m.sound_card().converting()) << "auto-initialise goes on";
  auto chunks = c.Take();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].format.bits, 16);
  EXPECT_EQ(chunks[0].format.channels, 2);
  EXPECT_EQ(chunks[0].format.rate_num, 44100u);
  ASSERT_EQ(chunks[0].frames(), 14u);
  for (size_t i = 0; i < 14; ++i)
    EXPECT_EQ(
        std::vector<uint8_t>(chunks[0].data.begin() + 4 * i, chunks[0].data.begin() + 4 * i + 4),
        (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
  EXPECT_GE(c.m.sound_card().blocks_ended(), 3u);
  // Exit auto-initialise and pause: it stops; 0x42 then sets 22050 Hz.
  c.Dsp({0xD9, 0xD5, 0x42, 0x56, 0x22});
  EXPECT_FALSE(c.m.sound_card().converting());
  EXPECT_EQ(c.m.sound_card().rate16(), 22050);
  c.Run(0.01);
  EXPECT_EQ(c.Frames(), 0u);
}

TEST(SoundCard, ProKnowsNoSixteenBitCommands) {
  Card c(CardModel::kSbPro);
  c.Reset();
  c.Dma(true, 4);
  c.Dsp({0x42, 0xAC, 0x44, 0xB6, 0x30, 0xFF, 0xFF});
  c.Run(0.05);
  EXPECT_FALSE(c.m.sound_card().converting());
  EXPECT_EQ(c.Frames(), 0u);
}

TEST(SoundCard, PlaysWhateverFrameWasStoredLast) {
  // The card reads at 10 kHz; stores come at 25 kHz as plain writes to its buffer, so
  // some frames are never read, and with stores at 4 kHz frames are read more than once.
  for (double store_hz : {25000.0, 4000.0}) {
    Card c(CardModel::kSb16);
    c.Reset();
    c.Frame({0});
    c.Dma(false, 1);
    c.Dsp({0x40, 0x9C, 0x48, 0xFF, 0xFF, 0x91});
    Time start = c.m.Now();
    std::vector<Time> store_at;
    for (int i = 1; i <= 40; ++i) {
      Time t = start + static_cast<Time>(i * 1e12 / store_hz) + 7;
      c.m.AdvanceTo(t);
      uint8_t v = static_cast<uint8_t>(i);
      c.m.mem().Write8(static_cast<uint16_t>(kFrame >> 4), kFrame & 15, v);
      store_at.push_back(t);
    }
    auto chunks = c.Take();
    ASSERT_EQ(chunks.size(), 1u);
    for (size_t k = 0; k < chunks[0].frames(); ++k) {
      Time t = chunks[0].time(k);
      // The last store at or before the conversion.
      uint8_t want = 0;
      for (size_t i = 0; i < store_at.size(); ++i)
        if (store_at[i] <= t) want = static_cast<uint8_t>(i + 1);
      ASSERT_EQ(chunks[0].data[k], want) << store_hz << " Hz, conversion " << k;
    }
  }
}

TEST(SoundCard, NoCardMeansNoPorts) {
  Machine m(Config(CardModel::kNone));
  m.Out(0x226, 1);
  m.Out(0x226, 0);
  EXPECT_EQ(m.In(0x22A), 0xFF);
  EXPECT_EQ(m.In(0x22C), 0xFF);
}

}  // namespace
}  // namespace quavel::platform
