/*
 * Collects samples, an order list and pattern cells through chained setters and turns them into
 * one MOD image in memory. The setters only store state, so they can come in any order, and Bytes
 * leaves that state alone and can be called again. Bytes lays the image out front to back: title,
 * sample headers, song length and orders, the tag in the 31-sample layout, then patterns and
 * sample data.
 */
#include "support/mod_writer.h"

#include <algorithm>

namespace quavel::testing {

namespace {
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
}  // namespace

ModWriter::ModWriter(std::string tag, bool fifteen_samples)
    : tag_(std::move(tag)), fifteen_(fifteen_samples), samples_(31) {}

ModWriter& ModWriter::Sample(int number, const ModSample& s) {
  samples_.at(static_cast<size_t>(number - 1)) = s;
  return *this;
}

ModWriter& ModWriter::Orders(const std::vector<uint8_t>& orders, int song_length) {
  orders_ = orders;
  song_length_ = song_length;
  return *this;
}

ModWriter& ModWriter::RawCell(int pattern, int row, int voice, const uint8_t bytes[4]) {
  // A skipped pattern number stays an empty vector, which Bytes writes as 1024 zero bytes.
  if (patterns_.size() <= static_cast<size_t>(pattern)) patterns_.resize(pattern + 1);
  auto& p = patterns_[pattern];
  // 64 rows of 4 voices at 4 bytes each; the first call zero-fills, later ones keep the cells
  // already set.
  p.resize(1024);
  std::copy(bytes, bytes + 4, p.begin() + 16 * row + 4 * (voice - 1));
  return *this;
}

ModWriter& ModWriter::Cell(int pattern, int row, int voice, const ModCell& c) {
  // The sample number is split over two bytes: period 428 (0x1AC) with sample 17 (0x11) gives 11
  // AC 10, then the parameter.
  uint8_t b[4] = {static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)),
                  static_cast<uint8_t>(c.period & 0xFF),
                  static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)), c.param};
  return RawCell(pattern, row, voice, b);
}

ModWriter& ModWriter::PatternCount(int n) {
  pattern_count_ = n;
  return *this;
}

std::vector<uint8_t> ModWriter::Bytes() const {
  const int nsamples = fifteen_ ? 15 : 31;
  const size_t song_at = 20 + 30 * static_cast<size_t>(nsamples);
  std::vector<uint8_t> b(song_at + 2 + 128 + (fifteen_ ? 0 : 4), 0);
  std::copy_n("quavel test song", 16, b.begin());
  for (int i = 0; i < nsamples; ++i) {
    const ModSample& s = samples_[i];
    size_t h = 20 + 30 * static_cast<size_t>(i);
    Put16(b, h + 22, s.length_words);
    b[h + 24] = s.finetune;
    b[h + 25] = s.volume;
    Put16(b, h + 26, s.loop_start);
    Put16(b, h + 28, s.loop_length);
  }
  b[song_at] = static_cast<uint8_t>(song_length_ >= 0 ? song_length_ : orders_.size());
  b[song_at + 1] = 0x7F;
  for (size_t i = 0; i < orders_.size() && i < 128; ++i) b[song_at + 2 + i] = orders_[i];
  // 1080 is 20 + 31 * 30 + 2 + 128, the end of the order table.
  if (!fifteen_) std::copy_n(tag_.begin(), std::min<size_t>(4, tag_.size()), b.begin() + 1080);
  int count = pattern_count_;
  // Orders 0, 2, 255 give three patterns.
  if (count < 0) {
    int highest = -1;
    for (uint8_t o : orders_)
      if (o <= 63) highest = std::max<int>(highest, o);
    count = highest < 0 ? 1 : highest + 1;
  }
  for (int p = 0; p < count; ++p) {
    std::vector<uint8_t> pat(1024, 0);
    if (static_cast<size_t>(p) < patterns_.size() && !patterns_[p].empty()) pat = patterns_[p];
    b.insert(b.end(), pat.begin(), pat.end());
  }
  for (int i = 0; i < nsamples; ++i) {
    const ModSample& s = samples_[i];
    std::vector<uint8_t> d(2u * s.length_words, s.fill);
    std::copy_n(s.data.begin(), std::min(d.size(), s.data.size()), d.begin());
    b.insert(b.end(), d.begin(), d.end());
  }
  return b;
}

}  // namespace quavel::testing
