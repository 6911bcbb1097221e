// The IFF picture writer and a strict reader for checks and tests.
#include "art/iff.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace quavel::art {

// Finds the shortest packing by dynamic programming: the best cost of each prefix is built from
// shorter prefixes plus one last packet, literal or repeat, of up to 128 bytes. The chosen packets
// are then traced back from the end and written out in order.
Bytes PackByteRun1(const uint8_t* data, size_t n) {
  if (n == 0 || data == nullptr) return {};
  // best[i]: fewest bytes that encode the first i bytes; how[i]: the last packet's kind and
  // length (positive literal, negative repeat).
  std::unique_ptr<size_t[]> best(new size_t[n + 1]);
  std::unique_ptr<int[]> how(new int[n + 1]);
  for (size_t i = 0; i <= n; ++i) best[i] = std::numeric_limits<size_t>::max(), how[i] = 0;
  best[0] = 0;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t len = 1; len <= 128 && len <= i; ++len) {
      // A literal costs one count byte plus its data. Only a strictly lower cost replaces a
      // choice, so on a tie the one tried first stays: AAB costs 4 bytes either way and becomes a
      // repeat of 2 and a literal of 1.
      size_t c = best[i - len] + 1 + len;
      if (c < best[i]) {
        best[i] = c;
        how[i] = static_cast<int>(len);
      }
    }
    // Repeat packets: the run of equal bytes ending at i.
    for (size_t len = 2; len <= 128 && len <= i; ++len) {
      // A longer run would include this unequal byte too, so the search can stop here.
      if (data[i - len] != data[i - 1]) break;
      size_t c = best[i - len] + 2;
      if (c < best[i]) {
        best[i] = c;
        how[i] = -static_cast<int>(len);
      }
    }
  }
  std::vector<int> packets;
  // Each step back removes the packet that ends at i, so the list comes out last packet first and
  // is read in reverse below.
  for (size_t i = n; i > 0;) {
    packets.push_back(how[i]);
    i -= static_cast<size_t>(std::abs(how[i]));
  }
  Bytes out;
  out.reserve(best[n]);
  size_t pos = 0;
  for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
    int p = *it;
    if (p > 0) {
      out.push_back(static_cast<uint8_t>(p - 1));
      for (int j = 0; j < p; ++j) out.push_back(data[pos + static_cast<size_t>(j)]);
      pos += static_cast<size_t>(p);
    } else {
      // A repeat of 3 has p = -3 and is stored as 254, which reads back as -2, and 1 - (-2) = 3
      // copies.
      out.push_back(static_cast<uint8_t>(1 + p + 256));  // 1 - len as a signed byte
      out.push_back(data[pos]);
      pos += static_cast<size_t>(-p);
    }
  }
  return out;
}

// The limit is tested between packets, so the result can pass it by up to 127 bytes. Packed data
// that ends inside a packet gives what was decoded up to there.
Bytes UnpackByteRun1(const Bytes& packed, size_t limit) {
  Bytes out;
  size_t i = 0;
  while (i < packed.size() && out.size() < limit) {
    int8_t k = static_cast<int8_t>(packed[i++]);
    if (k >= 0) {
      for (int j = 0; j <= k && i < packed.size(); ++j) out.push_back(packed[i++]);
    } else if (k != -128) {
      if (i >= packed.size()) break;
      uint8_t v = packed[i++];
      out.insert(out.end(), static_cast<size_t>(1 - k), v);
    }
  }
  return out;
}

