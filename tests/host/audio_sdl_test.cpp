// The speakers load SDL2 when they open: a library that is not there gives a clear error and
// no crash; SDL's silent driver plays a pushed chunk.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/audio_sdl.h"

namespace quavel::host {
namespace {

TEST(SdlAudio, MissingLibraryIsAClearError) {
  SdlAudio audio("libSDL2-not-installed.so.0");
  EXPECT_FALSE(audio.Open());
  EXPECT_NE(audio.error().find("SDL2 cannot be loaded"), std::string::npos) << audio.error();
  EXPECT_NE(audio.error().find("libSDL2-not-installed.so.0"), std::string::npos) << audio.error();
  // Everything else is harmless on a device that never opened.
  audio.Push({});
  EXPECT_EQ(audio.Queued(), 0.0);
  audio.Drain(1.0);
}

TEST(SdlAudio, DummyDriverQueuesWhatIsPushed) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.Open()) << audio.error();
  platform::PcmChunk c;
  c.format = {22050, 1, 1, 8};
  c.data.assign(22050, 0x80);  // one second of silence
  c.spans.push_back({0, platform::FrameClock::At(0)});
  audio.Push({c});
  EXPECT_GT(audio.Queued(), 0.5);
  audio.Drain(0);
  EXPECT_EQ(audio.Queued(), 0.0);
}

}  // namespace
}  // namespace quavel::host
