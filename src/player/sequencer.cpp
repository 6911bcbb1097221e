// The row sequencer: the player's tick clock, the walk through the order list and the
// reading of one row of four cells into the voices, with the effects that act once a row.
#include <algorithm>
#include <cstring>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

void Player::PlayerTick() {
  PlayerTicks(1);
}

void Player::PlayerTicks(uint32_t n) {
  // Tick works on the loaded copies alone, so the records need not be stored between ticks.
  if (n == 0) return;
  LoadTickState();
  for (uint32_t i = 0; i < n; ++i) Tick();
  StoreTickState();
}

// The views are copied into locals first: a byte store could otherwise be a store into the
// view, which the compiler would load again after every store.
void Player::LoadTickState() {
  const platform::RamRecordView seq = seq_record_;
  SequencerRecord::Layout::Read(seq, seq_);
  for (int i = 0; i < 4; ++i) {
    const platform::RamRecordView v = voice_records_[i];
    VoiceRecord::Layout::Read(v, voices_[i]);
  }
}

void Player::StoreTickState() {
  const platform::RamRecordView seq = seq_record_;
  SequencerRecord::Layout::Write(seq, seq_);
  for (int i = 0; i < 4; ++i) {
    const platform::RamRecordView v = voice_records_[i];
    VoiceRecord::Layout::Write(v, voices_[i]);
  }
}

void Player::Tick() {
  Sequencer& s = seq_;
  // The tick that ends here lasted the countdown it was given: the samples per tick then.
  if (const uint32_t played = samples_played.get(); played < 0xFFFF0000u)
    samples_played = played + samples_per_tick.get();
  tick_countdown = samples_per_tick.get();
  if (--s.ticks_left != 0) {
    for (int i = 0; i < 4; ++i) ApplyTickEffect(voices_[i]);
    return;
  }
  if (s.delay_count != 0) {
    // A held row reads nothing; only its fine slides act again.
    --s.delay_count;
    for (int i = 0; i < 4; ++i) RepeatFineSlide(voices_[i]);
  } else {
    if (s.next_row >= 64) AdvanceOrder();
    ReadRow();
  }
  for (int i = 0; i < 4; ++i) voices_[i].volume_row = voices_[i].volume;
  s.ticks_left = s.speed;
  for (int i = 0; i < 4; ++i) ApplyTickEffect(voices_[i]);
}

void Player::EndSong() {
  Sequencer& s = seq_;
  s.song_running = 0;
  std::memset(enabled_, 0, 4);
  // The sequencer goes on silently from the first order position. It starts there once,
  // without testing the song length again, so a song with no positions cannot make the
  // interrupt go round for ever.
  s.current_order = 0;
  s.pattern = ModuleRecord(s.module).At<uint8_t>(ModuleHeader::OrderEntry(0));
  s.next_row = 0;
  s.pending_break = 0;
  s.next_order = 1;
}

void Player::AdvanceOrder() {
  Sequencer& s = seq_;
  const platform::RamRecordView header = ModuleRecord(s.module);
  uint8_t song_length = header.Get<ModuleHeader::SongLength>();
  // A position at or past the song's length ends the song, and so does a jump to a position
  // the order list does not have. Tested before the step rather than after it, so that a
  // jump to position 127 cannot wrap to position 0 and play on past the song's end.
  if (s.next_order >= 128 || s.next_order >= song_length) {
    EndSong();
    return;
  }
  s.current_order = s.next_order;
  s.pattern = header.At<uint8_t>(ModuleHeader::OrderEntry(s.next_order));
  uint8_t row = static_cast<uint8_t>((s.pending_break >> 4) * 10 + (s.pending_break & 0x0F));
  s.next_row = row < 64 ? row : 0;  // a break past the last row starts the pattern at row 0
  s.pending_break = 0;
  s.next_order = static_cast<uint8_t>((s.next_order + 1) & 0x7F);
}

