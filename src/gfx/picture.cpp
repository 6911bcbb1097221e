// The IFF picture decoder: a byte search for "BODY" and its ByteRun1 packets, a byte search
// for "CMAP" and its 256 colours. Nothing else of the file is read: the picture is always
// 320x200 in one byte a pixel.
//
// A file that does not open (the line says why), is 65536 bytes or larger, or holds no
// "BODY" or no complete "CMAP" ends the program through its failure path, naming the file.
// The searches and the packets never read past the file's bytes, and packets that would pass
// 64000 pixels stop there.
#include "gfx/graphics.h"

namespace quavel::gfx {

namespace {
// First offset of the four bytes in the file data, or -1.
int32_t Find(platform::Memory& mem, uint16_t seg, uint32_t size, const char* tag) {
  for (uint32_t i = 0; i + 4 <= size; ++i) {
    bool hit = true;
    for (uint32_t k = 0; k < 4 && hit; ++k)
      hit = mem.Read8(seg, static_cast<uint16_t>(i + k)) == static_cast<uint8_t>(tag[k]);
    if (hit) return static_cast<int32_t>(i);
  }
  return -1;
}
}  // namespace

LoadedPicture Graphics::LoadPicture(uint16_t name) {
  auto& mem = p_.mem();
  const std::string file = files_.NameAt(name);
  LoadedPicture out{};
  out.picture = Alloc(4000, file);
  out.palette = Alloc(48, file);
  auto f = files_.OpenFile(name);
  if (!f) p_.Fail(files_.OpenFailure(name));
  if (f->size >= 0x10000) {
    files_.CloseFile(f->handle);
    p_.Fail(file + ": too large for a picture (" + std::to_string(f->size) +
            " bytes; the most is 65535)");
  }
  auto s = static_cast<uint16_t>(f->size & 0xFFFF);
  uint16_t data = Alloc(static_cast<uint16_t>(s / 15), file);
  auto got = files_.ReadFile(f->handle, data, 0, s);
  files_.CloseFile(f->handle);
  if (!got || *got != s) p_.Fail(file + ": read error");

  // BODY: the low 16 bits of the big-endian chunk length, then the packets.
  int32_t body = Find(mem, data, s, "BODY");
  if (body < 0) p_.Fail(file + ": no BODY chunk in the picture");
  auto c = static_cast<uint32_t>(body);
  uint32_t n = 0;
  if (c + 8 <= s)
    n = (mem.Read8(data, static_cast<uint16_t>(c + 6)) << 8) |
        mem.Read8(data, static_cast<uint16_t>(c + 7));
  uint32_t end = std::min<uint32_t>(c + 8 + n, s);
  uint32_t in = c + 8, o = 0;
  auto next = [&]() { return mem.Read8(data, static_cast<uint16_t>(in++)); };
  while (in < end && o < kPictureBytes) {
    auto k = static_cast<int8_t>(next());
    if (k >= 0) {
      for (int i = 0; i <= k && in < end && o < kPictureBytes; ++i)
        mem.Write8(out.picture, static_cast<uint16_t>(o++), next());
    } else if (k != -128) {
      if (in >= end) break;
      uint8_t v = next();
      for (int i = 0; i < 1 - k && o < kPictureBytes; ++i)
        mem.Write8(out.picture, static_cast<uint16_t>(o++), v);
    }
  }
  if (o < kPictureBytes) mem.Fill(out.picture, static_cast<uint16_t>(o), 0, kPictureBytes - o);

  // CMAP: 768 bytes of 8-bit colour, shifted down to the DAC's six bits.
  int32_t cmap = Find(mem, data, s, "CMAP");
  if (cmap < 0) p_.Fail(file + ": no CMAP chunk in the picture");
  if (static_cast<uint32_t>(cmap) + 8 + 768 > s)
    p_.Fail(file + ": the CMAP chunk is cut short (256 colours needed)");
  for (uint16_t i = 0; i < 768; ++i)
    mem.Write8(out.palette, i, mem.Read8(data, static_cast<uint16_t>(cmap + 8 + i)) >> 2);
  files_.FreeBlock(data);
  return out;
}

}  // namespace quavel::gfx
