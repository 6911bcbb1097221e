// The effects, one block each with its parts side by side: OnRow, what the command does when
// its row is read (take its parameter, mark a loop, set the speed), and OnTick, what it does on
// every tick of that row, the row tick included. One effect (9xx) acts on the note its cell
// starts instead (OnNote). A part an effect does not have is left out of its block: no row
// part does nothing, no tick part plays the note as it stands.
//
// Every tick part ends by setting the step from the period then in force, so an arpeggio or
// vibrato offset lasts exactly one tick.
//
// The blocks are reached through tables of plain function pointers, indexed by the effect's
// number (and, for Exy, by x), built from the blocks at compile time: a dispatch is one
// indexed call, and a block that names no part gets the default one.
#include <algorithm>
#include <array>
#include <type_traits>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

struct Player::Effects {
  static void NoRow(Player& /*p*/, Voice& /*v*/, uint8_t /*x*/, uint8_t /*row*/) {}
  static void PlainNote(Player& p, Voice& v, uint8_t /*x*/) { p.SetVoiceStep(v, v.period); }
  static constexpr EffectParts kNoEffect = {nullptr, NoRow, PlainNote, 0, false};

  // The volume step of Axy, 5xy and 6xy: x up if x is not 0 (y is then ignored), else y down,
  // within 0..64.
  static void SlideVolume(Voice& v, uint8_t x) {
    uint8_t up = x >> 4, down = x & 0x0F;
    if (up != 0)
      v.volume = static_cast<uint8_t>(std::min(v.volume + up, 64));
    else
      v.volume = static_cast<uint8_t>(std::max(v.volume - down, 0));
    v.volume_row = v.volume;
  }

  // 4xy and 7xy keep speed x and depth y in one byte; a nibble of 0 keeps the last one given.
  static void KeepSpeedAndDepth(uint8_t& cmd, uint8_t x) {
    if (x & 0x0F) cmd = static_cast<uint8_t>((cmd & 0xF0) | (x & 0x0F));
    if (x & 0xF0) cmd = static_cast<uint8_t>((cmd & 0x0F) | (x & 0xF0));
  }

  // --- Pitch.

  // 0xy: the row's note, then x semitones up, then y up, one a tick, round and round; the
  // count goes on from row to row. 000 is no effect and leaves the last notes as they were.
  struct Arpeggio {
    static constexpr Effect kEffect = Effect::kArpeggio;
    // The three notes: the playing period is placed at the first table note at or below it,
    // and a step past B-3 stays at B-3.
    static void OnRow(Player& p, Voice& v, uint8_t x) {
      if (x == 0) return;
      uint16_t base = v.period;
      int n = 35;
      for (int i = 0; i < 36; ++i) {
        if (p.PeriodAt(i) <= base) {
          n = i;
          break;
        }
      }
      v.arp_period[0] = base;
      v.arp_period[1] = p.PeriodAt(std::min(n + (x >> 4), 35));
      v.arp_period[2] = p.PeriodAt(std::min(n + (x & 0x0F), 35));
    }
    static void OnTick(Player& p, Voice& v, uint8_t x) {
      if (x == 0) {
        p.SetVoiceStep(v, v.period);
        return;
      }
      uint16_t period = v.arp_period[v.arp_counter <= 2 ? v.arp_counter : 0];
      v.arp_counter = static_cast<uint8_t>(v.arp_counter >= 2 ? 0 : v.arp_counter + 1);
      p.SetVoiceStep(v, period);
    }
  };

  // 1xx: the period xx lower every tick, the row tick too; it stops at B-3, and a period
  // above C-1 comes down to C-1 at once.
  struct PortamentoUp {
    static constexpr Effect kEffect = Effect::kPortamentoUp;
    static void OnTick(Player& p, Voice& v, uint8_t x) {
      auto period = static_cast<int16_t>(v.period - x);
      if (period < static_cast<int16_t>(kSlideMin)) period = kSlideMin;
      if (period > static_cast<int16_t>(kSlideMax)) period = kSlideMax;
      v.period = static_cast<uint16_t>(period);
      p.SetVoiceStep(v, v.period);
    }
  };