namespace {

void PutId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// The length field holds the data size without the pad byte, so a reader has to add the padding
// itself to reach the next chunk.
void PutChunk(Bytes& b, const char* id, const Bytes& data) {
  PutId(b, id);
  PutBe32(b, static_cast<uint32_t>(data.size()));
  for (uint8_t v : data) b.push_back(v);
  if (data.size() % 2) b.push_back(0);  // chunks start on even offsets
}

// The BMHD chunk at `data`: 20 bytes saying 320x200, 8 planes, ByteRun1; "" when it does.
std::string CheckBmhd(const Bytes& f, const IffChunk& c, size_t data) {
  // The length is tested first, so that the fixed offsets read below lie inside the chunk; WalkIff
  // has already made sure that the chunk lies inside the file.
  if (c.length != 20) return "BMHD is not 20 bytes";
  if (GetBe16(f, data) != kWidth || GetBe16(f, data + 2) != kHeight)
    return "BMHD does not say 320x200";
  if (f[data + 8] != 8) return "BMHD does not say 8 planes";
  if (f[data + 10] != 1) return "BMHD does not say ByteRun1";
  return "";
}

// The BODY's ByteRun1 packets, row by row: every row's packets end exactly at the row's end,
// and the last row at the chunk's end; "" when they do.
std::string CheckBodyRows(const Bytes& packed) {
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y) {
    int x = 0;
    while (x < kWidth) {
      if (i >= packed.size()) return "BODY ends in row " + std::to_string(y);
      int8_t k = static_cast<int8_t>(packed[i++]);
      if (k >= 0) {
        x += k + 1;
        // This may step past the end of the data when a literal is cut short. Nothing is read
        // there: either the next row reports that the BODY ends, or the comparison after the last
        // row fails.
        i += static_cast<size_t>(k) + 1;
      } else if (k != -128) {
        x += 1 - k;
        i += 1;
      }
    }
    // A literal of 8 starting at x = 316 brings x to 324, which is reported here.
    if (x != kWidth) return "BODY packet crosses the end of row " + std::to_string(y);
  }
  if (i != packed.size()) return "BODY has bytes after the last row";
  return "";
}

}  // namespace

// Builds the chunks in memory first, because the FORM header needs their total size. The pixels
// are read through a pointer, so the caller must pass at least kWidth * kHeight of them.
Bytes WriteIffPicture(const std::vector<uint8_t>& pixels, const Palette& palette,
                      const std::vector<CycleRange>& ranges) {
  Bytes bmhd;
  PutBe16(bmhd, kWidth);
  PutBe16(bmhd, kHeight);
  PutBe16(bmhd, 0);  // x, y origin
  PutBe16(bmhd, 0);
  bmhd.push_back(8);  // planes
  bmhd.push_back(0);  // no mask
  bmhd.push_back(1);  // ByteRun1
  bmhd.push_back(0);  // pad
  PutBe16(bmhd, 0);   // transparent colour
  bmhd.push_back(5);  // 320x200 on a 4:3 screen: pixels 5 wide by 6 high
  bmhd.push_back(6);
  PutBe16(bmhd, kWidth);
  PutBe16(bmhd, kHeight);

  Bytes cmap;
  for (uint8_t v : palette) cmap.push_back(CmapByte(v));

  // Rows are packed one by one, as PBM readers expect; the show's decoder does not care.
  Bytes body;
  for (int y = 0; y < kHeight; ++y) {
    Bytes row = PackByteRun1(pixels.data() + y * kWidth, kWidth);
    body.insert(body.end(), row.begin(), row.end());
  }

  Bytes form;
  PutId(form, "PBM ");
  PutChunk(form, "BMHD", bmhd);
  PutChunk(form, "CMAP", cmap);
  for (const CycleRange& r : ranges) {
    Bytes crng;
    PutBe16(crng, 0);
    PutBe16(crng, r.rate);
    PutBe16(crng, 1);  // active, colours move towards the higher entry as the show turns them
    crng.push_back(r.low);
    crng.push_back(r.high);
    PutChunk(form, "CRNG", crng);
  }
  PutChunk(form, "BODY", body);

  Bytes file;
  PutId(file, "FORM");
  // The size counts the form type and the chunks but not the 8 bytes of FORM and the length
  // itself, which is what WalkIff compares.
  PutBe32(file, static_cast<uint32_t>(form.size()));
  file.insert(file.end(), form.begin(), form.end());
  return file;
}

