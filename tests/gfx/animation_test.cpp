// The frame animation: chunks into the extended-memory store at their offsets, frames out
// through the TransferBuffer, the delta codes, the wrap to frame 1, and files it refuses.
#include <gtest/gtest.h>

#include "gfx/gfx_fixture.h"
#include "platform/xms.h"

namespace quavel::gfx::testing {
namespace {

// Builds a file with a 1024-byte header: the frame count at 10, low byte first, 16-bit chunk sizes
// from 16, and the palette from 256 to 1023. The chunks follow back to back from 1024. The size
// list has room for 120 entries before the palette, and with fewer the zero fill supplies its
// ending 0. The frame count is written as given, so a test can make it disagree with the chunks;
// pad_to only lengthens the file.
Bytes AnimationFile(uint16_t frames, const std::vector<Bytes>& chunks, size_t pad_to = 0) {
  Bytes f(1024, 0);
  f[10] = static_cast<uint8_t>(frames & 0xFF);
  f[11] = static_cast<uint8_t>(frames >> 8);
  for (size_t k = 0; k < chunks.size(); ++k) {
    f[16 + k * 2] = static_cast<uint8_t>(chunks[k].size() & 0xFF);
    f[17 + k * 2] = static_cast<uint8_t>(chunks[k].size() >> 8);
  }
  for (int i = 0; i < 768; ++i) f[256 + i] = static_cast<uint8_t>(i % 64);
  for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
  if (f.size() < pad_to) f.resize(pad_to, 0);
  return f;
}

// The values run from 1 to 200 and never reach 0, so a picture byte can't be mistaken for a
// cleared one.
Bytes FirstPicture() {
  Bytes p(64000);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i % 200 + 1);
  return p;
}

struct Move {
  uint32_t length, src_offset, dst_offset;
  uint16_t src_handle, dst_handle;
};
// Reads back the last extended-memory move from its record in the data segment: length at 0,
// source handle at 4, source offset at 6, destination handle at 10, destination offset at 12. The
// record is reused, so call this straight after the move to be checked.
Move LastMove(GfxFixture& x) {
  auto& mem = x.mem();
  uint16_t r = x.xms.move_record(), ds = x.p.ds();
  return {mem.Read32(ds, r), mem.Read32(ds, static_cast<uint16_t>(r + 6)),
          mem.Read32(ds, static_cast<uint16_t>(r + 12)),
          mem.Read16(ds, static_cast<uint16_t>(r + 4)),
          mem.Read16(ds, static_cast<uint16_t>(r + 10))};
}

TEST(Animation, ChunksLieBackToBackAndFramesWrapToFrameOne) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  Bytes d1 = {3, 0xA1, 0xA2, 0xA3, 0, 0};  // 6 bytes, even
  Bytes d2 = {2, 0xB1, 0xB2, 0, 0};        // 5 bytes, odd
  Bytes d3 = {0, 5, 0, 0};                 // 4 bytes: a skip, then the end
  Bytes file = AnimationFile(4, {FirstPicture(), d1, d2, d3});
  uint16_t name = x.File("quavel.001", file);
  uint16_t a = x.g.LoadAnimation(name);
  uint16_t handle = x.mem().Read16(a, AnimationBlock::StoreHandle::kOffset);
  const auto* store = x.m().xms().Block(handle);
  ASSERT_NE(store, nullptr);
  // The file has 1024 + 64000 + 6 + 5 + 4 = 65039 bytes. That is 63 whole kilobytes and a rest, so
  // the store takes 64.
  EXPECT_EQ(store->size(), (file.size() / 1024 + 1) * 1024);
  EXPECT_EQ(Bytes(store->begin() + 64000, store->begin() + 64006), d1);
  EXPECT_EQ(Bytes(store->begin() + 64006, store->begin() + 64011), d2);
  EXPECT_EQ(Bytes(store->begin() + 64011, store->begin() + 64015), d3)
      << "the odd chunk's extra byte was overwritten by the next chunk";
  Move last_in = LastMove(x);
  // The last chunk's offset is the sum of the sizes before it: 64000 + 6 + 5 = 64011. Chunk 2
  // counts as 5 there, although an even number of bytes is moved for it.
  EXPECT_EQ(last_in.length, 4u);
  EXPECT_EQ(last_in.dst_offset, 64011u);
  EXPECT_EQ(last_in.src_handle, 0);
  // With handle 0 the offset is a real-mode address, segment in the high word and offset in the
  // low one. The transfer buffer starts at offset 0 of its segment.
  EXPECT_EQ(last_in.src_offset, static_cast<uint32_t>(x.xms.transfer_buffer()) << 16);
  // The control block.
  EXPECT_EQ(x.mem().Read16(a, AnimationBlock::NextFrame::kOffset), 0);
  EXPECT_EQ(x.mem().Read16(a, AnimationBlock::FrameCount::kOffset), 4);
  EXPECT_EQ(x.Read(a, AnimationBlock::Palette::kOffset, 4), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(x.mem().Read16(a, AnimationBlock::ChunkSizes::At(2)), 5);
  EXPECT_EQ(x.mem().Read16(a, AnimationBlock::ChunkSizes::At(4)), 0) << "its ending 0";

  // The screen column builds up from call to call, since a delta changes only some bytes. Frame 3
  // skips 5 bytes and ends, so the screen stays as it was. The fifth call goes back to delta 1 and
  // not to the full picture, which is why B1 B2 turns into A1 A2 while the rest stays.
  struct Step {
    uint32_t length, from;
    Bytes screen0;  // screen bytes 0..5 after the frame
  } steps[] = {
      {64000, 0, {1, 2, 3, 4, 5, 6}},
      {6, 64000, {0xA1, 0xA2, 0xA3, 4, 5, 6}},
      {6, 64006, {0xB1, 0xB2, 0xA3, 4, 5, 6}},  // b + 1 bytes
      {4, 64011, {0xB1, 0xB2, 0xA3, 4, 5, 6}},
      {6, 64000, {0xA1, 0xA2, 0xA3, 4, 5, 6}},  // round again: delta 1 from 64000
      {6, 64006, {0xB1, 0xB2, 0xA3, 4, 5, 6}},
  };
  for (size_t s = 0; s < std::size(steps); ++s) {
    // Taken before each call, so the check below counts the retraces of that one frame.
    uint64_t retraces = x.m().retrace_count();
    x.g.NextFrame(a);
    Move mv = LastMove(x);
    EXPECT_EQ(mv.length, steps[s].length) << "frame call " << s;
    EXPECT_EQ(mv.src_offset, steps[s].from) << "frame call " << s;
    EXPECT_EQ(mv.src_handle, handle);
    EXPECT_EQ(mv.dst_handle, 0);
    EXPECT_EQ(x.Read(kScreenSegment, 0, 6), steps[s].screen0) << "frame call " << s;
    EXPECT_EQ(x.m().retrace_count() - retraces, s == 0 ? 0u : 1u)
        << "only the delta frames wait for the retrace";
  }
  x.g.FreeAnimation(a);
  EXPECT_EQ(x.m().xms().blocks(), 0u);
}

TEST(Animation, AFileOfWholeKilobytesTakesOneMore) {
  GfxFixture x;
  // The contents alone make 1024 + 64000 + 2 = 65026 bytes; padding brings them to exactly 66 KB.
  // The size rule, size / 1024 + 1, then gives 67 with no remainder to round up.
  Bytes file = AnimationFile(2, {FirstPicture(), {0, 0}}, 66 * 1024);
  ASSERT_EQ(file.size(), 66u * 1024);
  uint16_t a = x.g.LoadAnimation(x.File("quavel.001", file));
  const auto* store = x.m().xms().Block(x.mem().Read16(a, AnimationBlock::StoreHandle::kOffset));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->size(), 67u * 1024);
}

