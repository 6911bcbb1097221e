#pragma once
// The program's sound path on a machine of its own: data segment, DOS memory handed back as
// at start-up, the player and the sound output, and a small module that plays a tone on
// every voice, for the sound layer's tests.
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/parallel_port.h"
#include "platform/sound_card.h"
#include "player/player.h"
#include "sound/output.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::testing {

struct RigOptions {
  platform::CardModel card = platform::CardModel::kSb16;
  uint16_t card_base = 0x220;
  // Bytes reserved in the data segment before the sound output's own, to move the
  // SoundBufferArea.
  uint32_t pad_before = 0;
  // The sound output takes its data-segment place before the player's.
  bool sound_first = false;
};

class SoundRig {
 public:
  explicit SoundRig(RigOptions o = {}) {
    platform::MachineConfig config;
    config.scan_out = false;
    config.card = o.card;
    config.card_base = o.card_base;
    fx_ = std::make_unique<MachineFixture>(config);
    program_ = std::make_unique<sys::Program>(fx_->m().pc(), fx_->entry());
    program_->ShrinkMemory();
    files_ = std::make_unique<sys::Files>(*program_);
    if (o.sound_first) {
      // The sound output keeps only a reference to the player until playback.
      if (o.pad_before) program_->Reserve(o.pad_before, 1);
      out_ = std::make_unique<sound::SoundOutput>(
          *program_, *reinterpret_cast<player::Player*>(player_storage_));
      player_ptr_ = new (player_storage_) player::Player(*program_, *files_);
    } else {
      player_ = std::make_unique<player::Player>(*program_, *files_);
      player_ptr_ = player_.get();
      if (o.pad_before) program_->Reserve(o.pad_before, 1);
      out_ = std::make_unique<sound::SoundOutput>(*program_, *player_);
    }
  }
  ~SoundRig() {
    out_.reset();
    if (!player_ && player_ptr_) player_ptr_->~Player();
  }
  SoundRig(const SoundRig&) = delete;
  SoundRig& operator=(const SoundRig&) = delete;

  platform::Machine& m() { return fx_->m(); }
  sys::Program& program() { return *program_; }
  player::Player& player() { return *player_ptr_; }
  sound::SoundOutput& out() { return *out_; }
  platform::SoundCard& card() { return m().sound_card(); }
  platform::ParallelPorts& lpt() { return m().parallel_ports(); }

  uint16_t Load(const ModWriter& w, const std::string& name = "song.mod") {
    fx_->data().Write(name, w.Bytes());
    auto mod = player_ptr_->LoadModule(program_->String(name), true);
    if (!mod) std::abort();
    return *mod;
  }
  uint16_t LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "real.mod") {
    fx_->data().Write(name, bytes);
    auto mod = player_ptr_->LoadModule(program_->String(name), true);
    if (!mod) std::abort();
    return *mod;
  }
  // A song of `patterns` patterns in which every voice plays a looped square wave from row
  // 0, each voice at its own period and volume, so that voices and pair sums differ.
  uint16_t LoadTones(int patterns = 1) {
    ModWriter w;
    std::vector<uint8_t> square(64);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i % 16) < 8 ? 0x70 : 0x90;
    std::vector<uint8_t> saw(64);
    for (size_t i = 0; i < saw.size(); ++i) saw[i] = static_cast<uint8_t>(i * 4);
    w.Sample(1, {32, 0, 64, 0, 32, square});
    w.Sample(2, {32, 0, 40, 0, 32, saw});
    std::vector<uint8_t> orders;
    for (int p = 0; p < patterns; ++p) orders.push_back(static_cast<uint8_t>(p));
    w.Orders(orders);
    const uint16_t periods[4] = {428, 339, 285, 214};
    for (int p = 0; p < patterns; ++p)
      for (int v = 1; v <= 4; ++v)
        w.Cell(p, 0, v, {periods[(v + p) % 4], static_cast<uint8_t>(v % 2 ? 1 : 2), 0, 0});
    return Load(w);
  }
  // Selection as the setup screen makes it.
  bool Select(uint16_t device, uint8_t level) {
    return out_->SelectOutput(device, out_->RequestedRate(device, level));
  }
  void Run(double seconds) {
    m().AdvanceTo(m().Now() + static_cast<platform::Time>(seconds * 1e12));
  }

 private:
  std::unique_ptr<MachineFixture> fx_;
  std::unique_ptr<sys::Program> program_;
  std::unique_ptr<sys::Files> files_;
  std::unique_ptr<player::Player> player_;
  std::unique_ptr<sound::SoundOutput> out_;
  alignas(player::Player) unsigned char player_storage_[sizeof(player::Player)];
  player::Player* player_ptr_ = nullptr;
};

// All frames of a device stream of one format, concatenated.
inline std::vector<uint8_t> Bytes(const std::vector<platform::PcmChunk>& chunks) {
  std::vector<uint8_t> all;
  for (const auto& c : chunks) all.insert(all.end(), c.data.begin(), c.data.end());
  return all;
}

}  // namespace quavel::testing