  // 2xx: the period xx higher every tick, the row tick too; it stops at C-1 (and a period
  // below B-3 comes up to B-3).
  struct PortamentoDown {
    static constexpr Effect kEffect = Effect::kPortamentoDown;
    static void OnTick(Player& p, Voice& v, uint8_t x) {
      auto period = static_cast<int16_t>(v.period + x);
      if (period > static_cast<int16_t>(kSlideMax)) period = kSlideMax;
      if (period < static_cast<int16_t>(kSlideMin)) period = kSlideMin;
      v.period = static_cast<uint16_t>(period);
      p.SetVoiceStep(v, v.period);
    }
  };

  // 3xx: the cell's note becomes the target instead of starting (StartNote), and the period
  // moves by the portamento speed towards it and stops on it.
  struct TonePortamento {
    static constexpr Effect kEffect = Effect::kTonePortamento;
    // The speed in periods per tick; 300 keeps the last speed.
    static void OnRow(Player& /*p*/, Voice& v, uint8_t x) {
      if (x != 0) v.porta_speed = x;
    }
    // A target outside the table's periods (0 before any note was given to slide to) leaves
    // the period alone.
    static void OnTick(Player& p, Voice& v, uint8_t /*x*/) {
      uint16_t target = v.porta_target;
      if (target < kMinPeriod || target > kMaxPeriod) {
        p.SetVoiceStep(v, v.period);
        return;
      }
      if (target > v.period) {
        v.period = static_cast<uint16_t>(v.period + v.porta_speed);
        if (v.period > target) v.period = target;
      } else if (target < v.period) {
        v.period = static_cast<uint16_t>(v.period - v.porta_speed);
        if (static_cast<int16_t>(v.period) < static_cast<int16_t>(target)) v.period = target;
      }
      p.SetVoiceStep(v, v.period);
    }
  };

