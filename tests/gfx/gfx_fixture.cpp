/*
 * Sets up the emulated machine for the graphics tests and builds the files and memory blocks they
 * feed to the code. The constructor prepares DOS and extended memory; File and Block then place
 * test data on disk or in memory, and Read copies results back out. The free functions at the end
 * make pictures, fonts and sprite banks as plain byte vectors and don't touch the machine, so
 * their results go through File or Block before use.
 */
#include "gfx/gfx_fixture.h"

#include "platform/dos.h"

namespace quavel::gfx::testing {

// The order matters: shrinking the program gives back the DOS memory that later allocations draw
// on, and the transfer buffer comes after XMS has been detected.
GfxFixture::GfxFixture(platform::MachineConfig cfg) : f(cfg) {
  p.ShrinkMemory();
  xms.DetectXms();
  xms.AllocTransferBuffer();
}

uint16_t GfxFixture::File(const std::string& name, const Bytes& bytes) {
  f.data().Write(name, bytes);
  return p.String(name);
}

uint16_t GfxFixture::Block(const Bytes& bytes, uint16_t paragraphs) {
  // Without a given size the block gets at least one byte more than the data: 16 bytes take 2
  // paragraphs, and an empty vector still takes 1. A caller who passes a size must make it large
  // enough for the data.
  if (paragraphs == 0) paragraphs = static_cast<uint16_t>(bytes.size() / 16 + 1);
  auto seg = files.AllocBlock(paragraphs);
  EXPECT_TRUE(seg.has_value());
  mem().CopyIn(*seg, 0, bytes.data(), bytes.size());
  return *seg;
}

Bytes GfxFixture::Read(uint16_t seg, uint16_t off, size_t n) {
  Bytes out(n);
  // The cast wraps the offset at 64 KB, so a read stays within its segment.
  for (size_t i = 0; i < n; ++i) out[i] = mem().Read8(seg, static_cast<uint16_t>(off + i));
  return out;
}

std::string GfxFixture::printed() {
  return f.m().dos().printed();
}

namespace {
void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// The pad byte after odd data isn't counted in the length. A nonzero high fills the upper half of
// the length, so the header claims more than the data that follows.
void Chunk(Bytes& out, const char* id, const Bytes& data, uint16_t high = 0) {
  out.insert(out.end(), id, id + 4);
  Be32(out, (static_cast<uint32_t>(high) << 16) | static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}
}  // namespace

Bytes Iff(const Bytes& body, const Bytes& cmap, uint16_t w, uint16_t h, uint16_t high) {
  Bytes bmhd = {static_cast<uint8_t>(w >> 8),
                static_cast<uint8_t>(w),
                static_cast<uint8_t>(h >> 8),
                static_cast<uint8_t>(h),
                0,
                0,
                0,
                0,
                8,
                0,
                1,
                0,
                0,
                0,
                1,
                1,
                static_cast<uint8_t>(w >> 8),
                static_cast<uint8_t>(w),
                static_cast<uint8_t>(h >> 8),
                static_cast<uint8_t>(h)};
  Bytes inner = {'P', 'B', 'M', ' '};
  Chunk(inner, "BMHD", bmhd);
  Chunk(inner, "CMAP", cmap);
  Chunk(inner, "BODY", body, high);
  Bytes out = {'F', 'O', 'R', 'M'};
  // The outer length covers the form type and the three chunks with their padding, but not the 8
  // bytes of its own header.
  Be32(out, static_cast<uint32_t>(inner.size()));
  out.insert(out.end(), inner.begin(), inner.end());
  return out;
}

// Packs pixels as literal runs only: a byte n - 1, then n pixels, with at most 128 in a run. 130
// pixels become 127 and 128 pixels, then 1 and 2 pixels.
Bytes Literal(const Bytes& pixels) {
  Bytes out;
  for (size_t i = 0; i < pixels.size(); i += 128) {
    size_t n = std::min<size_t>(128, pixels.size() - i);
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), pixels.begin() + static_cast<long>(i),
               pixels.begin() + static_cast<long>(i + n));
  }
  return out;
}

Bytes CmapFromDac(const Bytes& dac) {
  Bytes out(768);
  // Widens 6-bit colour values to 8 bits by repeating the top two bits at the bottom, so 63
  // becomes 255 and 0 stays 0. Shifting right by 2 gives the old value back.
  for (size_t i = 0; i < 768; ++i) out[i] = static_cast<uint8_t>((dac[i] << 2) | (dac[i] >> 4));
  return out;
}

Bytes Font(uint8_t height, const std::vector<std::pair<uint8_t, Bytes>>& glyphs,
           const std::vector<uint8_t>& widths) {
  // The height is at 7, the widths from 8, 256 offsets from 264 and the bitmaps from 776. The
  // offsets are 16-bit, so the whole font must stay under 64 KB.
  Bytes out(776, 0);
  out[7] = height;
  for (size_t g = 0; g < widths.size() && g < 256; ++g) out[8 + g] = widths[g];
  // Every glyph without a bitmap points at an empty one.
  uint16_t blank = static_cast<uint16_t>(out.size());
  out.resize(out.size() + 256 * height, 0);
  for (int g = 0; g < 256; ++g) {
    out[264 + g * 2] = static_cast<uint8_t>(blank & 0xFF);
    out[265 + g * 2] = static_cast<uint8_t>(blank >> 8);
  }
  for (const auto& [g, bitmap] : glyphs) {
    auto off = static_cast<uint16_t>(out.size());
    // Replaces the blank offset set above, so this loop has to come second.
    out[264 + g * 2] = static_cast<uint8_t>(off & 0xFF);
    out[265 + g * 2] = static_cast<uint8_t>(off >> 8);
    out.insert(out.end(), bitmap.begin(), bitmap.end());
  }
  return out;
}

Bytes SpriteBank(const std::vector<Bytes>& frames) {
  // Offsets count from the start of the bank. With two frames the table ends at 12, so the first
  // frame starts there, and a one-byte first frame puts the second at 13.
  Bytes out(8 + frames.size() * 2, 0);
  for (size_t f = 0; f < frames.size(); ++f) {
    auto off = static_cast<uint16_t>(out.size());
    out[8 + f * 2] = static_cast<uint8_t>(off & 0xFF);
    out[9 + f * 2] = static_cast<uint8_t>(off >> 8);
    out.insert(out.end(), frames[f].begin(), frames[f].end());
  }
  return out;
}

}  // namespace quavel::gfx::testing
