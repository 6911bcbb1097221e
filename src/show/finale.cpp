#include "show/finale.h"

namespace quavel::show {

Finale::Finale(SceneContext& q)
    : q_(q),
      module_file_(q.program.String("quavel.015")),
      picture_file_(q.program.String("quavel.020")) {}

void Finale::Run() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  st.module = LoadModuleOrFail(q_, module_file_);
  auto pic = g.LoadPicture(picture_file_);
  st.picture = pic.picture;
  st.palette = pic.palette;
  // Where the song menu picture lies in view, so the new picture replaces it.
  g.CopyPictureToPlanes(st.picture, 100);
  g.SetPalette(st.palette, 0);  // a cut from white, no fade
  q_.files.FreeBlock(st.picture);
  q_.sound.StartPlayback(st.module);
  for (int i = 0; i < kRotations; ++i) {
    g.WaitRetrace();
    g.RotatePalette(st.palette, 16, 224);
  }
  q_.files.FreeBlock(st.palette);
  // No key is read: the finale lasts as long as its module, up to the longest it may take
  // by the song's own clock.
  auto& m = q_.program.pc();
  const uint32_t longest = kLongestSeconds * q_.player.mix_rate.get();
  while (q_.player.IsSongRunning() && q_.player.samples_played.get() < longest) m.Idle();
  q_.sound.StopPlayback();
  q_.player.FreeModule(st.module);
  g.SetBlankGraphicsMode();  // also ends the unchained wide screen
}

}  // namespace quavel::show
