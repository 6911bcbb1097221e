#pragma once
// The player's records as they lie in emulated memory: the module header block, the sample
// entries, the converted pattern cells, the four voices and the sequencer state. Each record
// is a fixed byte layout of 8- and 16-bit fields (little-endian, word-aligned), addressed
// through the program's data segment or a DOS block, so that the interrupt-time code and
// the main flow share exactly the same bytes.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "player/effects.h"

namespace quavel::player {

// The player's hot records (the voices, read at every output sample, and the sequencer) are
// host structs laid over emulated memory, so that the mixer reads a field with one load. That
// holds the 8086's layout only on a little-endian host with the same alignment of 16-bit
// fields, which every host this builds for is (x86-64, WebAssembly); the asserts below keep it
// so. The program's other records go through platform::RecordView.
static_assert(std::endian::native == std::endian::little,
              "the player's records are laid over emulated memory in the 8086's byte order");

// One sample of the module, with every point already in bytes (12 bytes).
struct SampleEntry {
  uint16_t data;        // segment of the sample's block; 0 when the length is 0
  uint16_t length;      // bytes held in the block
  uint16_t play_end;    // where the first pass ends
  uint8_t volume;       // 0..64
  uint8_t finetune;     // PeriodTable row 0..15
  uint16_t loop_start;  // bytes
  uint16_t loop_end;    // bytes; 0: no loop
};
static_assert(sizeof(SampleEntry) == 12);

// A converted pattern cell (4 bytes): the period in the low twelve bits of the first word
// and the effect number in its top four, so the row reader takes each with one mask or
// shift; the parameter and the sample number are whole bytes.
struct PatternCell {
  uint16_t period_effect;
  uint8_t parameter;
  uint8_t sample;
  uint16_t period() const { return period_effect & 0x0FFF; }
  uint8_t effect() const { return static_cast<uint8_t>(period_effect >> 12); }
};
static_assert(sizeof(PatternCell) == 4);

// The module's header block (128 paragraphs). Offsets within the block.
struct ModuleHeader {
  static constexpr uint16_t kParagraphs = 128;
  static constexpr uint16_t kSampleCount = 0;    // byte: 31 or 15
  static constexpr uint16_t kPatternCount = 1;   // byte: 1..64
  static constexpr uint16_t kSongLength = 2;     // byte, as in the file
  static constexpr uint16_t kPatternBlock = 4;   // word: segment of the PatternBlock
  static constexpr uint16_t kOrderList = 8;      // 128 pattern numbers
  static constexpr uint16_t kSamples = 136;      // SampleEntry for samples 1..31
  static constexpr uint16_t kPatternSegs = 512;  // word per pattern: where pattern p lies
};

// What a voice's tick_effect holds: the number of the effect its row gave (TickCode), or
// one of the codes after the sixteen effect numbers for an extended effect whose ticks do
// something of their own (the Exy number alone would not say which).
constexpr uint8_t TickCode(Effect e) {
  return static_cast<uint8_t>(e);
}
enum : uint8_t {
  kTickRetrigger = 0x10,  // E9y, y > 0
  kTickNoteCut = 0x11,    // ECy
  kTickNone = 0x12,       // E90: an interval of 0 retriggers nothing
};

// One voice of the player (48 bytes, fields in the documented order).
struct Voice {
  uint16_t porta_target;  // tone-portamento target period
  uint16_t period;        // current Amiga period
  uint8_t sample;         // last sample number given to this voice
  uint8_t volume;         // 0..64
  uint8_t volume_row;     // VolumeTable row the mixer uses, 0..64
  uint8_t fraction;       // position: 1/256 byte fraction ...
  uint16_t offset;        // ... and 16-bit byte offset
  uint16_t data;          // segment of the current sample's block
  uint16_t step;          // 8.8 fixed point bytes per output sample
  uint8_t tick_effect;    // TickCode(Effect) or a kTick code
  uint8_t tick_param;
  uint16_t end;         // where the current pass ends
  uint16_t loop_start;  // bytes
  uint16_t loop_end;    // 0: no loop
  uint8_t arp_counter;  // 0..2
  uint8_t pad0;
  uint16_t arp_period[3];  // base, +x, +y semitones
  uint16_t sample_offset;  // last 9xx start position
  uint8_t last_sampled_effect;
  uint8_t retrig_interval;
  uint8_t retrig_countdown;
  uint8_t cut_countdown;
  uint8_t vibrato_cmd;
  uint8_t vibrato_pos;
  uint8_t tremolo_cmd;
  uint8_t tremolo_pos;
  uint8_t porta_speed;
  uint8_t pad1[7];
};
static_assert(sizeof(Voice) == 48);
static_assert(offsetof(Voice, fraction) == 7 && offsetof(Voice, offset) == 8,
              "fraction and offset form one little-endian 24-bit position");

// The row sequencer's state.
struct Sequencer {
  uint16_t module;        // segment of the playing module's header block
  uint8_t next_order;     // order position AdvanceOrder loads next
  uint8_t current_order;  // order position whose pattern is playing
  uint8_t pattern;        // the pattern whose rows are read
  uint8_t next_row;       // 0..64; 64: the pattern is finished
  uint8_t speed;          // ticks per row
  uint8_t ticks_left;
  uint8_t pending_break;  // last Dxx parameter
  uint8_t loop_start_row;
  int8_t loop_count;
  uint8_t delay_count;
  uint8_t song_running;
  uint8_t sync_value;
  uint8_t pad[2];
  SampleEntry samples[31];  // copies of the module's entries 1..31
};
static_assert(sizeof(Sequencer) == 16 + 31 * 12);

}  // namespace quavel::player
