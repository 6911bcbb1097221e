#pragma once
// The player's records as they lie in emulated memory: the module header block, the sample
// entries, the converted pattern cells, the four voices and the sequencer state. Each record
// is a fixed byte layout of 8- and 16-bit fields (little-endian, word-aligned), addressed
// through the program's data segment or a DOS block, so that the interrupt-time code and
// the main flow share exactly the same bytes.
//
// The records the player works on as a whole (a voice, the sequencer, a sample entry, a
// cell) have a host value beside their layout: the tick loads the value, changes it and
// stores it back, as the 8086 code kept a record's fields in registers; emulated memory
// holds the truth between ticks. The mixer reads the few fields it needs at every sample
// straight from the record (platform::RamRecordView).
#include <cstdint>

#include "platform/record.h"
#include "player/effects.h"

namespace quavel::player {

using platform::After;
using platform::Field;
using platform::MemberField;
using platform::RecordLayout;

// One sample of the module, with every point already in bytes.
struct SampleEntry {
  uint16_t data;        // segment of the sample's block; 0 when the length is 0
  uint16_t length;      // bytes held in the block
  uint16_t play_end;    // where the first pass ends
  uint8_t volume;       // 0..64
  uint8_t finetune;     // PeriodTable row 0..15
  uint16_t loop_start;  // bytes
  uint16_t loop_end;    // bytes; 0: no loop
  bool operator==(const SampleEntry&) const = default;
};
struct SampleEntryRecord {
  using Data = MemberField<&SampleEntry::data, 0>;
  using Length = MemberField<&SampleEntry::length, After<Data>>;
  using PlayEnd = MemberField<&SampleEntry::play_end, After<Length>>;
  using Volume = MemberField<&SampleEntry::volume, After<PlayEnd>>;
  using Finetune = MemberField<&SampleEntry::finetune, After<Volume>>;
  using LoopStart = MemberField<&SampleEntry::loop_start, After<Finetune>>;
  using LoopEnd = MemberField<&SampleEntry::loop_end, After<LoopStart>>;
  using Layout = RecordLayout<SampleEntry, After<LoopEnd>, Data, Length, PlayEnd, Volume, Finetune,
                              LoopStart, LoopEnd>;
  static constexpr uint16_t kBytes = Layout::kBytes;
};

// A converted pattern cell: the period in the low twelve bits of the first word and the
// effect number in its top four, so the row reader takes each with one mask or shift; the
// parameter and the sample number are whole bytes.
struct PatternCell {
  uint16_t period_effect;
  uint8_t parameter;
  uint8_t sample;
  uint16_t period() const { return period_effect & 0x0FFF; }
  uint8_t effect() const { return static_cast<uint8_t>(period_effect >> 12); }
};
struct PatternCellRecord {
  using PeriodEffect = MemberField<&PatternCell::period_effect, 0>;
  using Parameter = MemberField<&PatternCell::parameter, After<PeriodEffect>>;
  using Sample = MemberField<&PatternCell::sample, After<Parameter>>;
  using Layout = RecordLayout<PatternCell, After<Sample>, PeriodEffect, Parameter, Sample>;
  static constexpr uint16_t kBytes = Layout::kBytes;
  static constexpr uint16_t kRowBytes = 4 * kBytes;  // a row: one cell per voice
};

// The module's header block (128 paragraphs).
struct ModuleHeader {
  static constexpr uint16_t kParagraphs = 128;
  using SampleCount = Field<uint8_t, 0>;                       // 31 or 15
  using PatternCount = Field<uint8_t, After<SampleCount>>;     // 1..64
  using SongLength = Field<uint8_t, After<PatternCount>>;      // as in the file
  using PatternBlock = Field<uint16_t, After<SongLength, 1>>;  // segment of the PatternBlock
  // 128 pattern numbers, one a byte, after two free bytes.
  using OrderList = platform::TableField<uint8_t, After<PatternBlock, 2>, 128>;
  static constexpr uint16_t kOrderList = OrderList::kOffset;
  static constexpr uint16_t OrderEntry(int position) {
    return static_cast<uint16_t>(kOrderList + position);
  }
  // A SampleEntryRecord for each of samples 1..31.
  static constexpr uint16_t kSamples = OrderList::kEnd;
  static constexpr uint16_t SampleAt(int sample) {
    return static_cast<uint16_t>(kSamples + (sample - 1) * SampleEntryRecord::kBytes);
  }
  // A word per pattern: the segment where pattern p lies, from byte 512 (four free bytes after
  // the last sample entry).
  static constexpr uint16_t kPatternSegs =
      static_cast<uint16_t>(kSamples + 31 * SampleEntryRecord::kBytes + 4);
  static constexpr uint16_t PatternSeg(int pattern) {
    return static_cast<uint16_t>(kPatternSegs + 2 * pattern);
  }
};
// The block's layout as its comments give it: the order list after eight bytes, the pattern
// words from byte 512, and all 64 patterns' words inside the 128 paragraphs.
static_assert(ModuleHeader::kOrderList == 8 && ModuleHeader::kPatternSegs == 512);
static_assert(ModuleHeader::PatternSeg(64) <= ModuleHeader::kParagraphs * 16);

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
  kTickCodes,             // how many codes there are: a new one goes before this
};

