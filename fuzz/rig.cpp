#include "rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/record.h"
#include "platform/xms.h"

namespace quavel::fuzz {

namespace {
platform::MachineConfig RigConfig() {
  platform::MachineConfig c;
  c.scan_out = false;           // nobody looks at the frames
  c.data_dir = "/nonexistent";  // every file comes from memory
  return c;
}
}  // namespace

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

std::vector<std::vector<uint8_t>> SplitInput(const uint8_t* data, size_t size, size_t parts) {
  static constexpr char kMarker[] = "-QUAVEL-";
  std::vector<std::vector<uint8_t>> out(parts);
  size_t part = 0, i = 0;
  while (i < size) {
    // The first byte is tested before memcmp, which libFuzzer watches: a call at every
    // byte of the input cost a fifth of the font target's time.
    if (part + 1 < parts && data[i] == kMarker[0] && i + 8 <= size &&
        std::memcmp(data + i, kMarker, 8) == 0) {
      ++part;
      i += 8;
      continue;
    }
    out[part].push_back(data[i++]);
  }
  return out;
}

LoadedMachine::LoadedMachine() : m(RigConfig()), entry(m.dos().LoadProgram()) {}

Rig::Rig() {
  p.ShrinkMemory();
  Require(xms.DetectXms(), "no XMS driver");
  xms.AllocTransferBuffer();
  g.SetGraphicsMode();
}

uint32_t Rig::ChainEnd() {
  auto& mem = m.mem();
  uint32_t seg = platform::Dos::kFirstMcb;
  for (int n = 0; n < 40000 && seg < platform::Dos::kMemoryTop; ++n) {
    char type = static_cast<char>(mem.Read8(static_cast<uint16_t>(seg), 0));
    if (type != 'M' && type != 'Z') return 0;
    uint32_t next = seg + 1u + mem.Read16(static_cast<uint16_t>(seg), 3);
    if (type == 'Z') return next == platform::Dos::kMemoryTop ? (seg + 1u) * 16u : 0;
    seg = next;
  }
  return 0;
}

void Rig::CheckChain(const char* when) {
  // The message is made only when it is needed: every input passes here.
  if (ChainEnd() == 0)
    Require(false, std::string("the chain of memory control blocks is broken ") + when);
}

void Rig::Freeze() {
  CheckChain("after the set-up");
  frozen_end_ = ChainEnd();
  // The snapshot ends where the last block's data begins: that block must be the free rest.
  const auto last = static_cast<uint16_t>(frozen_end_ / 16 - 1);
  Require(platform::RecordView(m.mem(), last, 0).Get<platform::McbRecord::Owner>() == 0,
          "the set-up left the last memory block taken");
  // The free memory above the chain's end starts cleared, as at power-on, whatever the
  // set-up left there; every reset clears again as far as the input's blocks reached, so
  // that no input sees what an earlier one left in a block (an input's outcome is its own).
  std::memset(m.mem().Ram() + frozen_end_, 0, platform::Dos::kMemoryTop * 16u - frozen_end_);
  m.dos().ResetBlockTop();
  ram_.assign(m.mem().Ram(), m.mem().Ram() + frozen_end_);
  taken_.clear();
  for (const auto& b : m.dos().Chain())
    if (b.owner != 0) taken_.emplace_back(b.seg, b.owner);
  xms_handles_ = m.xms().handles();
}

void Rig::Reset() {
  // Whatever the input did below the end of the chain (the data segment, the blocks, the
  // MCBs, the BIOS data area) goes back to the snapshot, and the memory above it that the
  // input's blocks reached is cleared.
  const uint32_t top = std::min(m.dos().block_top() * 16u, platform::Dos::kMemoryTop * 16u);
  const uint32_t end = std::max({frozen_end_, ChainEnd(), top});
  std::memcpy(m.mem().Ram(), ram_.data(), ram_.size());
  if (end > ram_.size()) std::memset(m.mem().Ram() + ram_.size(), 0, end - ram_.size());
  m.dos().ResetBlockTop();
  for (uint16_t h : m.xms().handles()) {
    bool kept = false;
    for (uint16_t k : xms_handles_) kept |= k == h;
    if (!kept) xms.XmsFree(h);
  }
  m.dos().ClearPrinted();
  m.dos().ClearOpened();
  m.dos().StopServingFromMemory();
}

int Rig::Run(const std::string& name, const uint8_t* data, size_t size,
             const std::function<void()>& step, bool gives_back) {
  m.dos().ServeFromMemory(name, data, size);
  int code = -1;
  try {
    step();
  } catch (const platform::ProgramExit& e) {
    code = e.code;
  }
  CheckChain("after the input");
  Require(m.dos().open_files() == 0, "a file was left open");
  if (code == -1 && gives_back) {
    for (const auto& b : m.dos().Chain()) {
      if (b.owner == 0) continue;
      bool kept = false;
      for (const auto& t : taken_) kept |= t.first == b.seg && t.second == b.owner;
      if (!kept)
        Require(false, "a block taken during the input was not given back (MCB " +
                           std::to_string(b.seg) + ", " + std::to_string(b.size) + " paragraphs)");
    }
    Require(m.xms().handles() == xms_handles_, "an extended-memory block was not given back");
  }
  Reset();
  return code;
}

int Rig::Run(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files_in,
             const std::function<void()>& step, bool gives_back) {
  for (size_t i = 1; i < files_in.size(); ++i)
    m.dos().ServeFromMemory(files_in[i].first, files_in[i].second.data(),
                            files_in[i].second.size());
  return Run(files_in[0].first, files_in[0].second.data(), files_in[0].second.size(), step,
             gives_back);
}

}  // namespace quavel::fuzz
