#pragma once
// A song text compiled into a module file of its own (quavel.099 in a folder of the test's),
// as the asset tests play and measure it on the 16-bit card at rate level 7; the folder goes
// when the fixture does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/song_length.h"
#include "musicgen/song.h"

namespace quavel::music::testing {

class CompiledSong {
 public:
  CompiledSong(const std::string& text, const std::string& tag)
      : dir_(std::filesystem::temp_directory_path() /
             ("quavel_" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    const auto src = dir_ / "t.song";
    mod_path_ = dir_ / "quavel.099";
    std::ofstream(src) << text;
    std::string err;
    EXPECT_TRUE(CompileSongFile(src, song_, mod_, err)) << err;
    std::ofstream(mod_path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(mod_.data()),
               static_cast<std::streamsize>(mod_.size()));
    EXPECT_TRUE(ReadMod(mod_, info_, err)) << err;
  }
  ~CompiledSong() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  CompiledSong(const CompiledSong&) = delete;
  CompiledSong& operator=(const CompiledSong&) = delete;

  const Song& song() const { return song_; }
  const ModInfo& info() const { return info_; }
  const std::filesystem::path& mod_path() const { return mod_path_; }
  // The length measure's options for the device and level the asset checks measure on.
  static host::SongLengthOptions MeasureOptions(double cap_seconds) {
    host::SongLengthOptions opt;
    opt.device = 6;
    opt.rate_level = 7;
    opt.cap_seconds = cap_seconds;
    return opt;
  }

 private:
  std::filesystem::path dir_, mod_path_;
  Song song_;
  std::vector<uint8_t> mod_;
  ModInfo info_;
};

}  // namespace quavel::music::testing
