/*
 * Runs the song picker in three phases: set-up loads the pictures, sprites, font and first module,
 * the loop draws one frame per retrace, and the exit fades out and frees blocks. The phases share
 * the show state and the segment variables, so the loop and the exit rely on a finished set-up.
 * Sync values pass from the player into a pending variable, which the loop hands to the animation
 * step in every second frame. Changing songs replaces the one loaded module.
 */
#include "show/song_menu.h"

#include <cstdio>

#include "sys/scan_codes.h"

namespace quavel::show {

namespace {
// Indexed by the sync value, so entry 0 is never read. Sprite row and skip add up to 320 bytes:
// 318 leaves 2 bytes (8 pixels), 296 leaves 24 bytes (96 pixels).
constexpr uint16_t kSyncRowSkip[3] = {0, 318, 296};
constexpr uint8_t kBandFirst = 32, kBandCount = 32;
}  // namespace

SongMenu::SongMenu(SceneContext& q)
    : pan(q),
      pending_sync(q.program),
      frames_left(q.program),
      sync_toggle(q.program),
      parity(q.program),
      song(q.program),
      q_(q),
      song_table_(q.program),
      sync1_(q.program),
      sync2_(q.program),
      font_(q.program),
      texture_(q.program),
      foreground_(q.program),
      walk_a_(q.program),
      walk_b_(q.program),
      scroller_(q.program),
      menu_picture_file_(q.program.String("quavel.019")),
      left_picture_file_(q.program.String("quavel.018")),
      sync1_file_(q.program.String("quavel.028")),
      sync2_file_(q.program.String("quavel.029")),
      font_file_(q.program.String("quavel.022")),
      texture_file_(q.program.String("quavel.023")),
      foreground_file_(q.program.String("quavel.024")),
      walk_a_file_(q.program.String("quavel.026")),
      walk_b_file_(q.program.String("quavel.027")) {
  // Songs 1 to 9 are quavel.004 to quavel.012.
  for (int n = 0; n < kSongs; ++n) {
    char name[20];
    std::snprintf(name, sizeof name, "quavel.%03d", n + 4);
    song_table_.set(static_cast<size_t>(n), q.program.String(name));
  }
}

void SongMenu::SetUp() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  auto& f = q_.files;
  g.SetUnchainedWideMode();
  auto menu = g.LoadPicture(menu_picture_file_);
  st.picture = menu.picture;
  st.palette = menu.palette;
  g.BlackPalette();
  // Byte offset 100 is pixel column 400, since each address covers four pixels.
  g.CopyPictureToPlanes(st.picture, 100);
  sync1_ = f.LoadFile(sync1_file_);
  sync2_ = f.LoadFile(sync2_file_);
  // The scroller's box runs from its row to the foot of the picture; its texture and
  // foreground fill the box.
  font_ = g.LoadFont(font_file_, static_cast<uint16_t>(200 - kScrollerPosition / 320));
  // One byte per pixel: a font 22 rows high, all that fits below row 178, needs 144 * 22 = 3168
  // bytes.
  const uint32_t box =
      static_cast<uint32_t>(kScrollerWidth) *
      platform::RecordView(q_.program.mem(), font_, 0).Get<gfx::FontFile::Height>();
  texture_ = LoadBoxImage(texture_file_, box);
  foreground_ = LoadBoxImage(foreground_file_, box);
  song = 1;
  st.module = LoadModuleOrFail(q_, song_table_.get(0));
  auto left = g.LoadPicture(left_picture_file_);
  st.picture2 = left.picture;
  st.palette2 = left.palette;
  g.CopyPictureToPlanes(st.picture2, 0);
  g.SetPalette(st.palette2, 0);  // the left picture shows at once
  f.FreeBlock(st.palette2);
  f.FreeBlock(st.picture2);
  walk_a_ = f.LoadFile(walk_a_file_);
  walk_b_ = f.LoadFile(walk_b_file_);
  q_.sound.StartPlayback(st.module);
  for (int i = 0; i < 250; ++i) g.WaitRetrace();
  pan.Run(walk_a_, walk_b_);
  f.FreeBlock(walk_a_);
  f.FreeBlock(walk_b_);
  g.WaitRetrace();
  // The menu's colours wait until the pan is over, because the left picture needs its own until
  // then.
  g.SetPalette(st.palette, 0);
  scroller_ =
      g.CreateScroller(font_, kScrollerPosition, kScrollerWidth, g.texts().scroll_text(), texture_);
}

