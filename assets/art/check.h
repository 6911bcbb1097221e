#pragma once
// The checks of the built art files: every rule the show relies on, file by file. Each
// failure names the file and the rule.
#include <filesystem>
#include <string>
#include <vector>

#include "art/font_file.h"
#include "art/show_view.h"

namespace quavel::art {

struct CheckFailure {
  std::string file, rule, detail;
  std::string Message() const { return file + ": " + rule + ": " + detail; }
};

std::vector<CheckFailure> CheckArtFiles(const std::filesystem::path& dir);

// The program's scroll text and credits (read back by ShowTexts) against the lengths the
// show is timed by and the glyphs the fonts have, and every credit line against the
// credits window, columns first..last, in the credits font.
std::vector<CheckFailure> CheckTexts(const TextView& texts, const Font& credits_font, int first,
                                     int last);

// Where the show draws things, shared by the generators and the checks.
namespace place {
constexpr int kSetupMenuEntry = 200;  // + device number 0..6
constexpr int kTrackX = 100, kTrackY = 125, kTrackW = 100, kTrackH = 44;
constexpr int kFigureFrames = 9, kFigureWidth = 30, kFigureMaxRows = 44;
constexpr int kIntroBandFirst = 213, kIntroBandCount = 42;
constexpr int kMenuBandFirst = 32, kMenuBandCount = 32;
constexpr int kFinaleBandFirst = 16, kFinaleBandCount = 224;
constexpr int kScrollerWidth = 144, kScrollerX = 76, kScrollerY = 178, kScrollerMaxRows = 22;
constexpr int kSyncX = 80, kSyncFrames = 10, kSync1Width = 8, kSync2Width = 96;
constexpr int kWalkerFramesA = 23, kWalkerFramesB = 3, kWalkerWidth = 44, kWalkerMaxRows = 50;
constexpr int kWalkerRow = 150;
constexpr int kCreditsTop = 15, kCreditsBottom = 183, kCreditsMaxRows = 30;
constexpr int kCreditsLineChars = 15;
constexpr int kCaptionLines = 3, kCaptionChars = 13;
constexpr int kSparkleCentre = 198, kSparkleArm = 123, kSparklePasses = 721;
}  // namespace place

}  // namespace quavel::art
