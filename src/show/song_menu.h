#pragma once
// The song menu: F1 to F9 play the disk's nine songs, Space stops the music, Escape moves on.
// While a song plays a textured scroller runs along the bottom, a band of palette entries
// cycles, and two short animations appear when the music asks for them with its sync
// effect. Its set-up builds the wide screen with two pictures side by side, starts song 1
// and runs the wide pan from the left picture to the menu.
#include <cstdint>

#include "show/scene_context.h"
#include "show/wide_pan.h"
#include "sys/program.h"

namespace quavel::show {

class SongMenu {
 public:
  static constexpr int kSongs = 9;
  static constexpr uint16_t kScrollerPosition = 57079;  // row 178, pixel column 476
  static constexpr uint16_t kScrollerWidth = 144;
  static constexpr uint16_t kSyncPosition = 120;  // row 0, pixel column 480
  static constexpr uint16_t kSyncFrames = 10;

  explicit SongMenu(SceneContext& q);
  // Set-up, pan, menu and exit; returns after Escape with the screen faded to white.
  void Run();

  WidePan pan;
  // Sync animation state (kept for the whole run).
  sys::Var<uint16_t> pending_sync;
  sys::Var<uint16_t> frames_left;
  sys::Var<uint8_t> sync_toggle;
  sys::Var<uint8_t> parity;
  // The song whose module is loaded now, 1..9.
  sys::Var<uint16_t> song;
  uint16_t song_table() const { return song_table_.offset(); }

 private:
  void SetUp();
  void MenuLoop();
  void SyncStep();
  void Exit();
  void PlaySong(uint16_t n);
  // The scroller's texture or foreground: a raw image that must fill the box.
  uint16_t LoadBoxImage(uint16_t name, uint32_t box);
  SceneContext& q_;                             // the scene context (show/scene_context.h)
  sys::VarArray<uint16_t, kSongs> song_table_;  // the file names' offsets
  // quavel.028, .029, .022, .023, .024, .026, .027
  sys::Var<uint16_t> sync1_, sync2_, font_, texture_, foreground_, walk_a_, walk_b_;
  sys::Var<uint16_t> scroller_;
  uint16_t menu_picture_file_, left_picture_file_;
  uint16_t sync1_file_, sync2_file_, font_file_, texture_file_, foreground_file_;
  uint16_t walk_a_file_, walk_b_file_;
};

}  // namespace quavel::show
