#include "show/scene_script.h"

namespace quavel::show {

SceneScript::SceneScript(SceneContext& q)
    : intro(q), captions(q), animation(q), song_menu(q), finale(q), credits(q) {}

void SceneScript::Run() {
  intro.Run();      // ends on the 5 key; its music goes on
  captions.Run();   // five cross-fades
  animation.Run();  // 721 passes, or one after an Escape
  song_menu.Run();  // the wide pan, then the menu until Escape
  finale.Run();     // until its module has played to the end
  credits.Run();    // Escape, the fade, the shutdown
}

}  // namespace quavel::show