// A nonzero count is followed by that many bytes to write; 0 and a nonzero count skip that many
// screen bytes; 0 0 ends the frame. In the second case 3 bytes go to offsets 0 to 2, 3 and 4 are
// skipped, and 9 lands at 5. In the third, two skips of 255 put the 7 at 510.
TEST(DeltaFrame, Codes) {
  struct Case {
    Bytes codes;
    std::vector<std::pair<uint16_t, uint8_t>> want;  // screen offset, byte
  } cases[] = {
      {{0, 0}, {{0, 0x11}, {1, 0x11}, {5, 0x11}}},
      {{3, 1, 2, 3, 0, 2, 1, 9, 0, 0}, {{0, 1}, {2, 3}, {3, 0x11}, {4, 0x11}, {5, 9}, {6, 0x11}}},
      {{0, 255, 0, 255, 1, 7, 0, 0}, {{509, 0x11}, {510, 7}, {511, 0x11}}},
      {{0, 0, 4, 1, 1, 1, 1}, {{0, 0x11}}},  // the end mark ends the frame
  };
  for (const auto& c : cases) {
    GfxFixture x;
    x.g.SetGraphicsMode();
    // The background is neither 0 nor a byte the codes write, so a skipped position still shows
    // 0x11.
    x.mem().Fill(kScreenSegment, 0, 0x11, 1024);
    uint16_t block = x.Block(c.codes);
    uint64_t retraces = x.m().retrace_count();
    x.g.DecodeDeltaFrame(block);
    EXPECT_EQ(x.m().retrace_count(), retraces + 1);
    for (const auto& [off, v] : c.want) EXPECT_EQ(x.mem().Read8(kScreenSegment, off), v) << off;
  }
  // 255 bytes in one run.
  GfxFixture x;
  x.g.SetGraphicsMode();
  // 255 is the longest run one count byte can give. It fills offsets 0 to 254, and offset 255 must
  // stay 0.
  Bytes codes = {255};
  for (int i = 0; i < 255; ++i) codes.push_back(static_cast<uint8_t>(i));
  codes.push_back(0);
  codes.push_back(0);
  x.g.DecodeDeltaFrame(x.Block(codes));
  EXPECT_EQ(x.mem().Read8(kScreenSegment, 254), 254);
  EXPECT_EQ(x.mem().Read8(kScreenSegment, 255), 0);
}

