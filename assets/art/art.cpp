// The art half of quavel-assets: builds every data file that is not a module, from the
// generators in this folder, and writes them as quavel.NNN.
#include <cstdio>

#include "art/loaders.h"
#include "art/style.h"
#include "tool/assets.h"

namespace quavel::assets {

bool BuildArt(const std::filesystem::path& out_dir) {
  art::ArtFiles files;
  art::MakeSetup(files);
  art::MakeIntro(files);
  art::MakeWide(files);
  art::MakeFinale(files);
  art::MakeCredits(files);
  art::MakeAnimation(files);
  bool ok = true;
  for (auto& [n, bytes] : files) {
    if (bytes.empty()) {
      std::fprintf(stderr, "quavel-assets: %s: the generator made nothing\n",
                   art::DataFileName(n).c_str());
      ok = false;
      continue;
    }
    if (!art::WriteBytes(out_dir / art::DataFileName(n), bytes)) {
      std::fprintf(stderr, "quavel-assets: cannot write %s\n",
                   (out_dir / art::DataFileName(n)).c_str());
      ok = false;
    }
  }
  // What was built must pass the show's rules, or the build fails here.
  return ok && CheckArt(out_dir);
}

}  // namespace quavel::assets
