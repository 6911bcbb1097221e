#pragma once
// The program's graphics: the two VGA screen layouts and the palette, the IFF picture
// decoder, bitmap fonts and text, picture copies, sprites and sparkles, the frame animation
// held in extended memory, and the textured text scroller.
//
// Everything goes to the card the way the DOS program sent it: port writes to the DAC, the
// sequencer, the CRT and attribute controllers, BIOS interrupt 10h, and bytes in the A000h
// window. Blocks are named by their DOS segment, text by its offset in the data segment;
// offsets are 16-bit and wrap at 65536 within their block.
//
// The operations are grouped by concept, one source file each: screen.cpp, palette.cpp,
// picture.cpp, text.cpp, copies.cpp, sprites.cpp, sparkle.cpp, animation.cpp, scroller.cpp.
//
// Tools use the same decoders on a plain machine: Dos::LoadProgram, then a sys::Program,
// sys::Files, sys::XmsStore (DetectXms and AllocTransferBuffer before LoadAnimation) and a
// Graphics. The machine starts in text mode, where the A000h window is not decoded: call
// SetGraphicsMode (or SetUnchainedWideMode) before drawing, then read the planes or a frame
// (Vga::ScanOut).
#include <cstdint>

#include "gfx/text_blocks.h"
#include "platform/record.h"
#include "sys/files.h"
#include "sys/program.h"
#include "sys/xms_store.h"

namespace quavel::gfx {

// The linear screen and the unchained wide screen both live at this segment.
constexpr uint16_t kScreenSegment = 0xA000;
constexpr uint16_t kPictureBytes = 64000;

// What LoadPicture gives: two new blocks owned by the caller.
struct LoadedPicture {
  uint16_t picture;  // 64000 bytes, pixel (x, y) at y * 320 + x
  uint16_t palette;  // 768 bytes in DAC form (0..63)
};

// The animation's control block.
struct AnimationBlock {
  using StoreHandle = platform::Field<uint16_t, 0>;  // the XMS block holding every frame
  using NextFrame = platform::Field<uint16_t, platform::After<StoreHandle>>;
  using FrameCount = platform::Field<uint16_t, platform::After<NextFrame>>;
  // In DAC form, 0..63.
  using Palette = platform::TableField<uint8_t, platform::After<FrameCount>, 768>;
  // Of the next delta in the store.
  using ReadPosition = platform::Field<uint32_t, platform::After<Palette>>;
  // Frame n's delta, then 0.
  using ChunkSizes = platform::TableField<uint16_t, platform::After<ReadPosition>, 256>;
};

// The scroller's control block, all 16-bit.
struct ScrollerBlock {
  using Font = platform::Field<uint16_t, 0>;
  using ScreenPosition = platform::Field<uint16_t, platform::After<Font>>;
  using Width = platform::Field<uint16_t, platform::After<ScreenPosition>>;
  using Column = platform::Field<uint16_t, platform::After<Width>>;
  using GlyphWidth = platform::Field<uint16_t, platform::After<Column>>;
  using ScrollBuffer = platform::Field<uint16_t, platform::After<GlyphWidth>>;
  using Height = platform::Field<uint16_t, platform::After<ScrollBuffer>>;
  using Size = platform::Field<uint16_t, platform::After<Height>>;
  using TextIndex = platform::Field<uint16_t, platform::After<Size>>;
  using TextStart = platform::Field<uint16_t, platform::After<TextIndex>>;
  using GlyphOffset = platform::Field<uint16_t, platform::After<TextStart>>;
  using Texture = platform::Field<uint16_t, platform::After<GlyphOffset>>;
  using ComposeBuffer = platform::Field<uint16_t, platform::After<Texture>>;
};

// A font file's header, as it lies in the block it is loaded into.
struct FontFile {
  using Mark = platform::TableField<uint8_t, 0, 6>;                   // "QVFONT", not read
  using Version = platform::Field<uint8_t, platform::After<Mark>>;    // not read
  using Height = platform::Field<uint8_t, platform::After<Version>>;  // rows of every glyph
  // Pixels, per glyph.
  using Widths = platform::TableField<uint8_t, platform::After<Height>, 256>;
  // Where each bitmap starts.
  using Offsets = platform::TableField<uint16_t, platform::After<Widths>, 256>;
  static constexpr uint16_t kHeaderBytes = Offsets::kEnd;
};

class Graphics {
 public:
  Graphics(sys::Program& p, sys::Files& files, sys::XmsStore& xms);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // --- Screen and palette (screen.cpp, palette.cpp).
  void WaitRetrace();
  void SetGraphicsMode();
  // Mode 13h from any screen with nothing to see on either side of the mode set (the scenes
  // that go back to the linear screen): palette black and screen cleared before it, so the
  // old picture never shows in the new mode, and again after it, over the BIOS's default
  // palette. The next picture appears only through a fade or SetPalette.
  void SetBlankGraphicsMode();
  void SetTextMode();
  void SetPalette(uint16_t seg, uint16_t off);
  void BlackPalette();
  void FadeToWhite(uint16_t palette);
  // n is 768, or 765 to leave entry 255 alone.
  void FadeInFromBlack(uint16_t palette, uint16_t n);
  void FadeOutToBlack(uint16_t palette);
  void FadeStepToBlack(uint16_t seg, uint16_t off, uint16_t n);
  void RotatePalette(uint16_t palette, uint8_t first, uint16_t count);
  void SetUnchainedWideMode();
  // Its register part alone: the mode 13h screen as it is becomes the unchained wide one,
  // nothing cleared.
  void UnchainScreen();
  // x is a pixel column of the wide screen, 0..960.
  void SetDisplayStart(uint16_t x);