// Returns the first broken rule, or an empty string for a good file. A chunk is listed before its
// contents are checked, so after a failure the list can end with the chunk at fault. Chunks with
// other ids, such as CRNG, are listed and skipped.
std::string WalkIff(const Bytes& f, std::vector<IffChunk>* chunks) {
  if (f.size() < 12 || std::memcmp(f.data(), "FORM", 4) != 0) return "does not start with FORM";
  uint32_t form_len = GetBe32(f, 4);
  if (form_len != f.size() - 8)
    return "FORM length " + std::to_string(form_len) + " is not the file size less 8 (" +
           std::to_string(f.size() - 8) + ")";
  if (std::memcmp(f.data() + 8, "PBM ", 4) != 0) return "form type is not PBM";
  bool bmhd = false, cmap = false, body = false;
  size_t pos = 12;
  while (pos < f.size()) {
    if (pos % 2) return "chunk at odd offset " + std::to_string(pos);
    if (pos + 8 > f.size()) return "truncated chunk header at " + std::to_string(pos);
    IffChunk c{
        std::string(f.begin() + static_cast<long>(pos), f.begin() + static_cast<long>(pos) + 4),
        pos, GetBe32(f, pos + 4)};
    size_t data = pos + 8;
    size_t end = data + c.length;
    if (end > f.size()) return "chunk " + c.id + " runs past the end of the FORM";
    if (chunks) chunks->push_back(c);
    if (c.id == "BMHD") {
      if (std::string e = CheckBmhd(f, c, data); !e.empty()) return e;
      if (cmap || body) return "BMHD comes after CMAP or BODY";
      bmhd = true;
    } else if (c.id == "CMAP") {
      if (c.length != 768) return "CMAP is not 256 colours";
      cmap = true;
    } else if (c.id == "BODY") {
      if (!bmhd) return "BODY before BMHD";
      Bytes packed(f.begin() + static_cast<long>(data), f.begin() + static_cast<long>(end));
      if (std::string e = CheckBodyRows(packed); !e.empty()) return e;
      body = true;
    }
    pos = end + (c.length % 2);
    // An odd chunk that ends exactly at the end of the file puts pos one past it, which means that
    // the pad byte is absent.
    if (pos > f.size()) return "chunk " + c.id + " lacks its pad byte";
  }
  if (!bmhd) return "no BMHD";
  if (!cmap) return "no CMAP";
  if (!body) return "no BODY";
  return "";
}

// Looks at every offset, odd ones and chunk data included, and takes the first match. When there
// is none it returns the file size, so the callers' bounds tests fail without a special case.
size_t FindTag(const Bytes& f, const char* id) {
  for (size_t i = 0; i + 4 <= f.size(); ++i)
    if (std::memcmp(f.data() + i, id, 4) == 0) return i;
  return f.size();
}

// Decodes without walking the chunks or checking the header: it searches for the BODY and CMAP
// tags and treats the pixels as one stream, so packets may cross row ends. A part that isn't found
// leaves its has_ flag unset.
DecodedPicture DecodeLikeLoader(const Bytes& f) {
  DecodedPicture d;
  d.pixels.assign(kPixels, 0);
  size_t b = FindTag(f, "BODY");
  if (b + 8 <= f.size()) {
    d.has_body = true;
    // Only the low 16 bits of the big-endian length are used, so a BODY of 70000 bytes is decoded
    // as one of 4464.
    size_t n = GetBe16(f, b + 6);
    size_t i = b + 8, end = std::min(b + 8 + n, f.size());
    size_t o = 0;
    while (i < end) {
      int8_t k = static_cast<int8_t>(f[i++]);
      size_t count = 0;
      if (k >= 0) {
        count = static_cast<size_t>(k) + 1;
        for (size_t j = 0; j < count && i < f.size(); ++j, ++i, ++o)
          if (o < kPixels) d.pixels[o] = f[i];
      } else if (k != -128) {
        count = static_cast<size_t>(1 - k);
        uint8_t v = i < f.size() ? f[i] : 0;
        ++i;
        for (size_t j = 0; j < count; ++j, ++o)
          if (o < kPixels) d.pixels[o] = v;
      }
    }
    d.pixels_out = o;
    d.overflow = o > kPixels;
  }
  size_t c = FindTag(f, "CMAP");
  if (c + 8 + 768 <= f.size()) {
    d.has_cmap = true;
    // Brings 8-bit colour values down to 6 bits: 255 becomes 63.
    for (size_t i = 0; i < 768; ++i) d.palette[i] = static_cast<uint8_t>(f[c + 8 + i] >> 2);
  }
  return d;
}

}  // namespace quavel::art