TEST(Animation, FilesItCannotPlayEndTheProgramNamingTheFile) {
  Bytes no_end = AnimationFile(2, {FirstPicture(), {0, 0}});
  // Fills all 120 size entries, up to the palette at 256, so that no 0 ends the list.
  for (int k = 0; k < 120; ++k) {
    no_end[16 + k * 2] = 2;
    no_end[17 + k * 2] = 0;
  }
  // Entry 0 goes back to 0xFA00 = 64000, a valid first picture, so the missing end is what the
  // loader has to report.
  no_end[16] = 0x00;
  no_end[17] = 0xFA;
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"missing", {}, "file not found"},
      {"short header", Bytes(500, 0), "header"},
      {"more frames than chunks", AnimationFile(3, {FirstPicture(), {0, 0}}), "chunks"},
      {"first chunk not a picture", AnimationFile(2, {Bytes(100, 0), {0, 0}}), "64000"},
      {"chunks past the end",
       [] {
         Bytes b = AnimationFile(2, {FirstPicture(), {0, 0}});
         b[18] = 0x88;  // chunk 1 claims 5000 bytes; the file holds 2
         b[19] = 0x13;
         return b;
       }(),
       "past the end"},
      {"size list without end", no_end, "no end"},
  };
  for (const auto& c : cases) {
    GfxFixture x;
    // An empty file stands for a missing one: the name is put in memory but nothing is written to
    // the data directory.
    uint16_t name = c.file.empty() ? x.Name("quavel.001") : x.File("quavel.001", c.file);
    // Run gives back the exit code, so each case can end its program and the loop still goes on.
    // Each case has its own fixture, so the printed text holds that case's message alone.
    int code = x.Run([&] { x.g.LoadAnimation(name); });
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_NE(x.printed().find("quavel.001"), std::string::npos) << c.what << ": " << x.printed();
    EXPECT_NE(x.printed().find(c.message), std::string::npos) << c.what << ": " << x.printed();
  }
}

}  // namespace
}  // namespace quavel::gfx::testing
