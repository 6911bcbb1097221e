// The digest of the devices' sound: the same frames give the same digest however the host cut
// them into chunks, and a changed byte, a swapped channel or a changed format shows.
#include <gtest/gtest.h>

#include <vector>

#include "host_core/pcm_digest.h"

namespace quavel::host {
namespace {

using platform::PcmChunk;
using platform::PcmFormat;

PcmChunk Chunk(PcmFormat f, std::vector<uint8_t> bytes) {
  PcmChunk c;
  c.format = f;
  c.data = std::move(bytes);
  c.spans.push_back({0, platform::FrameClock::At(0)});
  return c;
}

const PcmFormat kStereo8{22050, 1, 2, 8};
const PcmFormat kMono8{22050, 1, 1, 8};

TEST(PcmDigest, SameFramesSameDigestWhateverTheChunks) {
  PcmDigest whole, pieces;
  whole.Add({Chunk(kStereo8, {1, 2, 3, 4, 5, 6, 7, 8})});
  pieces.Add({Chunk(kStereo8, {1, 2}), Chunk(kStereo8, {})});
  pieces.Add({Chunk(kStereo8, {3, 4, 5, 6}), Chunk(kStereo8, {7, 8})});
  EXPECT_EQ(whole.Line(), pieces.Line());
  EXPECT_EQ(whole.frames(), 4u);
  EXPECT_EQ(whole.Line().rfind("pcm frames 4 formats 1 fnv ", 0), 0u) << whole.Line();
}

TEST(PcmDigest, ABytePairOrderOrFormatChangeShows) {
  auto digest = [](std::vector<PcmChunk> chunks) {
    PcmDigest d;
    d.Add(chunks);
    return d.hash();
  };
  uint64_t base = digest({Chunk(kStereo8, {0x80, 0x81, 0x82, 0x83})});
  EXPECT_NE(base, digest({Chunk(kStereo8, {0x80, 0x81, 0x82, 0x84})}));
  EXPECT_NE(base, digest({Chunk(kStereo8, {0x81, 0x80, 0x83, 0x82})})) << "left and right";
  EXPECT_NE(base, digest({Chunk(kMono8, {0x80, 0x81, 0x82, 0x83})})) << "same bytes as mono";
  EXPECT_NE(base, digest({Chunk(PcmFormat{11025, 1, 2, 8}, {0x80, 0x81, 0x82, 0x83})}));
  EXPECT_NE(base, digest({Chunk(kStereo8, {0x80, 0x81}), Chunk(kMono8, {0x82, 0x83})}));
}

}  // namespace
}  // namespace quavel::host
