// Player control: the player's place in the data segment, StartSong, and the two values the
// show reads while a song plays.
#include <cstring>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

namespace {
template <class T>
T* Place(sys::Program& p, uint32_t bytes) {
  return reinterpret_cast<T*>(p.Ptr(p.Reserve(bytes, 2)));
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
      volume_table_(Place<uint8_t>(p, 65 * 256)),
      period_table_(Place<uint16_t>(p, sizeof kPeriodTable)),
      vibrato_table_(Place<uint8_t>(p, sizeof kVibratoTable)),
      voices_(Place<Voice>(p, 4 * sizeof(Voice))),
      enabled_(Place<uint8_t>(p, 4)),
      seq_(Place<Sequencer>(p, sizeof(Sequencer))),
      vector_mixer_(form == MixerForm::kFastest && VectorMixerAvailable()) {
  std::memcpy(period_table_, kPeriodTable, sizeof kPeriodTable);
  std::memcpy(vibrato_table_, kVibratoTable, sizeof kVibratoTable);
}

uint16_t Player::period_table(int row, int index) const {
  return period_table_[row * 36 + index];
}

int Player::NoteIndex(uint16_t period) const {
  for (int n = 0; n < 36; ++n)
    if (period_table_[n] == period) return n;
  return -1;
}

uint8_t Player::sample_count(uint16_t module) {
  return *Host(module, ModuleHeader::kSampleCount);
}
uint8_t Player::pattern_count(uint16_t module) {
  return *Host(module, ModuleHeader::kPatternCount);
}
SampleEntry Player::sample_entry(uint16_t module, int sample) {
  SampleEntry e;
  std::memcpy(&e, Host(module, static_cast<uint16_t>(ModuleHeader::kSamples + (sample - 1) * 12)),
              sizeof e);
  return e;
}

void Player::StartSong(uint16_t module) {
  Sequencer& s = *seq_;
  s.module = module;
  std::memcpy(s.samples, Host(module, ModuleHeader::kSamples), sizeof s.samples);
  s.next_row = 64;
  s.next_order = 0;
  s.current_order = 0;
  s.pattern = 0;
  s.speed = 6;
  s.ticks_left = 6;
  s.song_running = 1;
  samples_per_tick = base_samples_per_tick.get();
  tick_countdown = base_samples_per_tick.get();
  std::memset(voices_, 0, 4 * sizeof(Voice));
  std::memset(enabled_, 1, 4);
  s.pending_break = 0;
  s.loop_start_row = 0;
  s.loop_count = 0;
  s.delay_count = 0;
  // A song without order positions has nothing to play: it has ended before it began, and
  // its voices stay silent.
  if (*Host(module, ModuleHeader::kSongLength) == 0) {
    s.song_running = 0;
    std::memset(enabled_, 0, 4);
  }
}

bool Player::IsSongRunning() {
  p_.pc().Sync();
  return seq_->song_running != 0;
}

uint16_t Player::TakeSyncValue() {
  // The sample interrupt is held off between the read and the clear, so a sync effect of
  // the handler lands either before the take (and is taken) or after it (and survives).
  auto& m = p_.pc();
  m.Sync();
  uint16_t flags = m.SaveFlags();
  m.Cli();
  uint8_t v = seq_->sync_value;
  seq_->sync_value = 0;
  m.RestoreFlags(flags);
  return v;
}

}  // namespace quavel::player
