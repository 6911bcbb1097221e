// Player control: the player's place in the data segment, StartSong, the two values the
// show reads while a song plays, and the listening controls of a module player (the voice
// mask and the move to an order position).
#include <cstring>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

namespace {

// A table of the player's in the data segment, reached through a host pointer (bytes, or
// little-endian words read with LoadLittle).
uint8_t* PlaceTable(sys::Program& p, uint32_t bytes) {
  return p.Ptr(p.Reserve(bytes, 2));
}

std::array<platform::RamRecordView, 4> VoiceRecords(sys::Program& p, uint16_t first) {
  auto at = [&](int i) {
    return platform::RamRecordView(p.mem(), p.ds(),
                                   static_cast<uint16_t>(first + i * VoiceRecord::kBytes),
                                   VoiceRecord::kBytes);
  };
  return {at(0), at(1), at(2), at(3)};
}

}  // namespace

Player::Player(sys::Program& p, sys::Files& files, MixerForm form)
    : mix_rate(p),
      base_samples_per_tick(p),
      samples_per_tick(p),
      tick_countdown(p),
      rate_constant(p),
      playback_active(p),
      p_(p),
      files_(files),
      volume_table_(PlaceTable(p, 65 * 256)),
      period_table_(PlaceTable(p, sizeof kPeriodTable)),
      vibrato_table_(PlaceTable(p, sizeof kVibratoTable)),
      voices_offset_(p.Reserve(4 * VoiceRecord::kBytes, 2)),
      enabled_(PlaceTable(p, 4)),
      voice_mask_(p),
      seq_offset_(p.Reserve(SequencerRecord::kBytes, 2)),
      voice_records_(VoiceRecords(p, voices_offset_)),
      seq_record_(p.mem(), p.ds(), seq_offset_, SequencerRecord::kBytes),
      vector_mixer_(form == MixerForm::kFastest && VectorMixerAvailable()),
      samples_played(p) {
  for (int row = 0; row < 16; ++row)
    for (int i = 0; i < 36; ++i)
      platform::StoreLittle<uint16_t>(period_table_ + 2 * (row * 36 + i), kPeriodTable[row][i]);
  std::memcpy(vibrato_table_, kVibratoTable, sizeof kVibratoTable);
}

uint16_t Player::period_table(int row, int index) const {
  return PeriodAt(row * 36 + index);
}

int Player::NoteIndex(uint16_t period) const {
  // The row falls from 856 to 113: past the first period below this one, none can equal it.
  for (int n = 0; n < 36; ++n) {
    const uint16_t at = PeriodAt(n);
    if (at == period) return n;
    if (at < period) break;
  }
  return -1;
}

uint8_t Player::sample_count(uint16_t module) {
  return ModuleRecord(module).Get<ModuleHeader::SampleCount>();
}
uint8_t Player::pattern_count(uint16_t module) {
  return ModuleRecord(module).Get<ModuleHeader::PatternCount>();
}
SampleEntry Player::sample_entry(uint16_t module, int sample) {
  return ModuleSample(module, sample);
}

void Player::StartSong(uint16_t module) {
  Sequencer s = sequencer();
  s.module = module;
  for (int i = 1; i <= 31; ++i)
    SampleEntryRecord::Layout::Write(
        platform::RamRecordView(p_.mem(), p_.ds(),
                                static_cast<uint16_t>(seq_offset_ + SequencerRecord::SampleAt(i)),
                                SampleEntryRecord::kBytes),
        ModuleSample(module, i));
  samples_played = 0;
  s.next_row = 64;
  s.next_order = 0;
  s.current_order = 0;
  s.pattern = 0;
  s.speed = 6;
  s.ticks_left = 6;
  s.song_running = 1;
  samples_per_tick = base_samples_per_tick.get();
  tick_countdown = base_samples_per_tick.get();
  for (int n = 1; n <= 4; ++n) set_voice(n, Voice{});
  std::memset(enabled_, 1, 4);
  s.pending_break = 0;
  s.loop_start_row = 0;
  s.loop_count = 0;
  s.delay_count = 0;
  // A song without order positions has nothing to play: it has ended before it began, and
  // its voices stay silent.
  if (ModuleRecord(module).Get<ModuleHeader::SongLength>() == 0) {
    s.song_running = 0;
    std::memset(enabled_, 0, 4);
  }
  set_sequencer(s);
}

bool Player::IsSongRunning() {
  p_.pc().Sync();
  return seq_record_.Get<SequencerRecord::SongRunning>() != 0;
}

uint16_t Player::TakeSyncValue() {
  // The sample interrupt is held off between the read and the clear, so a sync effect of
  // the handler lands either before the take (and is taken) or after it (and survives).
  auto& m = p_.pc();
  m.Sync();
  uint16_t flags = m.SaveFlags();
  m.Cli();
  uint8_t v = seq_record_.Get<SequencerRecord::SyncValue>();
  seq_record_.Set<SequencerRecord::SyncValue>(0);
  m.RestoreFlags(flags);
  return v;
}

void Player::SetVoiceMask(uint8_t mask) {
  // One byte, written whole: the mixer reads it once a sample (or once a stretch of samples
  // between two ticks), so the handler sees the old mask or the new one.
  p_.pc().Sync();
  voice_mask_ = static_cast<uint8_t>(mask & 0x0F);
}

uint8_t Player::VoiceMask() {
  return voice_mask_.get();
}

bool Player::SetOrderPosition(uint8_t position) {
  auto& m = p_.pc();
  m.Sync();
  // Several sequencer fields change together: a tick must not run between them.
  uint16_t flags = m.SaveFlags();
  m.Cli();
  Sequencer s = sequencer();
  const bool ok = position < ModuleRecord(s.module).Get<ModuleHeader::SongLength>();
  if (ok) {
    // As a position jump (Bxx) to the position with a break to row 0 would leave it, but
    // taken at once: the current pattern counts as finished, so the next row tick's
    // AdvanceOrder loads the position's pattern at row 0.
    s.next_order = position;
    s.next_row = 64;
    s.pending_break = 0;
    s.loop_start_row = 0;
    s.loop_count = 0;
    s.delay_count = 0;
    if (s.song_running == 0) {
      // The song's end had silenced the voices; the sequencer ran on without them.
      s.song_running = 1;
      std::memset(enabled_, 1, 4);
    }
    set_sequencer(s);
  }
  m.RestoreFlags(flags);
  return ok;
}

}  // namespace quavel::player