  // 4xy: the pitch swings round the period along the sine table, a whole cycle in 64 / x
  // ticks and up to 255 * y / 128 periods either way; the period itself stays.
  struct Vibrato {
    static constexpr Effect kEffect = Effect::kVibrato;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t x) { KeepSpeedAndDepth(v.vibrato_cmd, x); }
    static void OnTick(Player& p, Voice& v, uint8_t /*x*/) {
      unsigned delta = p.vibrato_table_[(v.vibrato_pos >> 2) & 31] * (v.vibrato_cmd & 0x0F) / 128u;
      auto period =
          static_cast<uint16_t>(v.vibrato_pos >= 128 ? v.period - delta : v.period + delta);
      v.vibrato_pos = static_cast<uint8_t>(v.vibrato_pos + 4 * (v.vibrato_cmd >> 4));
      p.SetVoiceStep(v, period);
    }
  };

  // 5xy: Axy's volume slide, then 3xx's portamento at the speed the last 3xx gave; the
  // cell's note becomes the target as with 3xx.
  struct TonePortamentoVolumeSlide {
    static constexpr Effect kEffect = Effect::kTonePortamentoVolumeSlide;
    static void OnTick(Player& p, Voice& v, uint8_t x) {
      SlideVolume(v, x);
      TonePortamento::OnTick(p, v, x);
    }
  };

  // 6xy: Axy's volume slide, then 4xy's vibrato with the last speed and depth.
  struct VibratoVolumeSlide {
    static constexpr Effect kEffect = Effect::kVibratoVolumeSlide;
    static void OnTick(Player& p, Voice& v, uint8_t x) {
      SlideVolume(v, x);
      Vibrato::OnTick(p, v, x);
    }
  };

  // E1y: the period y lower, once, at the row tick (and again on each row EEy holds); never
  // past B-3.
  struct FineSlideUp {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kFineSlideUp;
    static constexpr bool kAgainOnHeldRow = true;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t y) {
      auto period = static_cast<int16_t>(v.period - y);
      v.period = static_cast<uint16_t>(period < kSlideMin ? kSlideMin : period);
    }
  };

  // E2y: the period y higher, once, at the row tick (and again on each row EEy holds); never
  // past C-1.
  struct FineSlideDown {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kFineSlideDown;
    static constexpr bool kAgainOnHeldRow = true;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t y) {
      v.period = std::min<uint16_t>(static_cast<uint16_t>(v.period + y), kSlideMax);
    }
  };

  // E5y: the playing note in finetune row y, at once. A period that is not a note of the
  // finetune-0 row stays as it is.
  struct SetFinetune {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kSetFinetune;
    static void OnRow(Player& p, Voice& v, uint8_t y) {
      int n = p.NoteIndex(v.period);
      if (n >= 0) {
        v.period = p.PeriodAt(y * 36 + n);
        p.SetVoiceStep(v, v.period);
      }
    }
  };

  // --- Volume.

  // 7xy: the mixed volume swings round the voice's volume like 4xy's pitch, up to
  // 255 * y / 64 steps either way, within 0..64; the voice's volume itself stays.
  struct Tremolo {
    static constexpr Effect kEffect = Effect::kTremolo;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t x) { KeepSpeedAndDepth(v.tremolo_cmd, x); }
    static void OnTick(Player& p, Voice& v, uint8_t /*x*/) {
      unsigned delta = p.vibrato_table_[(v.tremolo_pos >> 2) & 31] * (v.tremolo_cmd & 0x0F) / 64u;
      int vol = v.tremolo_pos >= 128 ? v.volume - static_cast<int>(delta)
                                     : v.volume + static_cast<int>(delta);
      v.volume_row = static_cast<uint8_t>(std::clamp(vol, 0, 64));
      v.tremolo_pos = static_cast<uint8_t>(v.tremolo_pos + 4 * (v.tremolo_cmd >> 4));
      p.SetVoiceStep(v, v.period);
    }
  };

  // Axy: the volume x up or y down every tick, the row tick too.
  struct VolumeSlide {
    static constexpr Effect kEffect = Effect::kVolumeSlide;
    static void OnTick(Player& p, Voice& v, uint8_t x) {
      SlideVolume(v, x);
      p.SetVoiceStep(v, v.period);
    }
  };

  // Cxx: the voice's volume, at most 64 (the loader has cut larger values already).
  struct SetVolume {
    static constexpr Effect kEffect = Effect::kSetVolume;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t x) { v.volume = std::min<uint8_t>(x, 64); }
  };

  // EAy: the volume y higher, once (and again on each row EEy holds), at most 64.
  struct FineVolumeUp {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kFineVolumeUp;
    static constexpr bool kAgainOnHeldRow = true;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t y) {
      v.volume = static_cast<uint8_t>(std::min(v.volume + y, 64));
    }
  };

  // EBy: the volume y lower, once (and again on each row EEy holds), at least 0.
  struct FineVolumeDown {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kFineVolumeDown;
    static constexpr bool kAgainOnHeldRow = true;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t y) {
      v.volume = static_cast<uint8_t>(std::max(v.volume - y, 0));
    }
  };

  // --- The sample.

  // 9xx: the note starts xx * 256 bytes into its sample. Only a cell with a note does this;
  // the position is kept for a later note without a sample number (TriggerNote).
  struct SampleOffset {
    static constexpr Effect kEffect = Effect::kSampleOffset;
    static void OnNote(Player& /*p*/, Voice& v, uint8_t x) {
      v.sample_offset = static_cast<uint16_t>(x << 8);
      v.offset = v.sample_offset;
    }
  };

  // E9y: the sample starts again every y ticks, the row tick counting as the first of them
  // (E93 restarts on ticks 2 and 5 of a six-tick row). Only the byte offset goes back to 0:
  // the fraction, the end and the loop stay, so a looped sample keeps looping. E90 does
  // nothing.
  struct Retrigger {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kRetrigger;
    static constexpr uint8_t kTickCode = kTickRetrigger;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t y) {
      if (y != 0) {
        v.retrig_interval = y;
        v.retrig_countdown = y;
        v.tick_effect = kTickCode;
      } else {
        v.tick_effect = kTickNone;
      }
    }
    static void OnTick(Player& p, Voice& v, uint8_t /*x*/) {
      if (--v.retrig_countdown == 0) {
        v.retrig_countdown = v.retrig_interval;
        v.offset = 0;
      }
      p.SetVoiceStep(v, v.period);
    }
  };

  // ECy: the volume goes to 0 on tick y of the row (the row tick is tick 0); EC0 cuts at once.
  struct NoteCut {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kNoteCut;
    static constexpr uint8_t kTickCode = kTickNoteCut;
    static void OnRow(Player& /*p*/, Voice& v, uint8_t y) {
      v.cut_countdown = y;
      v.tick_effect = kTickCode;
    }
    static void OnTick(Player& p, Voice& v, uint8_t /*x*/) {
      if (v.cut_countdown != 0) {
        --v.cut_countdown;
      } else {
        v.volume = 0;
        v.volume_row = 0;
      }
      p.SetVoiceStep(v, v.period);
    }
  };

  // --- The song's course: the sequencer's state, shared by the four voices.

  // 8xx: a value for the show, which takes it with TakeSyncValue to time its pictures to the
  // music; the sound does not change.
  struct Sync {
    static constexpr Effect kEffect = Effect::kSync;
    static void OnRow(Player& p, Voice& /*v*/, uint8_t x) { p.seq_.sync_value = x; }
  };

  // Bxx: the next row is row 0 of order position xx. A position past the song's end ends the
  // song (AdvanceOrder). Together with a Dxx in the same row, the break's row is taken too.
  struct PositionJump {
    static constexpr Effect kEffect = Effect::kPositionJump;
    static void OnRow(Player& p, Voice& /*v*/, uint8_t x) {
      p.seq_.next_order = x;
      p.seq_.next_row = 64;
    }
  };

  // Dxx: the next row is row xx (in decimal digits, as trackers show it) of the next order
  // position. A break reading 64 or more starts the next pattern at row 0 (AdvanceOrder).
  struct PatternBreak {
    static constexpr Effect kEffect = Effect::kPatternBreak;
    static void OnRow(Player& p, Voice& /*v*/, uint8_t x) {
      p.seq_.pending_break = x;
      p.seq_.next_row = 64;
    }
  };

  // Fxx: below 32 the speed in ticks per row; from 32 the tempo in beats per minute, which
  // sets the samples per tick from those of tempo 125 and restarts the tick count, so the
  // new tempo holds from the next tick on. F00 does nothing (it never stops the song).
  struct SetSpeed {
    static constexpr Effect kEffect = Effect::kSetSpeed;
    static void OnRow(Player& p, Voice& /*v*/, uint8_t x) {
      if (x >= 1 && x < kFirstTempo) {
        p.seq_.speed = x;
      } else if (x >= kFirstTempo) {
        auto spt = static_cast<uint16_t>(p.base_samples_per_tick.get() * 125u / x);
        p.samples_per_tick = spt;
        p.tick_countdown = spt;
      }
    }
  };

  // E6y: E60 marks the loop's first row; E6y plays from there y more times. The count is the
  // sequencer's, not the voice's, so loops in two voices share it; after the last pass the
  // mark goes back to row 0.
  struct PatternLoop {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kPatternLoop;
    static void OnRow(Player& p, Voice& /*v*/, uint8_t y, uint8_t row) {
      Sequencer& s = p.seq_;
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
  };

  // EEy: the row is held for y more rows' worth of ticks, in which no cell is read and only
  // the fine slides act again (RepeatFineSlide).
  struct PatternDelay {
    static constexpr ExtendedEffect kEffect = ExtendedEffect::kPatternDelay;
    static void OnRow(Player& p, Voice& /*v*/, uint8_t y) { p.seq_.delay_count = y; }
  };

  // Exy: the sub-command x, from its own table. E0, E3, E4, E7, E8, EDy and EFy are in no
  // block and play as no effect.
  struct Extended {
    static constexpr Effect kEffect = Effect::kExtended;
    static void OnRow(Player& p, Voice& v, uint8_t x, uint8_t row) {
      kExtendedParts[x >> 4].on_row(p, v, x & 0x0F, row);
    }
  };

  // --- The tables.

  // A block's parts; a row part may leave out the row number it does not need.
  template <class E>
  static constexpr EffectParts PartsOf() {
    EffectParts parts = kNoEffect;
    if constexpr (requires { E::OnNote; }) parts.on_note = E::OnNote;
    if constexpr (requires(Player & p, Voice & v) { E::OnRow(p, v, uint8_t{}, uint8_t{}); })
      parts.on_row = E::OnRow;
    else if constexpr (requires { E::OnRow; })
      parts.on_row = [](Player& p, Voice& v, uint8_t x, uint8_t /*row*/) { E::OnRow(p, v, x); };
    if constexpr (requires { E::OnTick; }) parts.on_tick = E::OnTick;
    // An Exy's tick part runs through the code its row part leaves in the voice, or never.
    if constexpr (std::is_same_v<decltype(E::kEffect), const ExtendedEffect>)
      static_assert(
          requires { E::OnTick; } == requires { E::kTickCode; },
          "an Exy tick part needs a tick code of its own, and a code a tick part");
    if constexpr (requires { E::kTickCode; }) parts.tick_code = E::kTickCode;
    if constexpr (requires { E::kAgainOnHeldRow; }) parts.again_on_held_row = E::kAgainOnHeldRow;
    return parts;
  }

  // Each block in the row of its number, the rows no block names as no effect; a number two
  // blocks claim does not compile.
  template <class... E>
  static constexpr std::array<EffectParts, 16> TableOf() {
    std::array<EffectParts, 16> table{};
    table.fill(kNoEffect);
    std::array<bool, 16> taken{};
    auto place = [&](auto number, EffectParts parts) {
      const auto i = static_cast<size_t>(number);
      if (taken[i]) throw "two effect blocks for one number";
      taken[i] = true;
      table[i] = parts;
    };
    (place(E::kEffect, PartsOf<E>()), ...);
    return table;
  }

  // What a voice's tick code runs: the tick part of the effect of that number, or of the Exy
  // whose row part left the code; kTickNone plays the note. An Exy tick code among the effect
  // numbers, or one two blocks claim, does not compile.
  static constexpr std::array<TickPart, kTickCodes> TicksOf(
      const std::array<EffectParts, 16>& effects, const std::array<EffectParts, 16>& extended) {
    std::array<TickPart, kTickCodes> ticks{};
    std::array<bool, kTickCodes> taken{};
    ticks.fill(PlainNote);
    for (size_t i = 0; i < effects.size(); ++i) ticks[i] = effects[i].on_tick;
    for (const EffectParts& e : extended) {
      if (e.tick_code == 0) continue;
      if (e.tick_code < effects.size() || e.tick_code >= kTickCodes || e.tick_code == kTickNone ||
          taken[e.tick_code])
        throw "an Exy tick code must be its own";
      taken[e.tick_code] = true;
      ticks[e.tick_code] = e.on_tick;
    }
    return ticks;
  }
};