void Player::ReadRow() {
  Sequencer& s = seq_;
  uint8_t row = s.next_row;
  s.next_row = static_cast<uint8_t>(row + 1);
  s.ticks_left = s.speed;
  PatternCell cells[4] = {};
  // A pattern number the module does not hold plays as 64 rows of empty cells.
  if (s.pattern < pattern_count(s.module)) {
    uint16_t seg = ModuleRecord(s.module).At<uint16_t>(ModuleHeader::PatternSeg(s.pattern));
    const platform::RamRecordView cells_of_row(
        p_.mem(), seg, static_cast<uint16_t>(PatternCellRecord::kRowBytes * row),
        PatternCellRecord::kRowBytes);
    for (int i = 0; i < 4; ++i)
      cells[i] = PatternCellRecord::Layout::Read(cells_of_row.Sub(i * PatternCellRecord::kBytes));
  }
  const uint8_t samples = sample_count(s.module);
  for (int i = 0; i < 4; ++i) DecodeCell(voices_[i], cells[i], row, samples);
}

void Player::DecodeCell(Voice& v, PatternCell cell, uint8_t row, uint8_t samples) {
  uint16_t period = cell.period();
  uint8_t sample = cell.sample;
  auto effect = static_cast<Effect>(cell.effect());
  uint8_t x = cell.parameter;
  // A sample number the module does not have is no sample number; a cell that named only
  // such a sample starts nothing at all.
  if (sample > samples) {
    sample = 0;
    if (period == 1) period = 0;
  }
  if (period != 0) TriggerNote(v, period, sample, effect, x);
  v.tick_effect = TickCode(effect);
  v.tick_param = x;
  if (sample != 0) v.last_sampled_effect = TickCode(effect);
  ApplyRowEffect(v, effect, x, row);
}

// 3xx and 5xy slide the playing note towards the cell's note instead of starting it.
static bool SlidesToNote(Effect effect) {
  return effect == Effect::kTonePortamento || effect == Effect::kTonePortamentoVolumeSlide;
}

void Player::TriggerNote(Voice& v, uint16_t period, uint8_t sample, Effect effect, uint8_t x) {
  bool start = true;
  if (sample == 0) {
    // A note without a sample number after a 9xx that had one goes on from the 9xx's
    // position instead of the sample's start.
    if (static_cast<Effect>(v.last_sampled_effect) == Effect::kSampleOffset) {
      v.offset = v.sample_offset;
      start = false;
    }
  } else if (!SlidesToNote(effect)) {
    v.sample = sample;
    v.volume = SequencerSample(sample).volume;
  }
  if (period != 1) StartNote(v, period, sample, effect, x, start);
}

void Player::StartNote(Voice& v, uint16_t period, uint8_t sample, Effect effect, uint8_t x,
                       bool start) {
  bool porta = SlidesToNote(effect);
  // A voice that has never had a sample has nothing to start, and stays silent.
  if (start && !porta && v.sample != 0) {
    const SampleEntry e = SequencerSample(v.sample);
    v.data = e.data;
    v.end = e.play_end;
    v.loop_start = e.loop_start;
    v.loop_end = e.loop_end;
    v.offset = 0;
  }
  if (effect == Effect::kSampleOffset) SampleOffset(v, x);
  // A note of the finetune-0 row is played in the tuning of its sample; any other period is
  // taken as it stands.
  uint8_t tuned = sample != 0 ? sample : v.sample;
  int n = NoteIndex(period);
  if (n >= 0 && tuned != 0) period = PeriodAt(SequencerSample(tuned).finetune * 36 + n);
  if (porta)
    v.porta_target = period;
  else
    v.period = period;
  if (v.period >= kMinPeriod && v.period <= kMaxPeriod) {
    SetVoiceStep(v, v.period);
    v.fraction = 0;
    v.vibrato_pos = 0;
    v.tremolo_pos = 0;
  }
}

void Player::ApplyRowEffect(Voice& v, Effect effect, uint8_t x, uint8_t row) {
  switch (effect) {
    case Effect::kArpeggio:
      SetArpeggio(v, x);
      break;
    case Effect::kTonePortamento:
      SetPortamentoSpeed(v, x);
      break;
    case Effect::kVibrato:
      SetVibrato(v, x);
      break;
    case Effect::kTremolo:
      SetTremolo(v, x);
      break;
    case Effect::kSync:
      Sync(x);
      break;
    case Effect::kPositionJump:
      PositionJump(x);
      break;
    case Effect::kSetVolume:
      SetVolume(v, x);
      break;
    case Effect::kPatternBreak:
      PatternBreak(x);
      break;
    case Effect::kExtended:
      ApplyExtendedEffect(v, x, row);
      break;
    case Effect::kSetSpeed:
      SetSpeed(x);
      break;
    case Effect::kPortamentoUp:
    case Effect::kPortamentoDown:
    case Effect::kTonePortamentoVolumeSlide:
    case Effect::kVibratoVolumeSlide:
    case Effect::kVolumeSlide:
      break;  // they act on the ticks only
    case Effect::kSampleOffset:
      break;  // acts with its note (StartNote)
  }
}

