// The frame animation: a first picture and delta frames, copied chunk by chunk into the
// extended-memory store at load time and fetched from there through the TransferBuffer, one
// chunk a frame. Only the control block stays in conventional memory.
//
// A file that does not open (the line says why), or one the player cannot play (shorter than
// its header, a size list without its end, a first chunk that is not a whole picture, fewer
// sizes than frames, or chunks that run past the file's end) ends the program through its
// failure path, naming the file.
#include <algorithm>

#include "gfx/graphics.h"

namespace quavel::gfx {

namespace {
// The animation file's header, read into a block of its own.
struct AnimationFile {
  using Mark = platform::TableField<uint8_t, 0, 6>;  // "QVANIM", not read; four free bytes follow
  using FrameCount = platform::Field<uint16_t, platform::After<Mark, 4>>;
  using Width = platform::Field<uint16_t, platform::After<FrameCount>>;  // not read
  using Height = platform::Field<uint16_t, platform::After<Width>>;      // not read
  // The chunks' sizes, the first picture's first, ended by a 0 before byte 256.
  using ChunkSizes = platform::TableField<uint16_t, platform::After<Height>, 120>;
  using Palette = platform::TableField<uint8_t, platform::After<ChunkSizes>, 768>;
  static constexpr uint16_t kBytes = platform::After<Palette>;
};
using F = AnimationFile;
}  // namespace

uint16_t Graphics::LoadAnimation(uint16_t name) {
  auto& mem = p_.mem();
  const std::string file = files_.NameAt(name);
  uint32_t store_offset = 0;
  auto f = files_.OpenFile(name);
  if (!f) p_.Fail(files_.OpenFailure(name));
  uint32_t kb = f->size / 1024 + 1;
  if (kb > 0xFFFF) p_.Fail(file + ": too large for the extended-memory store");
  auto handle = xms_.XmsAlloc(static_cast<uint16_t>(kb));
  if (!handle)
    p_.Fail(file + ": not enough extended memory (" + std::to_string(kb) + " KB needed)");
  uint16_t ctrl = Alloc(256, file);
  uint16_t header = Alloc(64, file);
  auto got = files_.ReadFile(f->handle, header, 0, F::kBytes);
  if (!got || *got != F::kBytes) p_.Fail(file + ": shorter than the animation header");

  const platform::RecordView h(mem, header, 0);
  const uint16_t frames = h.Get<F::FrameCount>();
  uint16_t chunks = 0;
  uint32_t total = F::kBytes;
  while (chunks < F::ChunkSizes::kCount && h.Get<F::ChunkSizes>(chunks) != 0) {
    total += h.Get<F::ChunkSizes>(chunks);
    ++chunks;
  }
  if (chunks >= F::ChunkSizes::kCount) p_.Fail(file + ": the chunk size list has no end");
  if (frames == 0 || chunks < frames)
    p_.Fail(file + ": " + std::to_string(frames) + " frames but " + std::to_string(chunks) +
            " chunks");
  if (h.Get<F::ChunkSizes>(0) != kPictureBytes)
    p_.Fail(file + ": the first chunk is not a whole 64000-byte picture");
  if (total > f->size) p_.Fail(file + ": the chunks run past the end of the file");
  const uint16_t tb = xms_.transfer_buffer();
  if (tb == 0) p_.Fail("the animation needs the transfer buffer");

  for (uint16_t k = 0; k < chunks; ++k) {
    uint16_t len = h.Get<F::ChunkSizes>(k);
    auto read = files_.ReadFile(f->handle, tb, 0, len);
    if (!read || *read != len) p_.Fail(file + ": read error");
    // An odd chunk travels with one byte more; the next chunk overwrites it in the store.
    xms_.MoveIntoStore(*handle, store_offset, len);
    store_offset += len;
  }
  files_.CloseFile(f->handle);

  using A = AnimationBlock;
  const platform::RecordView a(mem, ctrl, 0);
  a.Set<A::StoreHandle>(*handle);
  a.Set<A::NextFrame>(0);
  a.Set<A::FrameCount>(frames);
  for (uint16_t i = 0; i < A::Palette::kCount; ++i) a.Set<A::Palette>(i, h.Get<F::Palette>(i));
  a.Set<A::ReadPosition>(0);
  for (uint16_t k = 0; k <= chunks; ++k) a.Set<A::ChunkSizes>(k, h.Get<F::ChunkSizes>(k));
  files_.FreeBlock(header);
  return ctrl;
}

void Graphics::SetAnimationPalette(uint16_t animation) {
  SetPalette(animation, AnimationBlock::Palette::kOffset);
}

void Graphics::NextFrame(uint16_t animation) {
  using A = AnimationBlock;
  auto& mem = p_.mem();
  const platform::RecordView a(mem, animation, 0);
  const uint16_t handle = a.Get<A::StoreHandle>();
  const uint16_t tb = xms_.transfer_buffer();
  uint16_t n = a.Get<A::NextFrame>();
  if (n == a.Get<A::FrameCount>()) {
    // Round again from frame 1, applied to the screen as the last frame left it.
    n = 1;
    a.Set<A::NextFrame>(1);
    a.Set<A::ReadPosition>(kPictureBytes);
  }
  if (n == 0) {
    a.Set<A::ReadPosition>(kPictureBytes);
    a.Set<A::NextFrame>(1);
    xms_.MoveOutOfStore(handle, 0, kPictureBytes);
    ShowPicture(tb);
    return;
  }
  uint16_t len = a.Get<A::ChunkSizes>(n);
  a.Set<A::NextFrame>(static_cast<uint16_t>(n + 1));
  uint32_t pos = a.Get<A::ReadPosition>();
  if (len == 0) {
    // A one-frame animation has no delta to repeat: the frame changes nothing.
    mem.Write16(tb, 0, 0);
  } else {
    xms_.MoveOutOfStore(handle, pos, len);
  }
  DecodeDeltaFrame(tb);
  a.Set<A::ReadPosition>(pos + len);
}

void Graphics::FreeAnimation(uint16_t animation) {
  xms_.XmsFree(platform::RecordView(p_.mem(), animation, 0).Get<AnimationBlock::StoreHandle>());
  files_.FreeBlock(animation);
}

void Graphics::DecodeDeltaFrame(uint16_t block) {
  auto& mem = p_.mem();
  WaitRetrace();
  uint16_t q = 0;
  // The codes cannot run past their 64 KB block; a frame without its end stops there.
  for (uint32_t i = 0; i < 0x10000;) {
    uint8_t n = mem.Read8(block, static_cast<uint16_t>(i++));
    if (n != 0) {
      // n bytes to copy, or as many as the block still holds.
      auto run = static_cast<uint16_t>(std::min<uint32_t>(n, 0x10000 - i));
      mem.Move(kScreenSegment, q, block, static_cast<uint16_t>(i), run);
      q = static_cast<uint16_t>(q + run);
      i += run;
      continue;
    }
    uint8_t s = mem.Read8(block, static_cast<uint16_t>(i++));
    if (s == 0) return;
    q = static_cast<uint16_t>(q + s);
  }
}

}  // namespace quavel::gfx