constexpr std::array<Player::EffectParts, 16> Player::kEffectParts =
    Effects::TableOf<Effects::Arpeggio, Effects::PortamentoUp, Effects::PortamentoDown,
                     Effects::TonePortamento, Effects::Vibrato, Effects::TonePortamentoVolumeSlide,
                     Effects::VibratoVolumeSlide, Effects::Tremolo, Effects::Sync,
                     Effects::SampleOffset, Effects::VolumeSlide, Effects::PositionJump,
                     Effects::SetVolume, Effects::PatternBreak, Effects::Extended,
                     Effects::SetSpeed>();
constexpr std::array<Player::EffectParts, 16> Player::kExtendedParts =
    Effects::TableOf<Effects::FineSlideUp, Effects::FineSlideDown, Effects::SetFinetune,
                     Effects::PatternLoop, Effects::Retrigger, Effects::FineVolumeUp,
                     Effects::FineVolumeDown, Effects::NoteCut, Effects::PatternDelay>();
constexpr std::array<Player::TickPart, kTickCodes> Player::kTickParts =
    Effects::TicksOf(kEffectParts, kExtendedParts);

void Player::RepeatFineSlide(Voice& v) {
  if (v.tick_effect != TickCode(Effect::kExtended)) return;
  const EffectParts& e = kExtendedParts[v.tick_param >> 4];
  if (e.again_on_held_row) e.on_row(*this, v, v.tick_param & 0x0F, 0);
}

}  // namespace quavel::player