// The fine slides: the extended effects that act once on their row, and again on every row
// that EEy holds (RepeatFineSlide). False for the other extended effects.
bool Player::ApplyFineSlide(Voice& v, uint8_t param) {
  uint8_t y = param & 0x0F;
  switch (static_cast<ExtendedEffect>(param >> 4)) {
    case ExtendedEffect::kFineSlideUp:
      FineSlideUp(v, y);
      return true;
    case ExtendedEffect::kFineSlideDown:
      FineSlideDown(v, y);
      return true;
    case ExtendedEffect::kFineVolumeUp:
      FineVolumeUp(v, y);
      return true;
    case ExtendedEffect::kFineVolumeDown:
      FineVolumeDown(v, y);
      return true;
    default:
      return false;
  }
}

void Player::ApplyExtendedEffect(Voice& v, uint8_t param, uint8_t row) {
  if (ApplyFineSlide(v, param)) return;
  uint8_t y = param & 0x0F;
  switch (static_cast<ExtendedEffect>(param >> 4)) {
    case ExtendedEffect::kSetFinetune:
      SetFinetune(v, y);
      break;
    case ExtendedEffect::kPatternLoop:
      PatternLoop(y, row);
      break;
    case ExtendedEffect::kRetrigger:
      SetRetrigger(v, y);
      break;
    case ExtendedEffect::kNoteCut:
      SetNoteCut(v, y);
      break;
    case ExtendedEffect::kPatternDelay:
      PatternDelay(y);
      break;
    default:
      break;  // E0, E3, E4, E7, E8, EDy and EFy play as no effect
  }
}

void Player::RepeatFineSlide(Voice& v) {
  if (static_cast<Effect>(v.tick_effect) == Effect::kExtended) ApplyFineSlide(v, v.tick_param);
}

// --- The row effects, one command each.

// 0xy: the three notes the ticks cycle through, the playing note and the notes x and y
// semitones above it. The playing period is placed at the first table note at or below it,
// and a step past B-3 stays at B-3. 000 is no effect and leaves the last notes as they were.
void Player::SetArpeggio(Voice& v, uint8_t x) {
  if (x == 0) return;
  uint16_t base = v.period;
  int n = 35;
  for (int i = 0; i < 36; ++i) {
    if (PeriodAt(i) <= base) {
      n = i;
      break;
    }
  }
  v.arp_period[0] = base;
  v.arp_period[1] = PeriodAt(std::min(n + (x >> 4), 35));
  v.arp_period[2] = PeriodAt(std::min(n + (x & 0x0F), 35));
}

// 3xx: the slide's speed in periods per tick; 300 keeps the last speed.
void Player::SetPortamentoSpeed(Voice& v, uint8_t x) {
  if (x != 0) v.porta_speed = x;
}

// 4xy and 7xy keep speed x and depth y in one byte; a nibble of 0 keeps the last one given.
static void KeepSpeedAndDepth(uint8_t& cmd, uint8_t x) {
  if (x & 0x0F) cmd = static_cast<uint8_t>((cmd & 0xF0) | (x & 0x0F));
  if (x & 0xF0) cmd = static_cast<uint8_t>((cmd & 0x0F) | (x & 0xF0));
}

// 4xy: the vibrato's speed and depth (the ticks do the vibrato).
void Player::SetVibrato(Voice& v, uint8_t x) {
  KeepSpeedAndDepth(v.vibrato_cmd, x);
}

// 7xy: the tremolo's speed and depth (the ticks do the tremolo).
void Player::SetTremolo(Voice& v, uint8_t x) {
  KeepSpeedAndDepth(v.tremolo_cmd, x);
}

// 8xx: a value for the show, which takes it with TakeSyncValue to time its pictures to the
// music; the sound does not change.
void Player::Sync(uint8_t x) {
  seq_.sync_value = x;
}

