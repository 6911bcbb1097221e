#pragma once
// The scene script: after the setup screen, the show's scenes in their fixed order, with no
// way back to an earlier one. Its last scene, the end credits, ends the program.
#include "show/animation_scene.h"
#include "show/end_credits.h"
#include "show/finale.h"
#include "show/intro_screen.h"
#include "show/song_menu.h"
#include "show/title_captions.h"

namespace quavel::show {

class SceneScript {
 public:
  explicit SceneScript(SceneContext& q);
  [[noreturn]] void Run();

  IntroScreen intro;
  TitleCaptions captions;
  AnimationScene animation;
  SongMenu song_menu;
  Finale finale;
  EndCredits credits;
};

}  // namespace quavel::show
