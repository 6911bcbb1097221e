#pragma once
// The module player: a loaded MOD module, four voices mixed through the VolumeTable, the row
// sequencer on its tick clock, the effects and the control interface the show uses.
//
// This header is the contract between the player and the sound output: the sound layer's
// selection sets the timing values below, and its sample handler calls MixMono or
// MixStereo once per output sample, counts TickCountdown down and calls PlayerTick when it
// reaches 0 (or calls the block forms, which must give exactly the same samples).
//
// Everything the player keeps lives in emulated memory: its tables, voices and sequencer
// state in the program's data segment, the module in DOS blocks.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "player/records.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::player {

// The two sums of the stereo mixing form: voices 1 + 4 and voices 2 + 3, each 0..510.
struct StereoSums {
  uint16_t a;
  uint16_t b;
};

// How the block forms mix: with the CPU's vector unit (AVX2) where it has one, or one sample
// at a time. Both give the same bytes; the choice is made once, when the player is built
// (tests and benchmarks build one of each).
enum class MixerForm : uint8_t { kFastest, kPlain };

class Player {
 public:
  Player(sys::Program& p, sys::Files& files, MixerForm form = MixerForm::kFastest);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // --- Module loading. The module is named by the segment of its header block.
  // `name` is a zero-terminated file name in the data segment.
  std::optional<uint16_t> LoadModule(uint16_t name, bool cut_at_loop_end);
  // Refused (false) while playback_active is set.
  bool FreeModule(uint16_t module);

  // --- Voices and mixer.
  void BuildVolumeTable();
  uint16_t MixMono();      // 0..1020, silence 512
  StereoSums MixStereo();  // each 0..510, silence 256
  // n output samples, each exactly as MixMono/MixStereo followed by the tick count
  // (TickCountdown decremented, PlayerTick when it reaches 0) would give them.
  void MixBlockMono(uint16_t* out, uint32_t n);
  void MixBlockStereo(StereoSums* out, uint32_t n);
  // The host's CPU has the vector unit the fastest form uses.
  static bool VectorMixerAvailable();
  // The step for a period in 108..907: floor(RateConstant * 256 / period); any other period
  // leaves the step as it is.
  void SetVoiceStep(Voice& v, uint16_t period);

  // --- Sequencer.
  void PlayerTick();
  // n ticks in a row with no output sample between them, exactly as n calls of PlayerTick
  // but with the tick state loaded from its records and stored back once (a tool or test
  // that steps the sequencer without mixing).
  void PlayerTicks(uint32_t n);

  // --- Player control.
  void StartSong(uint16_t module);
  bool IsSongRunning();      // a read of SongRunning: a synchronisation point
  uint16_t TakeSyncValue();  // takes and clears SyncValue in one step

  // --- Listening controls, for a module player's user (the show calls neither). Both are
  // operations of the main flow, like TakeSyncValue: each is a synchronisation point and
  // changes the player's records in the data segment while the sample interrupt is held off,
  // so the handler sees the change whole, from its next sample or tick on.
  //
  // The voice mask, one byte: bit n - 1 set mutes voice n (bits 4..7 are ignored). A muted
  // voice plays on unheard: its position, row and effects go on as before and only its part
  // of each output sample is the silence 128, so clearing its bit brings it back in time. 0,
  // the value at start-up, mixes every voice, the same bytes as a player without a mask;
  // StartSong leaves the mask alone, so a choice holds from one song to the next.
  void SetVoiceMask(uint8_t mask);
  uint8_t VoiceMask();
  // Moves the song to an order position (0 .. SongLength - 1): the row read at the next row
  // tick is row 0 of that position's pattern and the song goes on from there, with no break,
  // jump, pattern loop or pattern delay of the old position carried over; the speed, tempo
  // and voices go on as they are (the voices sound until the new rows give them notes).
  // After StartSong (before its first row) the song thus begins at that position. A song
  // that had ended plays again from there. False, with nothing changed, for a position past
  // the song's length.
  bool SetOrderPosition(uint8_t position);

  // --- The player's records in the data segment, for the sound layer's tests and tools
  // (the show never touches them): each read from emulated memory, or written to it, whole.
  // Voices are numbered 1..4 as the pattern columns.
  Voice voice(int n) { return VoiceRecord::Layout::Read(voice_records_[n - 1]); }
  void set_voice(int n, const Voice& v) { VoiceRecord::Layout::Write(voice_records_[n - 1], v); }
  uint8_t& voice_enabled(int n) { return enabled_[n - 1]; }
  Sequencer sequencer() { return SequencerRecord::Layout::Read(seq_record_); }
  void set_sequencer(const Sequencer& s) { SequencerRecord::Layout::Write(seq_record_, s); }
  const uint8_t* volume_table() const { return volume_table_; }
  uint16_t period_table(int row, int index) const;
  // A module's header fields, read from its header block.
  uint8_t sample_count(uint16_t module);
  uint8_t pattern_count(uint16_t module);
  SampleEntry sample_entry(uint16_t module, int sample);  // sample 1..31

  // Timing values, set by the device selection and used by the player.
  sys::Var<uint16_t> mix_rate;
  sys::Var<uint16_t> base_samples_per_tick;
  sys::Var<uint16_t> samples_per_tick;
  sys::Var<uint16_t> tick_countdown;
  sys::Var<uint16_t> rate_constant;
  // PlaybackActive: set and cleared by the sound layer's start and stop.
  sys::Var<uint8_t> playback_active;

