#pragma once
// The two halves of quavel-assets: the music (quavel.004 .. quavel.015, compiled from the song
// texts in assets/music) and the art (every other data file, from the generators in
// assets/art). Each builds its files into a folder and checks built files with the program's
// own loaders; messages go to standard error, and false means the build or a check failed.
#include <filesystem>

namespace quavel::assets {

bool BuildMusic(const std::filesystem::path& out_dir);
// plots: also print each song's level plot to standard output. The writing checks read the
// marks of the song texts quavel-assets builds from.
bool CheckMusic(const std::filesystem::path& dir, bool plots = false);

bool BuildArt(const std::filesystem::path& out_dir);
bool CheckArt(const std::filesystem::path& dir);
// A contact sheet of every picture, sprite bank, font and the first animation frames.
bool DrawSheet(const std::filesystem::path& dir, const std::filesystem::path& png);

}  // namespace quavel::assets
