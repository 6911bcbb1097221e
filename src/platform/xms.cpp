#include "platform/xms.h"

#include "platform/bus.h"
#include "platform/record.h"

namespace quavel::platform {

namespace {
// A failed call: AX 0 and the error code in BL.
void Fail(Regs& r, uint8_t code) {
  r.ax = 0;
  r.set_bl(code);
}
}  // namespace

uint16_t Xms::NextHandle() {
  // Handle 0 is not a block: in a move record it names conventional memory. The count goes
  // round after 65535 handles and passes over 0 and over the handles still taken (at most
  // 32 of them), so a driver that has run for long never hands out one of them.
  for (;;) {
    const uint16_t h = next_handle_;
    next_handle_ = static_cast<uint16_t>(h + 1);
    if (h != 0 && blocks_.find(h) == blocks_.end()) return h;
  }
}

Xms::Xms(Bus& bus) : bus_(bus), free_kb_(bus.config().xms_free_kb) {
  entry_ = bus.RegisterHandler(kSegment, "xms driver", [this](Regs& r) { Call(r); });
  auto mux = bus.RegisterHandler(kSegment, "multiplex", [this](Regs& r) { Multiplex(r); });
  bus.SetVector(0x2F, mux);
}

const std::vector<uint8_t>* Xms::Block(uint16_t handle) const {
  auto it = blocks_.find(handle);
  return it == blocks_.end() ? nullptr : &it->second;
}

void Xms::Multiplex(Regs& r) {
  if (!bus_.config().xms_present) return;  // nobody answers: AL stays as it was
  if (r.ax == 0x4300) {
    r.set_al(0x80);
  } else if (r.ax == 0x4310) {
    r.bx = entry_.off;
    r.es = entry_.seg;
  }
}

void Xms::Call(Regs& r) {
  switch (r.ah()) {
    case 0x00:  // version: XMS 3.0, driver 3.95, HMA present
      r.ax = 0x0300;
      r.bx = 0x0395;
      r.dx = 0x0001;
      return;
    case 0x08: {  // free extended memory
      r.ax = static_cast<uint16_t>(free_kb_ > 0xFFFF ? 0xFFFF : free_kb_);
      r.dx = r.ax;
      r.set_bl(0);
      return;
    }
    case 0x09: {  // allocate DX kilobytes
      if (r.dx > free_kb_) return Fail(r, kOutOfMemory);
      if (blocks_.size() >= 32) return Fail(r, kNoHandles);
      uint16_t h = NextHandle();
      blocks_[h].assign(static_cast<size_t>(r.dx) * 1024, 0);
      free_kb_ -= r.dx;
      r.ax = 1;
      r.dx = h;
      return;
    }
    case 0x0A: {  // free a handle
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return Fail(r, kInvalidHandle);
      free_kb_ += static_cast<uint32_t>(it->second.size() / 1024);
      blocks_.erase(it);
      r.ax = 1;
      return;
    }
    case 0x0B:
      Move(r);
      return;
    default:
      Fail(r, kNotImplemented);
  }
}

// The extended memory move structure at DS:SI (XmsMoveRecord). Handle 0 is conventional
// memory and its offset a real-mode segment:offset.
void Xms::Move(Regs& r) {
  auto& mem = bus_.mem();
  const RecordView move(mem, r.ds, r.si);
  uint32_t len = move.Get<XmsMoveRecord::Length>();
  uint16_t sh = move.Get<XmsMoveRecord::SourceHandle>();
  uint32_t so = move.Get<XmsMoveRecord::SourceOffset>();
  uint16_t dh = move.Get<XmsMoveRecord::DestHandle>();
  uint32_t doff = move.Get<XmsMoveRecord::DestOffset>();
  if (len & 1) return Fail(r, kInvalidLength);
  const uint8_t* src = nullptr;  // the blocks' bytes at the move's offsets
  uint8_t* dst = nullptr;
  if (sh) {
    auto it = blocks_.find(sh);
    if (it == blocks_.end()) return Fail(r, kInvalidSourceHandle);
    if (static_cast<uint64_t>(so) + len > it->second.size()) return Fail(r, kInvalidLength);
    src = it->second.data() + so;
  }
  if (dh) {
    auto it = blocks_.find(dh);
    if (it == blocks_.end()) return Fail(r, kInvalidDestHandle);
    if (static_cast<uint64_t>(doff) + len > it->second.size()) return Fail(r, kInvalidLength);
    dst = it->second.data() + doff;
  }
  uint32_t slin = FarPtr::FromPacked(so).Linear();
  uint32_t dlin = FarPtr::FromPacked(doff).Linear();
  // Between a block and conventional memory in one copy; otherwise byte by byte upwards
  // (the order an overlapping move within one memory shows).
  if (src && !dst) {
    mem.CopyInPhys(dlin, src, len);
  } else if (dst && !src) {
    mem.CopyOutPhys(slin, dst, len);
  } else {
    for (uint32_t i = 0; i < len; ++i) {
      uint8_t v = src ? src[i] : mem.ReadPhys(slin + i);
      if (dst)
        dst[i] = v;
      else
        mem.WritePhys(dlin + i, v);
    }
  }
  r.ax = 1;
  r.set_bl(0);
}

}  // namespace quavel::platform
