#include "show/title_captions.h"

namespace quavel::show {

TitleCaptions::TitleCaptions(SceneContext& q) : q_(q), low_(q.program), high_(q.program) {}

void TitleCaptions::SetGrey(uint8_t entry, uint8_t grey) {
  SetDacEntry(q_, entry, grey, grey, grey);
}

void TitleCaptions::CrossFade(uint8_t outgoing, uint8_t incoming) {
  auto& g = q_.gfx;
  for (int c = 64; c >= 1; --c) {
    g.WaitRetrace();
    SetGrey(outgoing, static_cast<uint8_t>(c - 1));
    g.WaitRetrace();
    SetGrey(incoming, static_cast<uint8_t>(64 - c));
    for (int i = 0; i < 3; ++i) g.WaitRetrace();
  }
}

void TitleCaptions::Clear(uint16_t layer) {
  q_.program.mem().Fill(layer, 0, 0, gfx::kPictureBytes);
}

void TitleCaptions::DrawCaption(int n, uint16_t layer) {
  // The block's position records place its lines; each DrawText draws one line.
  auto& mem = q_.program.mem();
  const uint16_t ds = q_.program.ds();
  uint16_t t = q_.gfx.texts().caption(n);
  while (mem.Read8(ds, t) != 0xFF)
    t = q_.gfx.DrawText(q_.state.caption_font, layer, kLayerBytes, 0, t);
}

void TitleCaptions::Run() {
  auto& g = q_.gfx;
  auto take = [this] {
    auto seg = q_.files.AllocBlock(kLayerParagraphs);
    if (!seg) q_.program.Fail("title captions: not enough memory for the text layers");
    return *seg;
  };
  low_ = take();
  high_ = take();
  Clear(low_);
  Clear(high_);
  // Caption n goes onto layer L when n is odd and H when it is even, replacing caption
  // n - 2, and fades in while the other layer fades out; a fifth round with nothing drawn
  // fades caption 4 out.
  for (int n = 1; n <= 5; ++n) {
    const bool low = n % 2 == 1;
    const uint16_t layer = low ? low_ : high_;
    if (n > 2) Clear(layer);
    if (n <= 4) DrawCaption(n, layer);
    g.CombineNibbles(high_, low_);
    SetGrey(kBothEntry, 63);
    if (low)
      CrossFade(kHighEntry, kLowEntry);
    else
      CrossFade(kLowEntry, kHighEntry);
  }

  q_.files.FreeBlock(q_.state.caption_font);
  q_.files.FreeBlock(low_);
  q_.files.FreeBlock(high_);
  q_.sound.StopPlayback();
  q_.player.FreeModule(q_.state.module);
  g.BlackPalette();
  g.ClearScreen();
}

}  // namespace quavel::show
