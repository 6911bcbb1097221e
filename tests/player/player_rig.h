#pragma once
// A machine with the program's data segment, DOS memory handed back as at start-up, and a
// player with the timing values of a mixing rate, for the player's tests.
#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::testing {

class PlayerRig {
 public:
  explicit PlayerRig(uint16_t mix_rate = 20000,
                     player::MixerForm form = player::MixerForm::kFastest) {
    platform::MachineConfig config;
    config.scan_out = false;
    fx_ = std::make_unique<MachineFixture>(config);
    program_ = std::make_unique<sys::Program>(fx_->m().pc(), fx_->entry());
    program_->ShrinkMemory();
    files_ = std::make_unique<sys::Files>(*program_);
    player_ = std::make_unique<player::Player>(*program_, *files_, form);
    SetRate(mix_rate);
    player_->BuildVolumeTable();
  }

  void SetRate(uint16_t mix_rate) {
    auto& p = *player_;
    p.mix_rate = mix_rate;
    p.base_samples_per_tick = static_cast<uint16_t>(mix_rate / 50);
    p.samples_per_tick = p.base_samples_per_tick.get();
    p.tick_countdown = p.base_samples_per_tick.get();
    p.rate_constant = static_cast<uint16_t>(3506176u / mix_rate);
  }

  player::Player& p() { return *player_; }
  // Voice n's record changed by f, which gets the voice as it stands in emulated memory; the
  // changed voice is stored back and returned.
  template <class F>
  player::Voice EditVoice(int n, F f) {
    player::Voice v = p().voice(n);
    f(v);
    p().set_voice(n, v);
    return v;
  }
  template <class F>
  void EditSequencer(F f) {
    player::Sequencer s = p().sequencer();
    f(s);
    p().set_sequencer(s);
  }
  platform::Machine& m() { return fx_->m(); }
  sys::Program& program() { return *program_; }
  sys::Files& files() { return *files_; }

  std::optional<uint16_t> Load(const std::vector<uint8_t>& bytes, bool cut = true,
                               const std::string& name = "song.mod") {
    fx_->data().Write(name, bytes);
    return player_->LoadModule(program_->String(name), cut);
  }
  uint16_t LoadOrDie(const ModWriter& w, bool cut = true) {
    auto m = Load(w.Bytes(), cut);
    if (!m) std::abort();
    return *m;
  }
  // StartSong, then the six ticks up to and including the one that reads row 0.
  void Start(uint16_t module) {
    player_->StartSong(module);
    for (int i = 0; i < 6; ++i) player_->PlayerTick();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) player_->PlayerTick();
  }
  // The paragraphs of the blocks that are taken, for leak checks.
  uint32_t TakenParagraphs() {
    uint32_t taken = 0;
    for (const auto& b : fx_->m().dos().Chain())
      if (b.owner != 0) taken += b.size;
    return taken;
  }

 private:
  std::unique_ptr<MachineFixture> fx_;
  std::unique_ptr<sys::Program> program_;
  std::unique_ptr<sys::Files> files_;
  std::unique_ptr<player::Player> player_;
};

// A sample of `words` words of a constant value, looping or not.
inline ModSample PlainSample(uint16_t words, uint8_t volume = 64, uint8_t fill = 0x40) {
  ModSample s;
  s.length_words = words;
  s.volume = volume;
  s.fill = fill;
  return s;
}

}  // namespace quavel::testing