  // --- Picture file decoder (picture.cpp). name: zero-terminated, in the data segment.
  LoadedPicture LoadPicture(uint16_t name);

  // --- Fonts and text (text.cpp). Text offsets are in the data segment.
  // A font file loaded whole (LoadFile) and checked against what drawing with it assumes:
  // its 776-byte header, a glyph height of 1 to max_rows (the rows its user has room for),
  // and every glyph's bitmap, height rows of its width (at least one byte), inside the file.
  // A font that fails ends the program through its failure path, naming the file.
  uint16_t LoadFont(uint16_t name, uint16_t max_rows);
  void ConvertText(uint16_t text);
  uint16_t CentreLine(uint16_t font, uint16_t line, uint16_t p);
  // Draws up to the next line end into a 320-pixel-wide destination block of dest_bytes
  // bytes (65536 for a 64 KB ring, whose offsets all wrap inside it); gives the text offset
  // after that line end. A pixel whose wrapped offset falls past the block is not drawn.
  uint16_t DrawText(uint16_t font, uint16_t dest, uint32_t dest_bytes, uint16_t p, uint16_t text);
  uint16_t glyph_table() const { return glyph_table_.offset(); }
  TextBlocks& texts() { return texts_; }

  // --- Picture copies and screen effects (copies.cpp, sprites.cpp).
  void ShowPicture(uint16_t picture);
  void ClearScreen();
  void ClearRect(uint16_t start, uint16_t w, uint16_t h, uint16_t row_skip);
  void CombineNibbles(uint16_t a, uint16_t b);
  void DrawSparkle(uint16_t list);
  void DrawSprite(uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip);
  void DrawSpritePlanar(uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip);
  void CopyPictureToPlanes(uint16_t picture, uint16_t column);
  uint16_t sparkle_position() const { return sparkle_pos_.get(); }

  // --- Animation playback (animation.cpp).
  uint16_t LoadAnimation(uint16_t name);
  void SetAnimationPalette(uint16_t animation);
  void NextFrame(uint16_t animation);
  void FreeAnimation(uint16_t animation);
  void DecodeDeltaFrame(uint16_t block);

  // --- Text scroller (scroller.cpp).
  uint16_t CreateScroller(uint16_t font, uint16_t screen_position, uint16_t width,
                          uint16_t text_start, uint16_t texture);
  void ScrollStep(uint16_t scroller);
  void OverlayForeground(uint16_t scroller, uint16_t foreground);
  void DrawScroller(uint16_t scroller);

 private:
  void SelectPlane(int plane);
  // A copy of a palette in a new scratch block, for the fades that keep the palette as it is.
  uint16_t ScratchPalette(uint16_t palette);
  // One fade step: n bytes at seg:off move one toward 63 (up) or 0 and go to the DAC from
  // entry 0 right after the retrace.
  void FadeStep(uint16_t seg, uint16_t off, uint16_t n, bool up);
  uint16_t Alloc(uint16_t paragraphs, const std::string& what);
  void VideoMode(uint8_t mode);

  sys::Program& p_;
  sys::Files& files_;
  sys::XmsStore& xms_;
  sys::VarArray<uint8_t, 256> glyph_table_;
  sys::Var<uint16_t> sparkle_pos_;
  TextBlocks texts_;
};

}  // namespace quavel::gfx
