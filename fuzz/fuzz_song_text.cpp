// The music compiler's song-text parser over any text.
#include <string>

#include "musicgen/song.h"
#include "rig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The explicit length keeps zero bytes inside the input and allows an empty one.
  std::string text(reinterpret_cast<const char*>(data), size);
  quavel::music::Song song;
  quavel::music::ParseError err;
  bool ok = quavel::music::ParseSong(text, "fuzz.song", song, err);
  // A refusal passes as long as it carries a message; an accepted song is not examined further.
  quavel::fuzz::Require(ok || !err.message.empty(), "a refused song without a reason");
  return 0;
}
