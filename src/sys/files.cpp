/*
 * Wraps DOS memory and file services: each call loads a fresh register set, goes through the
 * program's DOS entry and reads the carry flag as failure where it reports one. Names are offsets
 * into the program's data segment, while read targets are given as segment and offset. LoadFile
 * chains the rest: open and measure, allocate, read, close. Its failures end in the program's Fail
 * with a line naming the file, and where the file is open it is closed first.
 */
#include "sys/files.h"

#include <algorithm>

#include "platform/dos_errors.h"

namespace quavel::sys {

using platform::Regs;

std::optional<uint16_t> Files::AllocBlock(uint16_t paragraphs) {
  Regs r;
  r.ax = 0x4800;
  r.bx = static_cast<uint16_t>(paragraphs + 1);
  r = p_.Dos(r);
  if (r.cf) return std::nullopt;
  return r.ax;
}

bool Files::FreeBlock(uint16_t segment) {
  Regs r;
  r.ax = 0x4900;
  r.es = segment;
  return !p_.Dos(r).cf;
}

std::optional<OpenedFile> Files::OpenFile(uint16_t name) {
  Regs r;
  r.ax = 0x3D00;
  r.ds = p_.ds();
  r.dx = name;
  r = p_.Dos(r);
  if (r.cf) return std::nullopt;
  OpenedFile f{r.ax, 0};
  Regs s;
  s.ax = 0x4202;
  s.bx = f.handle;
  s = p_.Dos(s);
  // The seek to the end returns the new position in DX:AX, which is the size: DX = 1 and AX = 2
  // give 65538.
  f.size = (static_cast<uint32_t>(s.dx) << 16) | s.ax;
  s = {};
  s.ax = 0x4200;
  s.bx = f.handle;
  p_.Dos(s);
  return f;
}

std::optional<uint16_t> Files::ReadFile(uint16_t handle, uint16_t seg, uint16_t off,
                                        uint16_t count) {
  Regs r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = count;
  r.ds = seg;
  r.dx = off;
  r = p_.Dos(r);
  if (r.cf) return std::nullopt;
  return r.ax;
}

void Files::SeekFile(uint16_t handle, uint8_t origin, int32_t distance) {
  Regs r;
  r.ax = static_cast<uint16_t>(0x4200 | origin);
  r.bx = handle;
  // Going through unsigned keeps the two's complement bits for the CX:DX pair: -2 becomes
  // 0xFFFFFFFE, so CX = 0xFFFF and DX = 0xFFFE.
  auto d = static_cast<uint32_t>(distance);
  r.cx = static_cast<uint16_t>(d >> 16);
  r.dx = static_cast<uint16_t>(d & 0xFFFF);
  p_.Dos(r);
}

bool Files::CloseFile(uint16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = handle;
  return !p_.Dos(r).cf;
}

std::string Files::NameAt(uint16_t name) {
  std::string s;
  // Stops after 64 characters if no zero byte turns up, so the result may be a cut name.
  for (uint16_t i = 0; i < 64; ++i) {
    uint8_t c = p_.mem().Read8(p_.ds(), static_cast<uint16_t>(name + i));
    if (!c) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

namespace {
std::string Reason(uint16_t code) {
  namespace e = platform::dos_error;
  switch (code) {
    case e::kFileNotFound:
      return "file not found";
    case e::kPathNotFound:
      return "file not found; the folder itself is missing";
    case e::kTooManyFiles:
      return "too many files open";
    case e::kAccessDenied:
      return "is a folder, not a file";
    case e::kLinkNotFollowed:
      return "a link, not followed";
    case e::kFifo:
      return "is a FIFO, not a file";
    case e::kSocket:
      return "is a socket, not a file";
    case e::kDevice:
      return "is a device, not a file";
    case e::kHostPermission:
      return "not readable (permission denied)";
    default:
      return "cannot be opened (DOS error " + std::to_string(code) + ")";
  }
}
}  // namespace

std::string Files::OpenFailureLine(const std::string& file, uint16_t code,
                                   const std::string& folder) {
  std::string line = file + ": " + Reason(code);
  if (folder.empty()) return line;
  const std::string open = " (in ", close = ")";
  // The min keeps the unsigned subtraction from wrapping when the line alone is already over the
  // limit; room is then 0.
  const size_t room = Program::kMaxMessage - std::min(Program::kMaxMessage, line.size());
  if (room < open.size() + 3 + close.size() + 1) return line;  // not even "..." and a letter
  std::string shown = folder;
  if (open.size() + shown.size() + close.size() > room) {
    // Index of the first folder character kept. With room 20 and a 30-character folder, 20 - 5 - 1
    // - 3 leaves 11, so from is 19 and the result fills the 20 exactly. Skipping continuation
    // bytes afterwards only shortens it.
    size_t from = shown.size() - (room - open.size() - close.size() - 3);
    // Not inside a character: a UTF-8 continuation byte is 10xxxxxx.
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) ++from;
    shown = "..." + shown.substr(from);
  }
  return line + open + shown + close;
}

std::string Files::OpenFailure(uint16_t name) {
  // Fetched in its own statement because C++ leaves the order of argument evaluation open, and
  // Environment could otherwise run first.
  const uint16_t code = p_.ExtendedError().code;
  return OpenFailureLine(NameAt(name), code,
                         p_.Environment(platform::dos_error::kDataFolderVariable));
}

uint16_t Files::LoadFile(uint16_t name, uint16_t* bytes) {
  auto f = OpenFile(name);
  if (!f) p_.Fail(OpenFailure(name));
  if (f->size >= 0x10000) {
    CloseFile(f->handle);
    p_.Fail(NameAt(name) + ": file too large (" + std::to_string(f->size) +
            " bytes; the most is 65535)");
  }
  auto s = static_cast<uint16_t>(f->size & 0xFFFF);
  // Rounds up past the data, and AllocBlock adds one more: 100 bytes ask for 7 paragraphs and get
  // 8. An empty file still asks for 1.
  auto block = AllocBlock(static_cast<uint16_t>(s / 16 + 1));
  if (!block) {
    CloseFile(f->handle);
    p_.Fail(NameAt(name) + ": not enough memory to load it");
  }
  auto got = ReadFile(f->handle, *block, 0, s);
  CloseFile(f->handle);
  // The handle is already closed here, whichever way the read went. A short read counts as an
  // error too.
  if (!got || *got != s) p_.Fail(NameAt(name) + ": read error");
  if (bytes) *bytes = s;
  return *block;
}

}  // namespace quavel::sys