// One voice of the player. The value has the record's bytes, its padding included, so that
// the tick moves it in one copy where the host allows (RecordLayout::Mirrors).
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
  bool operator==(const Voice&) const = default;
};

// The voice's 48 bytes in the data segment. The fraction and the offset side by side form
// one little-endian 24-bit position, as the mixer's 8086 code read it.
struct VoiceRecord {
  using PortaTarget = MemberField<&Voice::porta_target, 0>;
  using Period = MemberField<&Voice::period, After<PortaTarget>>;
  using Sample = MemberField<&Voice::sample, After<Period>>;
  using Volume = MemberField<&Voice::volume, After<Sample>>;
  using VolumeRow = MemberField<&Voice::volume_row, After<Volume>>;
  using Fraction = MemberField<&Voice::fraction, After<VolumeRow>>;
  using Offset = MemberField<&Voice::offset, After<Fraction>>;
  using Data = MemberField<&Voice::data, After<Offset>>;
  using Step = MemberField<&Voice::step, After<Data>>;
  using TickEffect = MemberField<&Voice::tick_effect, After<Step>>;
  using TickParam = MemberField<&Voice::tick_param, After<TickEffect>>;
  using End = MemberField<&Voice::end, After<TickParam>>;
  using LoopStart = MemberField<&Voice::loop_start, After<End>>;
  using LoopEnd = MemberField<&Voice::loop_end, After<LoopStart>>;
  using ArpCounter = MemberField<&Voice::arp_counter, After<LoopEnd>>;  // then a byte of padding
  using ArpPeriod = MemberField<&Voice::arp_period, After<ArpCounter, 1>>;
  using SampleOffset = MemberField<&Voice::sample_offset, After<ArpPeriod>>;
  using LastSampledEffect = MemberField<&Voice::last_sampled_effect, After<SampleOffset>>;
  using RetrigInterval = MemberField<&Voice::retrig_interval, After<LastSampledEffect>>;
  using RetrigCountdown = MemberField<&Voice::retrig_countdown, After<RetrigInterval>>;
  using CutCountdown = MemberField<&Voice::cut_countdown, After<RetrigCountdown>>;
  using VibratoCmd = MemberField<&Voice::vibrato_cmd, After<CutCountdown>>;
  using VibratoPos = MemberField<&Voice::vibrato_pos, After<VibratoCmd>>;
  using TremoloCmd = MemberField<&Voice::tremolo_cmd, After<VibratoPos>>;
  using TremoloPos = MemberField<&Voice::tremolo_pos, After<TremoloCmd>>;
  using PortaSpeed = MemberField<&Voice::porta_speed, After<TremoloPos>>;
  // Seven bytes of padding end the record.
  using Layout = RecordLayout<Voice, After<PortaSpeed, 7>, PortaTarget, Period, Sample, Volume,
                              VolumeRow, Fraction, Offset, Data, Step, TickEffect, TickParam, End,
                              LoopStart, LoopEnd, ArpCounter, ArpPeriod, SampleOffset,
                              LastSampledEffect, RetrigInterval, RetrigCountdown, CutCountdown,
                              VibratoCmd, VibratoPos, TremoloCmd, TremoloPos, PortaSpeed>;
  static constexpr uint16_t kBytes = Layout::kBytes;
};

// The row sequencer's state, its padding included like the voice's.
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
  bool operator==(const Sequencer&) const = default;
};

// The sequencer's record: its 14 bytes, two of padding, and copies of the playing module's
// sample entries 1..31 (SamplesAt), which the row reader reads one at a time.
struct SequencerRecord {
  using Module = MemberField<&Sequencer::module, 0>;
  using NextOrder = MemberField<&Sequencer::next_order, After<Module>>;
  using CurrentOrder = MemberField<&Sequencer::current_order, After<NextOrder>>;
  using Pattern = MemberField<&Sequencer::pattern, After<CurrentOrder>>;
  using NextRow = MemberField<&Sequencer::next_row, After<Pattern>>;
  using Speed = MemberField<&Sequencer::speed, After<NextRow>>;
  using TicksLeft = MemberField<&Sequencer::ticks_left, After<Speed>>;
  using PendingBreak = MemberField<&Sequencer::pending_break, After<TicksLeft>>;
  using LoopStartRow = MemberField<&Sequencer::loop_start_row, After<PendingBreak>>;
  using LoopCount = MemberField<&Sequencer::loop_count, After<LoopStartRow>>;
  using DelayCount = MemberField<&Sequencer::delay_count, After<LoopCount>>;
  using SongRunning = MemberField<&Sequencer::song_running, After<DelayCount>>;
  using SyncValue = MemberField<&Sequencer::sync_value, After<SongRunning>>;
  // Two bytes of padding, then the copies of the sample entries.
  static constexpr uint16_t kSamples = After<SyncValue, 2>;
  static constexpr uint16_t SampleAt(int sample) {
    return static_cast<uint16_t>(kSamples + (sample - 1) * SampleEntryRecord::kBytes);
  }
  static constexpr uint16_t kBytes = kSamples + 31 * SampleEntryRecord::kBytes;
  using Layout = RecordLayout<Sequencer, kSamples, Module, NextOrder, CurrentOrder, Pattern,
                              NextRow, Speed, TicksLeft, PendingBreak, LoopStartRow, LoopCount,
                              DelayCount, SongRunning, SyncValue>;
};

}  // namespace quavel::player
