// The row sequencer: the player's tick clock, the walk through the order list and the
// reading of one row of four cells into the voices: their notes here, their effects through
// the blocks of effects.cpp (the row part as the cell is read, the tick part on each tick).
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
  ApplyNoteEffect(v, effect, x);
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

}  // namespace quavel::player