uint16_t SongMenu::LoadBoxImage(uint16_t name, uint32_t box) {
  uint16_t bytes = 0;
  uint16_t seg = q_.files.LoadFile(name, &bytes);
  // A longer file passes; only a short one ends the show.
  if (bytes < box)
    q_.program.Fail(q_.files.NameAt(name) + ": " + std::to_string(bytes) +
                    " bytes, too short for the scroller's " + std::to_string(box) + "-pixel box");
  return seg;
}

void SongMenu::SyncStep() {
  uint16_t n = pending_sync;
  if (n != 1 && n != 2) return;  // stays pending until a later value replaces it
  // Zero means no animation is under way. Frames run from 10 - 10 = 0 to 10 - 1 = 9; a switch
  // between 1 and 2 midway changes the sprite but keeps the count.
  if (frames_left == 0) frames_left = kSyncFrames;
  q_.gfx.DrawSpritePlanar(n == 1 ? sync1_ : sync2_,
                          static_cast<uint16_t>(kSyncFrames - frames_left), kSyncPosition,
                          kSyncRowSkip[n]);
  frames_left = static_cast<uint16_t>(frames_left - 1);
  if (frames_left == 0) pending_sync = 0;
}

void SongMenu::PlaySong(uint16_t n) {
  auto& st = q_.state;
  // The timer handler mixes from the module, so playback must end before the block is freed. After
  // Space this call just returns false.
  q_.sound.StopPlayback();
  q_.player.FreeModule(st.module);
  song = n;
  st.module = LoadModuleOrFail(q_, song_table_.get(n - 1u));
  q_.sound.StartPlayback(st.module);
}

void SongMenu::MenuLoop() {
  auto& g = q_.gfx;
  parity = 0;
  for (;;) {
    g.ScrollStep(scroller_);
    g.OverlayForeground(scroller_, foreground_);
    g.WaitRetrace();
    parity = static_cast<uint8_t>(parity ^ 1);
    // Parity starts at 0, so entries 32 to 63 rotate in the first frame and every second one after
    // it.
    if (parity == 1) g.RotatePalette(q_.state.palette, kBandFirst, kBandCount);
    g.DrawScroller(scroller_);
    uint16_t v = q_.player.TakeSyncValue();
    if (v != 0) pending_sync = v;
    if (pending_sync != 0) {
      sync_toggle = static_cast<uint8_t>(sync_toggle ^ 1);
      if (sync_toggle == 1) {
        SyncStep();
        continue;  // no key is read in this frame
      }
    }
    uint16_t key = q_.keyboard.ReadKey();
    if (key == sys::scan::kEscape) return;
    if (key == sys::scan::kSpace) {
      // The module stays loaded, for PlaySong or Exit to free.
      q_.sound.StopPlayback();
    } else if (key >= sys::scan::kF1 && key <= sys::scan::kF9) {
      PlaySong(static_cast<uint16_t>(key - sys::scan::kF1 + 1));
    }
  }
}

void SongMenu::Exit() {
  auto& st = q_.state;
  auto& f = q_.files;
  // The music plays on through the fade, which still needs the palette block freed below.
  q_.gfx.FadeToWhite(st.palette);
  f.FreeBlock(foreground_);
  f.FreeBlock(texture_);
  f.FreeBlock(font_);
  f.FreeBlock(sync2_);
  f.FreeBlock(sync1_);
  q_.sound.StopPlayback();
  q_.player.FreeModule(st.module);
  f.FreeBlock(st.palette);
  f.FreeBlock(st.picture);
}

void SongMenu::Run() {
  SetUp();
  MenuLoop();
  Exit();
}

}  // namespace quavel::show
