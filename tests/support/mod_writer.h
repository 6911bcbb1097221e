#pragma once
// A small writer of MOD files for tests: sample headers, an order list, patterns of four
// voices and sample data, in the 31-sample ("M.K.") or the older 15-sample layout. Tests
// build the modules they need in a few lines instead of keeping binary files.
#include <cstdint>
#include <string>
#include <vector>

namespace quavel::testing {

struct ModSample {
  uint16_t length_words = 0;
  uint8_t finetune = 0;  // the raw byte: low four bits are the PeriodTable row
  uint8_t volume = 64;
  uint16_t loop_start = 0;   // words in the 31-sample layout, bytes in the 15-sample one
  uint16_t loop_length = 0;  // same unit; 0 or 1: no loop
  // The sample bytes; shorter data is padded with `fill`, longer data is cut.
  std::vector<uint8_t> data;
  uint8_t fill = 0x40;
};

struct ModCell {
  uint16_t period = 0;
  uint8_t sample = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

class ModWriter {
 public:
  // The 31-sample layout with the given tag, or with fifteen_samples the older layout.
  explicit ModWriter(std::string tag = "M.K.", bool fifteen_samples = false);

  ModWriter& Sample(int number, const ModSample& s);  // number 1..31 (1..15)
  // The order list; the song length is the list's size unless given.
  ModWriter& Orders(const std::vector<uint8_t>& orders, int song_length = -1);
  ModWriter& Cell(int pattern, int row, int voice, const ModCell& c);  // voice 1..4
  // The raw four bytes of a cell.
  ModWriter& RawCell(int pattern, int row, int voice, const uint8_t bytes[4]);
  // Number of patterns written; by default 1 + the highest order entry that is at most 63.
  ModWriter& PatternCount(int n);

  std::vector<uint8_t> Bytes() const;

 private:
  std::string tag_;
  bool fifteen_;
  std::vector<ModSample> samples_;
  std::vector<uint8_t> orders_;
  int song_length_ = -1;
  int pattern_count_ = -1;
  std::vector<std::vector<uint8_t>> patterns_;  // 1024 bytes each
};

}  // namespace quavel::testing
