/*
 * Keeps data in extended memory through far calls to the XMS driver, with the function number in
 * AH. DetectXms must succeed first, since it stores the entry point the other driver calls use.
 * The transfer buffer must exist before a move: MoveIntoStore sends what the caller put there, and
 * MoveOutOfStore leaves its data there.
 */
#include "sys/xms_store.h"

namespace quavel::sys {

using platform::FarPtr;
using platform::Regs;

XmsStore::XmsStore(Program& p, Files& files)
    : p_(p),
      files_(files),
      entry_(p),
      transfer_(p),
      record_(p.Reserve(platform::XmsMoveRecord::kBytes)) {}

bool XmsStore::DetectXms() {
  auto& m = p_.pc();
  Regs r;
  r.ax = 0x4300;
  m.Int(0x2F, r);
  if (r.al() != 0x80) return false;
  r = {};
  r.ax = 0x4310;
  m.Int(0x2F, r);
  entry_ = FarPtr{r.bx, r.es}.Packed();
  return true;
}

std::optional<uint16_t> XmsStore::XmsAlloc(uint16_t kilobytes) {
  Regs r;
  r.ax = 0x0900;
  r.dx = kilobytes;
  p_.pc().CallFar(FarPtr::FromPacked(entry_), r);
  // AX = 0 is the driver's failure answer; otherwise DX holds the new block's handle.
  if (r.ax == 0) return std::nullopt;
  return r.dx;
}

void XmsStore::XmsFree(uint16_t handle) {
  Regs r;
  r.ax = 0x0A00;
  r.dx = handle;
  p_.pc().CallFar(FarPtr::FromPacked(entry_), r);
}

void XmsStore::XmsMove() {
  Regs r;
  r.ax = 0x0B00;
  // The driver reads the record at DS:SI, so it has to lie in emulated memory.
  r.ds = p_.ds();
  r.si = record_;
  p_.pc().CallFar(FarPtr::FromPacked(entry_), r);
}

// A length of 513 goes in as 514, while 512 stays.
void XmsStore::FillMoveRecord(uint32_t length, uint16_t src_handle, uint32_t src_offset,
                              uint16_t dst_handle, uint32_t dst_offset) {
  using platform::XmsMoveRecord;
  const platform::RecordView move(p_.mem(), p_.ds(), record_);
  // The driver refuses an odd length: the byte after an odd chunk travels with it.
  move.Set<XmsMoveRecord::Length>((length + 1) & ~1u);
  move.Set<XmsMoveRecord::SourceHandle>(src_handle);
  move.Set<XmsMoveRecord::SourceOffset>(src_offset);
  move.Set<XmsMoveRecord::DestHandle>(dst_handle);
  move.Set<XmsMoveRecord::DestOffset>(dst_offset);
}

void XmsStore::MoveIntoStore(uint16_t handle, uint32_t store_offset, uint32_t length) {
  // Handle 0 means conventional memory, and the offset is then a packed far address: segment 2000h
  // gives 20000000h.
  FillMoveRecord(length, 0, FarPtr{0, transfer_.get()}.Packed(), handle, store_offset);
  XmsMove();
}

void XmsStore::MoveOutOfStore(uint16_t handle, uint32_t store_offset, uint32_t length) {
  FillMoveRecord(length, handle, store_offset, 0, FarPtr{0, transfer_.get()}.Packed());
  XmsMove();
}

void XmsStore::AllocTransferBuffer() {
  auto seg = files_.AllocBlock(4096);
  if (!seg) p_.Fail("not enough conventional memory for the 64 KB transfer buffer");
  transfer_ = *seg;
}

void XmsStore::FreeTransferBuffer() {
  if (transfer_.get()) files_.FreeBlock(transfer_.get());
  // Zero marks the buffer as gone, so a second call frees nothing.
  transfer_ = 0;
}

}  // namespace quavel::sys