// 9xx: the note starts xx * 256 bytes into its sample. Only a cell with a note does this.
void Player::SampleOffset(Voice& v, uint8_t x) {
  v.sample_offset = static_cast<uint16_t>(x << 8);
  v.offset = v.sample_offset;
}

// Bxx: the next row is row 0 of order position xx. A position past the song's end ends the
// song (AdvanceOrder). Together with a Dxx in the same row, the break's row is taken too.
void Player::PositionJump(uint8_t x) {
  Sequencer& s = seq_;
  s.next_order = x;
  s.next_row = 64;
}

// Cxx: the voice's volume, at most 64 (the loader has cut larger values already).
void Player::SetVolume(Voice& v, uint8_t x) {
  v.volume = std::min<uint8_t>(x, 64);
}

// Dxx: the next row is row xx (in decimal digits, as trackers show it) of the next order
// position. A break reading 64 or more starts the next pattern at row 0 (AdvanceOrder).
void Player::PatternBreak(uint8_t x) {
  Sequencer& s = seq_;
  s.pending_break = x;
  s.next_row = 64;
}

// Fxx: below 32 the speed in ticks per row; from 32 the tempo in beats per minute, which
// sets the samples per tick from those of tempo 125 and restarts the tick count, so the new
// tempo holds from the next tick on. F00 does nothing (it never stops the song).
void Player::SetSpeed(uint8_t x) {
  if (x >= 1 && x < kFirstTempo) {
    seq_.speed = x;
  } else if (x >= kFirstTempo) {
    auto spt = static_cast<uint16_t>(base_samples_per_tick.get() * 125u / x);
    samples_per_tick = spt;
    tick_countdown = spt;
  }
}

// E1y: the period y lower, once, at the row tick; never past B-3.
void Player::FineSlideUp(Voice& v, uint8_t y) {
  auto p = static_cast<int16_t>(v.period - y);
  v.period = static_cast<uint16_t>(p < kSlideMin ? kSlideMin : p);
}

// E2y: the period y higher, once, at the row tick; never past C-1.
void Player::FineSlideDown(Voice& v, uint8_t y) {
  v.period = std::min<uint16_t>(static_cast<uint16_t>(v.period + y), kSlideMax);
}

// EAy: the volume y higher, once, at most 64.
void Player::FineVolumeUp(Voice& v, uint8_t y) {
  v.volume = static_cast<uint8_t>(std::min(v.volume + y, 64));
}

// EBy: the volume y lower, once, at least 0.
void Player::FineVolumeDown(Voice& v, uint8_t y) {
  v.volume = static_cast<uint8_t>(std::max(v.volume - y, 0));
}

// E5y: the playing note in finetune row y, at once. A period that is not a note of the
// finetune-0 row stays as it is.
void Player::SetFinetune(Voice& v, uint8_t y) {
  int n = NoteIndex(v.period);
  if (n >= 0) {
    v.period = PeriodAt(y * 36 + n);
    SetVoiceStep(v, v.period);
  }
}

// E6y: E60 marks the loop's first row; E6y plays from there y more times. The count is the
// sequencer's, not the voice's, so loops in two voices share it; after the last pass the
// mark goes back to row 0.
void Player::PatternLoop(uint8_t y, uint8_t row) {
  Sequencer& s = seq_;
  if (y == 0) {
    s.loop_start_row = row;
    return;
  }
  --s.loop_count;
  if (s.loop_count < 0) {
    s.loop_count = static_cast<int8_t>(y);
    s.next_row = s.loop_start_row;
  } else if (s.loop_count > 0) {
    s.next_row = s.loop_start_row;
  } else {
    s.loop_start_row = 0;
  }
}

// E9y: the ticks restart the sample every y ticks; E90 does nothing.
void Player::SetRetrigger(Voice& v, uint8_t y) {
  if (y != 0) {
    v.retrig_interval = y;
    v.retrig_countdown = y;
    v.tick_effect = kTickRetrigger;
  } else {
    v.tick_effect = kTickNone;
  }
}

// ECy: the ticks silence the voice on tick y of the row (the row tick is tick 0).
void Player::SetNoteCut(Voice& v, uint8_t y) {
  v.cut_countdown = y;
  v.tick_effect = kTickNoteCut;
}

// EEy: the row is held for y more rows' worth of ticks, in which no cell is read.
void Player::PatternDelay(uint8_t y) {
  seq_.delay_count = y;
}

}  // namespace quavel::player
