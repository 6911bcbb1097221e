#pragma once
// The extended-memory store: the XMS driver found at start-up, its blocks, and moves between
// a block and conventional memory. Every move goes through the one 64 KB TransferBuffer and
// the one XmsMoveRecord, whose every field is written before each move.
#include <cstdint>
#include <optional>

#include "platform/record.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::sys {

class XmsStore {
 public:
  XmsStore(Program& p, Files& files);

  // Multiplex 4300h (answer 80h: installed), then 4310h for the entry point.
  bool DetectXms();
  // Driver function 09h: a store of the given kilobytes, or nothing.
  std::optional<uint16_t> XmsAlloc(uint16_t kilobytes);
  void XmsFree(uint16_t handle);
  // Driver function 0Bh with the record as it stands.
  void XmsMove();
  // Fills the record for a move from the TransferBuffer's start into the store, or back,
  // with the length made even (the byte after an odd chunk travels too).
  void MoveIntoStore(uint16_t handle, uint32_t store_offset, uint32_t length);
  void MoveOutOfStore(uint16_t handle, uint32_t store_offset, uint32_t length);

  void AllocTransferBuffer();
  void FreeTransferBuffer();
  uint16_t transfer_buffer() const { return transfer_.get(); }
  uint16_t move_record() const { return record_; }  // data-segment offset, 16 bytes

 private:
  void FillMoveRecord(uint32_t length, uint16_t src_handle, uint32_t src_offset,
                      uint16_t dst_handle, uint32_t dst_offset);
  Program& p_;
  Files& files_;
  Var<uint32_t> entry_;     // the driver's far entry point, offset in the low word
  Var<uint16_t> transfer_;  // segment of the TransferBuffer, 0 when there is none
  uint16_t record_;         // the XmsMoveRecord
};

}  // namespace quavel::sys
