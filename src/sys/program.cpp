#include "sys/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quavel::sys {

Program::Program(platform::Pc& pc, const platform::EntryRegs& entry)
    : pc_(pc),
      mem_(pc.mem()),
      entry_(entry),
      data_(platform::RamRecordView(mem_, entry.ds, 0, 0xFFFF).data()) {
  message_ = Reserve(160);
}

uint16_t Program::Reserve(uint32_t bytes, uint16_t align) {
  // With next_ at 13h and align 2 the block starts at 14h; one that ends exactly at 10000h still
  // fits.
  next_ = (next_ + align - 1) / align * align;
  if (next_ + bytes > 0x10000) {
    // The program's data is fixed at build time; outgrowing 64 KB is a fault of the build.
    std::fprintf(stderr, "quavel: data segment full (%u bytes more asked)\n", bytes);
    std::abort();
  }
  uint16_t off = static_cast<uint16_t>(next_);
  std::memset(Ptr(off), 0, bytes);
  next_ += bytes;
  return off;
}

void Program::ShrinkMemory() {
  platform::Regs r;
  r.ax = 0x4A00;
  r.es = psp();
  r.bx = static_cast<uint16_t>((entry_.ss - psp()) + entry_.sp / 15);
  Dos(r);
}

uint16_t Program::String(std::string_view s) {
  // The extra byte is the terminator: Reserve has zeroed it and the copy stops short of it.
  uint16_t off = Reserve(static_cast<uint32_t>(s.size() + 1), 1);
  std::memcpy(Ptr(off), s.data(), s.size());
  return off;
}

platform::FarPtr Program::RegisterHandler(std::string name, platform::Handler fn,
                                          platform::BatchHandler batch) {
  return pc_.RegisterHandler(cs(), std::move(name), std::move(fn), std::move(batch));
}

platform::Regs Program::Print(uint16_t text) {
  platform::Regs r;
  r.ax = 0x0900;
  r.ds = ds();
  r.dx = text;
  return Dos(r);
}

Program::DosError Program::ExtendedError() {
  platform::Regs r;
  r.ax = 0x5900;
  r.bx = 0;  // the DOS version this call asks about: 0 for DOS 3 and later
  r = Dos(r);
  return {r.ax, r.bh(), r.bl(), r.ch()};
}

std::string Program::Environment(std::string_view name) {
  const uint16_t env = platform::RecordView(mem_, psp(), 0).Get<platform::PspRecord::Environment>();
  // DOS's environment is at most 32 KB; each string ends in a zero, the last one is empty.
  std::string s;
  for (uint32_t i = 0; i < 0x8000; ++i) {
    const uint8_t c = mem_.Read8(env, static_cast<uint16_t>(i));
    if (c != 0) {
      s.push_back(static_cast<char>(c));
      continue;
    }
    if (s.empty()) break;
    if (s.size() > name.size() && s.compare(0, name.size(), name) == 0 && s[name.size()] == '=')
      return s.substr(name.size() + 1);
    s.clear();
  }
  return {};
}

void Program::OnFailure(std::string what, std::function<void()> restore) {
  restore_.emplace_back(std::move(what), std::move(restore));
}

void Program::DropFailureHandler(const std::string& what) {
  auto it = std::find_if(restore_.rbegin(), restore_.rend(),
                         [&](const auto& e) { return e.first == what; });
  // A reverse iterator's base() is one element further on, hence next(). Of several equal names
  // only the newest goes.
  if (it != restore_.rend()) restore_.erase(std::next(it).base());
}

void Program::Fail(const std::string& message) {
  // Give the machine back, newest first; a restore that fails itself must not stop the rest.
  auto restore = std::move(restore_);
  restore_.clear();
  for (auto it = restore.rbegin(); it != restore.rend(); ++it) it->second();
  std::string line = message + "\r\n";
  std::replace(line.begin(), line.end(), '$', '?');
  if (line.size() > kMaxMessage + 2) line = line.substr(0, kMaxMessage) + "\r\n";
  std::memcpy(Ptr(message_), line.data(), line.size());
  *Ptr(static_cast<uint16_t>(message_ + line.size())) = '$';
  platform::Regs r = Print(message_);
  r.ax = 0x4C01;
  Dos(r);
  std::abort();  // DOS 4Ch does not come back
}

}  // namespace quavel::sys