 private:
  // Sequencer steps.
  void AdvanceOrder();
  void ReadRow();
  // `samples`: how many samples the module has.
  void DecodeCell(Voice& v, PatternCell cell, uint8_t row, uint8_t samples);
  void TriggerNote(Voice& v, uint16_t period, uint8_t sample, Effect effect, uint8_t x);
  void StartNote(Voice& v, uint16_t period, uint8_t sample, Effect effect, uint8_t x, bool start);
  void EndSong();
  // The effects (effects.cpp): each effect one block, its row part and its tick part side by
  // side. The tables below, built there from the blocks, hold a pointer to each part, so a
  // dispatch is one indexed call. For an extended effect x is the parameter's low nibble.
  struct Effects;
  using NotePart = void (*)(Player& p, Voice& v, uint8_t x);
  using RowPart = void (*)(Player& p, Voice& v, uint8_t x, uint8_t row);
  using TickPart = void (*)(Player& p, Voice& v, uint8_t x);
  struct EffectParts {
    NotePart on_note;  // what the cell's note starts with (nullptr: nothing)
    RowPart on_row;    // as the row is read
    TickPart on_tick;  // on each tick of the row, the row tick too
    // Exy: the tick code its row part leaves in the voice for its tick part (0: none), and
    // whether its row part acts again on each row that EEy holds.
    uint8_t tick_code;
    bool again_on_held_row;
  };
  static const std::array<EffectParts, 16> kEffectParts;     // by Effect
  static const std::array<EffectParts, 16> kExtendedParts;   // by ExtendedEffect
  static const std::array<TickPart, kTickCodes> kTickParts;  // by tick code
  void ApplyNoteEffect(Voice& v, Effect effect, uint8_t x) {
    if (const NotePart on_note = kEffectParts[static_cast<size_t>(effect)].on_note)
      on_note(*this, v, x);
  }
  void ApplyRowEffect(Voice& v, Effect effect, uint8_t x, uint8_t row) {
    kEffectParts[static_cast<size_t>(effect)].on_row(*this, v, x, row);
  }
  // A code past the table (none the player writes) plays the note as it stands.
  void ApplyTickEffect(Voice& v) {
    const uint8_t code = v.tick_effect;
    (code < kTickParts.size() ? kTickParts[code] : kTickParts[kTickNone])(*this, v, v.tick_param);
  }
  void RepeatFineSlide(Voice& v);  // the fine slides of a row that EEy holds
  // Loader steps.
  bool ReadPatterns(uint16_t module, uint16_t handle, uint8_t patterns);
  bool ReadSamples(uint16_t module, uint16_t handle, const uint32_t* file_lengths);
  void ReleaseModuleBlocks(uint16_t module);

  template <bool kStereo, class Out>
  void MixBlock(Out* out, uint32_t n);
  // Row 0 index of a period, or -1.
  int NoteIndex(uint16_t period) const;
  uint16_t PeriodAt(int i) const { return platform::LoadLittle<uint16_t>(period_table_ + 2 * i); }
  // Records in plain RAM: the module's header block and what it points at, the data segment.
  platform::RamRecordView ModuleRecord(uint16_t module) {
    return platform::RamRecordView(p_.mem(), module, 0, ModuleHeader::kParagraphs * 16);
  }
  SampleEntry ModuleSample(uint16_t module, int sample) {
    return SampleEntryRecord::Layout::Read(platform::RamRecordView(
        p_.mem(), module, ModuleHeader::SampleAt(sample), SampleEntryRecord::kBytes));
  }
  // The sequencer's copy of the playing module's entry for a sample 1..31.
  SampleEntry SequencerSample(int sample) {
    return SampleEntryRecord::Layout::Read(platform::RamRecordView(
        p_.mem(), p_.ds(), static_cast<uint16_t>(seq_offset_ + SequencerRecord::SampleAt(sample)),
        SampleEntryRecord::kBytes));
  }
  // A tick: the working copies loaded, the row and the effects, the copies stored back.
  void LoadTickState();
  void StoreTickState();
  void Tick();

  sys::Program& p_;
  sys::Files& files_;
  uint8_t* volume_table_;         // 65 rows of 256
  uint8_t* period_table_;         // 16 x 36 little-endian words
  uint8_t* vibrato_table_;        // 32
  uint16_t voices_offset_;        // the four VoiceRecords
  uint8_t* enabled_;              // one flag per voice
  sys::Var<uint8_t> voice_mask_;  // SetVoiceMask
  uint16_t seq_offset_;           // the SequencerRecord
  std::array<platform::RamRecordView, 4> voice_records_;
  platform::RamRecordView seq_record_;
  // The tick's working copies of the sequencer and the voices, like the registers the 8086
  // code held them in: loaded from their records when a tick begins and stored back when it
  // ends, so that the records hold the truth between ticks (the copies mean nothing then).
  Sequencer seq_{};
  Voice voices_[4]{};
  // The block forms' copies of the sample bytes a block reads (host memory, like registers:
  // emulated memory stays the truth).
  std::vector<uint8_t> mix_buffers_;
  const bool vector_mixer_;  // the block forms use the vector unit

 public:
  // Output samples of the ticks played since StartSong (it stops counting at its top): the
  // song's own clock, which a scene that waits for the end of its song reads to bound the
  // wait. Declared last, so that it takes its place in the data segment after everything
  // else the player holds there.
  sys::Var<uint32_t> samples_played;
};

}  // namespace quavel::player
