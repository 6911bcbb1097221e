#pragma once
// Memory blocks and files: the program's whole access to DOS memory and DOS files. Each
// operation is one DOS service, or a fixed sequence of two or three, handed straight back.
// A block is named by its segment and is always one paragraph larger than asked for; two
// users rely on that slack (the scroller's shift reads one byte past its buffer, and an
// odd-length extended-memory move carries one byte more).
#include <cstdint>
#include <optional>
#include <string>

#include "sys/program.h"

namespace quavel::sys {

struct OpenedFile {
  uint16_t handle;
  uint32_t size;
};

class Files {
 public:
  explicit Files(Program& p) : p_(p) {}

  // DOS 48h with n + 1 paragraphs; the segment of the new block, or nothing on failure.
  std::optional<uint16_t> AllocBlock(uint16_t paragraphs);
  // DOS 49h; false when DOS refuses.
  bool FreeBlock(uint16_t segment);
  // DOS 3Dh read-only, then 42h to the end (the size) and back to the start.
  std::optional<OpenedFile> OpenFile(uint16_t name);
  // DOS 3Fh: bytes read, or nothing on failure.
  std::optional<uint16_t> ReadFile(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count);
  // DOS 42h; origin 0 start, 1 current position, 2 end.
  void SeekFile(uint16_t handle, uint8_t origin, int32_t distance);
  bool CloseFile(uint16_t handle);
  // The whole file (smaller than 64 KB) into a new block of size / 16 + 2 paragraphs.
  // It has no failure result: a file that does not open (OpenFailure says why), is too large,
  // or memory that runs out, ends the program through its failure path with a message that
  // names the file. `bytes`, when
  // given, receives the file's size: what of the block the file's data fills.
  uint16_t LoadFile(uint16_t name, uint16_t* bytes = nullptr);

  // The zero-terminated name at a data-segment offset, for messages.
  std::string NameAt(uint16_t name);

  // The failure line for a file that OpenFile has just refused: why, from DOS's extended
  // error (59h, which tells of the last call that failed: ask before any other call can), and
  // the data folder, from the program's environment: "quavel.016: is a folder, not a file (in
  // /usr/share/quavel)".
  std::string OpenFailure(uint16_t name);
  // The same from its parts; no folder, no "(in ...)". A line longer than the failure path
  // prints keeps the reason whole and the folder's end after "...".
  static std::string OpenFailureLine(const std::string& file, uint16_t code,
                                     const std::string& folder);

 private:
  Program& p_;
};

}  // namespace quavel::sys
