/*
 * Packs frames into one bank and unpacks them again. The writer makes room for the offset table,
 * then appends the frames, filling in each offset as its frame starts. The reader finds frames
 * through that table alone and ignores the tag, count and size in the first 8 bytes, so the caller
 * has to know how many frames to ask for.
 */
#include "art/sprite_bank.h"

#include <cstring>

namespace quavel::art {

Bytes WriteSpriteBank(const std::vector<SpriteFrame>& frames) {
  Bytes f(8, 0);
  std::memcpy(f.data(), "QVSPR", 5);
  f[5] = static_cast<uint8_t>(frames.size());
  if (!frames.empty()) {
    f[6] = static_cast<uint8_t>(frames[0].width);
    f[7] = static_cast<uint8_t>(frames[0].height);
  }
  size_t table = f.size();
  f.resize(table + 2 * frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const SpriteFrame& fr = frames[i];
    // The file's current size is where this frame begins; it has to fit in 16 bits.
    SetLe16(f, table + 2 * i, static_cast<uint16_t>(f.size()));
    for (int y = 0; y < fr.height; ++y) {
      const uint8_t* row = fr.pixels.data() + static_cast<size_t>(y * fr.width);
      for (int x = 0; x < fr.width;) {
        int n = std::min(252, fr.width - x);
        f.push_back(static_cast<uint8_t>(n));
        f.insert(f.end(), row + x, row + x + n);
        x += n;
      }
      f.push_back(y + 1 < fr.height ? 0xFE : 0xFF);
    }
    // With no rows the loop above wrote no end code. Such a frame reads back as one row of width
    // 0.
    if (fr.height == 0) f.push_back(0xFF);
  }
  return f;
}

std::vector<DecodedSprite> ReadSpriteBank(const Bytes& f, int count, std::string* error) {
  std::vector<DecodedSprite> out;
  error->clear();
  auto fail = [&](int i, const std::string& what) {
    // Only the first failure is kept, so the message for a zero run is not replaced by the one for
    // the missing FFh that follows it.
    if (error->empty()) *error = "frame " + std::to_string(i) + ": " + what;
  };
  for (int i = 0; i < count; ++i) {
    DecodedSprite d;
    size_t at_table = 8 + 2 * static_cast<size_t>(i);
    if (at_table + 2 > f.size()) {
      fail(i, "its offset lies past the end of the file");
      break;
    }
    size_t p = GetLe16(f, at_table);
    std::vector<std::vector<uint8_t>> rows(1);
    d.runs.emplace_back();
    bool ended = false;
    while (p < f.size()) {
      uint8_t k = f[p++];
      if (k == 0xFF) {
        ended = true;
        break;
      }
      if (k == 0xFE) {
        rows.emplace_back();
        d.runs.emplace_back();
        continue;
      }
      if (k == 0) {
        fail(i, "run of length 0");
        break;
      }
      if (p + k > f.size()) break;
      rows.back().insert(rows.back().end(), f.begin() + static_cast<long>(p),
                         f.begin() + static_cast<long>(p + k));
      d.runs.back().push_back(k);
      p += k;
    }
    if (!ended) {
      fail(i, "runs past the end of the file without FFh");
      // The runs read so far are kept but the size stays 0 x 0; pushing the frame keeps later ones
      // at their own index.
      out.push_back(d);
      continue;
    }
    if (rows.size() > 1 && rows.back().empty()) {  // a row end just before the frame end
      rows.pop_back();
      d.runs.pop_back();
    }
    d.frame.width = static_cast<int>(rows[0].size());
    d.frame.height = static_cast<int>(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      if (static_cast<int>(rows[r].size()) != d.frame.width) {
        fail(i, "row " + std::to_string(r) + " is " + std::to_string(rows[r].size()) +
                    " pixels wide, row 0 is " + std::to_string(d.frame.width));
      }
      d.frame.pixels.insert(d.frame.pixels.end(), rows[r].begin(), rows[r].end());
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace quavel::art
