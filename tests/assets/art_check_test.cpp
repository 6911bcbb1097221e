// quavel-assets --check on the art: the built files pass, and a file that breaks one of the
// show's rules fails with a message naming the file and the rule (one case of each kind).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <string>

#include "art/animation_file.h"
#include "art/check.h"
#include "art/font_file.h"
#include "art/iff.h"
#include "art/loaders.h"
#include "art/sparkle_list.h"
#include "art/sprite_bank.h"
#include "sys/counts.h"
#include "tool/assets.h"

namespace quavel::art {
namespace {

namespace fs = std::filesystem;

// Builds the art files once into a temporary folder and checks that they pass, then breaks private
// copies one rule at a time and expects the checker to name the file and the rule. The fixture's
// shared folder serves as the good reference: tests read it but write only to the folders that
// Copy makes. A case edits raw bytes, or decodes a file, changes it and encodes it again, so that
// the damage lands on the rule under test. The text cases follow the same pattern in memory, on
// copies of the show's texts.
class ArtCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's folders.
    built_ = new fs::path(fs::temp_directory_path() / ("quavel-art-" + std::to_string(::getpid())));
    fs::create_directories(*built_);
    ASSERT_TRUE(assets::BuildArt(*built_));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*built_);
    delete built_;
  }
  // A fresh copy of the built files to break.
  fs::path Copy(const std::string& name) {
    fs::path d =
        fs::temp_directory_path() / ("quavel-art-" + std::to_string(::getpid()) + "-" + name);
    // Clears what an earlier run with the same process id may have left, since copy_file without
    // options fails on a file that already exists.
    fs::remove_all(d);
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(*built_))
      fs::copy_file(e.path(), d / e.path().filename());
    return d;
  }
  // Dereferences the result unchecked, so file n must exist in d.
  static Bytes Read(const fs::path& d, int n) { return *ReadBytes(d / DataFileName(n)); }
  static void Write(const fs::path& d, int n, const Bytes& b) {
    ASSERT_TRUE(WriteBytes(d / DataFileName(n), b));
  }
  // Static because the suite's set-up and tear-down are static and every test shares the one
  // build; it is null until SetUpTestSuite runs.
  static fs::path* built_;
};
fs::path* ArtCheck::built_ = nullptr;

TEST_F(ArtCheck, BuiltFilesPassAndAreDeterministic) {
  auto failures = CheckArtFiles(*built_);
  for (const auto& f : failures) ADD_FAILURE() << f.Message();
  fs::path again = Copy("again");
  ASSERT_TRUE(assets::BuildArt(again));
  for (int n : {1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
    EXPECT_EQ(Read(again, n), Read(*built_, n)) << DataFileName(n);
  fs::remove_all(again);
  // WalkIff gives an empty string for a well-formed file and otherwise a description of the
  // problem, which the failed comparison prints.
  for (int n : {16, 17, 18, 19, 20, 21})
    EXPECT_EQ(WalkIff(Read(*built_, n)), "") << DataFileName(n);
}

TEST_F(ArtCheck, ContactSheetAndCloseUpsAreWritten) {
  fs::path d = Copy("sheet");
  // Only the sheet's own path is passed; the close-ups land beside it, named after it with a file
  // number added.
  ASSERT_TRUE(assets::DrawSheet(*built_, d / "sheet.png"));
  for (const char* f : {"sheet.png", "sheet-016.png", "sheet-021.png", "sheet-001-0.png"}) {
    ASSERT_TRUE(fs::exists(d / f)) << f;
    Bytes b = *ReadBytes(d / f);
    EXPECT_GT(b.size(), 1000u) << f;
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so bytes 1 to 3 are
    // compared.
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 4), "PNG") << f;
  }
  fs::remove_all(d);
}

// Rewrites a picture with one change to its pixels.
void EditPicture(const fs::path& d, int n,
                 const std::function<void(std::vector<uint8_t>&, Palette&)>& edit) {
  // Decoding and encoding again keeps the container well formed, so a pixel edit is not masked by
  // a damaged chunk.
  Bytes b = *ReadBytes(d / DataFileName(n));
  DecodedPicture p = DecodeLikeLoader(b);
  edit(p.pixels, p.palette);
  WriteBytes(d / DataFileName(n), WriteIffPicture(p.pixels, p.palette));
}

// The caller supplies the number of frames because the reader takes it as an argument; only each
// decoded entry's frame goes back into the new bank.
void EditBank(const fs::path& d, int n, int frames,
              const std::function<void(std::vector<SpriteFrame>&)>& edit) {
  std::string err;
  auto dec = ReadSpriteBank(*ReadBytes(d / DataFileName(n)), frames, &err);
  std::vector<SpriteFrame> v;
  for (auto& s : dec) v.push_back(s.frame);
  edit(v);
  WriteBytes(d / DataFileName(n), WriteSpriteBank(v));
}

TEST_F(ArtCheck, EachBrokenRuleIsReportedWithFileAndRule) {
  struct Case {
    const char* name;
    int file;
    const char* rule;
    std::function<void(const fs::path&)> breakit;
  } cases[] = {
      {"missing", 28, "file present", [](const fs::path& d) { fs::remove(d / DataFileName(28)); }},
      {"size", 18, "smaller than 65536",
       [](const fs::path& d) {
         Bytes b = Read(d, 18);
         // Pads with zeros to exactly 70000 bytes. The subtraction is unsigned, so it relies on
         // the built file being shorter than that, which the size rule ensures.
         b.insert(b.end(), 70000 - b.size(), 0);
         Write(d, 18, b);
       }},
      {"iff", 17, "well-formed IFF",
       [](const fs::path& d) {
         // An IFF file holds the FORM length big-endian in bytes 4 to 7, so flipping bit 2 of byte
         // 7 puts the length off by 4.
         Bytes b = Read(d, 17);
         b[7] ^= 4;  // FORM length
         Write(d, 17, b);
       }},
      {"pixels", 20, "64000 pixels",
       [](const fs::path& d) {
         Bytes b = Read(d, 20);
         b.erase(b.end() - 200, b.end());  // the BODY ends early
         Write(d, 20, b);
       }},
      {"loader", 21, "the show's LoadPicture reads it",
       [](const fs::path& d) {
         Bytes b = Read(d, 21);
         // Renames the CMAP chunk to CMAX without moving a byte: the chunk lengths still add up,
         // but a loader looking for the palette by name does not find it.
         for (size_t i = 0; i + 4 <= b.size(); ++i)
           if (b[i] == 'C' && b[i + 1] == 'M' && b[i + 2] == 'A' && b[i + 3] == 'P') b[i + 3] = 'X';
         Write(d, 21, b);
       }},
      {"track", 16, "figure track",
       [](const fs::path& d) {
         // Row 130, column 150 of the 320-pixel-wide picture, index 41750.
         EditPicture(d, 16, [](auto& px, auto&) { px[130 * 320 + 150] = 5; });
       }},
      {"band", 19, "uses entries 32..63",
       [](const fs::path& d) {
         EditPicture(d, 19, [](auto& px, auto&) {
           for (auto& p : px)
             if (p == 40) p = 41;
         });
       }},
      {"entry255", 21, "entry 255 unused",
       [](const fs::path& d) { EditPicture(d, 21, [](auto& px, auto&) { px[5] = 255; }); }},
      {"frames", 2, "frame width 30",
       [](const fs::path& d) {
         EditBank(d, 2, 9, [](auto& v) {
           for (auto& f : v) {
             std::vector<uint8_t> p;
             for (int y = 0; y < f.height; ++y) {
               // Copies one row at the old width and adds a zero pixel after it. The width is
               // raised only once all rows are copied, because it is also the stride used for
               // reading them.
               p.insert(p.end(), f.pixels.begin() + y * f.width,
                        f.pixels.begin() + (y + 1) * f.width);
               p.push_back(0);
             }
             f.width += 1;
             f.pixels = p;
           }
         });
       }},
      {"planar", 26, "planar runs",
       [](const fs::path& d) {
         // The file has a table of 16-bit little-endian frame offsets from byte 8, two bytes a
         // frame.
         Bytes b = Read(d, 26);
         // Split frame 0's first row run of 44 into 5 + 39.
         size_t at = GetLe16(b, 8);
         // The split below is right only for a first run of 44. If this fails it leaves just this
         // lambda, and the case goes on with an unbroken file.
         ASSERT_EQ(b[at], 44);
         Bytes nb(b.begin(), b.begin() + static_cast<long>(at));
         nb.push_back(5);
         // The first 5 pixel bytes follow their new count; the other 39 follow the second count,
         // along with the rest of the file. The picture stays the same and only its division into
         // runs changes.
         nb.insert(nb.end(), b.begin() + static_cast<long>(at) + 1,
                   b.begin() + static_cast<long>(at) + 6);
         nb.push_back(39);
         nb.insert(nb.end(), b.begin() + static_cast<long>(at) + 6, b.end());
         // The extra count byte moves everything after it by one, so the offsets of frames 1 to 22
         // grow by 1 while frame 0 still starts at the same place.
         for (int f = 1; f < 23; ++f)
           SetLe16(nb, 8 + 2 * f, static_cast<uint16_t>(GetLe16(nb, 8 + 2 * f) + 1));
         Write(d, 26, nb);
       }},
      {"glyph", 25, "glyphs 0..42 present",
       [](const fs::path& d) {
         Bytes b = Read(d, 25);
         b[8 + 5] = 0;
         Write(d, 25, b);
       }},
      {"height", 30, "glyph height 1..30",
       [](const fs::path& d) {
         std::string err;
         Font f = ReadFont(Read(d, 30), &err);
         // Pixels are stored row by row, so growing each glyph to width * 31 adds blank rows at
         // the bottom and keeps the data in step with the new height.
         for (int g = 0; g < kGlyphCount; ++g)
           f.glyphs[static_cast<size_t>(g)].pixels.resize(
               static_cast<size_t>(f.glyphs[static_cast<size_t>(g)].width * 31), 0);
         f.height = 31;
         Write(d, 30, WriteFont(f));
       }},
      {"seam", 1, "loop seam",
       [](const fs::path& d) {
         std::string err;
         DecodedAnimation a = ReadAnimation(Read(d, 1), &err);
         // One bit of one pixel in the last frame is enough; writing the animation anew keeps its
         // chunks decodable, so the seam is what breaks.
         a.frames.back()[1000] ^= 1;
         Write(d, 1, WriteAnimation(a.frames, a.palette));
       }},
      {"chunks", 1, "chunks decode",
       [](const fs::path& d) {
         Bytes b = Read(d, 1);
         for (size_t i = 16; i < 256; i += 2)
           if (GetLe16(b, i) == 0) SetLe16(b, i, 2);  // no end mark
         Write(d, 1, b);
       }},
      {"sparkles", 3, "at least 721 points",
       [](const fs::path& d) {
         std::string err;
         auto pts = ReadSparkleList(Read(d, 3), &err);
         // Leaves 700 points, 21 short of the minimum.
         pts.erase(pts.begin() + 700, pts.end());
         Write(d, 3, WriteSparkleList(pts));
       }},
      {"wide", 30, "every credit line fits the window",
       [](const fs::path& d) {
         std::string err;
         Font f = ReadFont(Read(d, 30), &err);
         // E, in most lines, stretched to 60 columns by repeating its last column.
         Glyph& e = f.glyphs[5];
         std::vector<uint8_t> px;
         // Built in a separate vector with the old width as stride; for a glyph 12 columns wide,
         // columns 12 to 59 would all repeat column 11. The width must change only after this
         // loop.
         for (int y = 0; y < f.height; ++y)
           for (int x = 0; x < 60; ++x)
             px.push_back(e.pixels[static_cast<size_t>(y * e.width + std::min(x, e.width - 1))]);
         e.width = 60;
         e.pixels = px;
         Write(d, 30, WriteFont(f));
       }},
      {"texture", 23, "144 x font-height",
       [](const fs::path& d) {
         Bytes b = Read(d, 23);
         b.pop_back();
         Write(d, 23, b);
       }},
  };
  for (const Case& c : cases) {
    fs::path d = Copy(c.name);
    c.breakit(d);
    auto failures = CheckArtFiles(d);
    bool found = false;
    // One edit may break several rules, so the expected one only has to be among the failures: the
    // file name must match exactly, the rule by a part of its text.
    for (const auto& f : failures)
      if (f.file == DataFileName(c.file) && f.rule.find(c.rule) != std::string::npos) found = true;
    std::string all;
    for (const auto& f : failures) all += f.Message() + "\n";
    EXPECT_TRUE(found) << c.name << ": expected " << DataFileName(c.file) << ": " << c.rule
                       << ", got\n"
                       << all;
    // The tool's overall verdict must be a failure too, not just the list of messages.
    EXPECT_FALSE(assets::CheckArt(d)) << c.name;
    fs::remove_all(d);
  }
}

TEST(TextCheck, TextsKeepTheirCountsAndGlyphs) {
  // The program's own texts pass on the build's data files; each edit of them breaks one rule.
  const fs::path data = fs::path(QUAVEL_BINARY_DIR) / "data";
  const TextView real = ShowTexts(data, 30);
  ASSERT_EQ(real.failure, "");
  std::string err;
  const Font font = ReadFont(*ReadBytes(data / DataFileName(30)), &err);
  ASSERT_EQ(err, "");
  // Both ends belong to the window, 240 columns in all. The off-centre case starts a line at
  // column 269, which leaves it 11 columns.
  constexpr int kFirst = 40, kLast = 279;  // the credits window's columns
  for (const auto& f : CheckTexts(real, font, kFirst, kLast)) ADD_FAILURE() << f.Message();
  struct Case {
    const char* name;
    const char* file;
    std::string rule;
    std::function<void(TextView&)> edit;
  } cases[] = {
      {"one line less", "the program's texts", "credits of 304 lines",
       [](TextView& v) { v.credits.pop_back(); }},
      {"one line more", "the program's texts", "credits of 304 lines",
       [](TextView& v) { v.credits.push_back("AGAIN"); }},
      {"long line", "the program's texts", "1 to 15 characters",
       [](TextView& v) { v.credits[3] = "SIXTEEN LETTERS!"; }},
      {"empty line", "the program's texts", "1 to 15 characters",
       [](TextView& v) { v.credits[1] = ""; }},
      {"comma", "the program's texts", "credit lines use only spaces and the fonts' glyphs",
       [](TextView& v) { v.credits[0] = "QUAVEL, AGAIN"; }},
      {"short scroll", "the program's texts",
       "scroll text of " + std::to_string(sys::kScrollCharacters) + " characters",
       [](TextView& v) { v.scroll.pop_back(); }},
      {"hyphen", "the program's texts", "scroll text uses only spaces and the fonts' glyphs",
       [](TextView& v) { v.scroll[10] = '-'; }},
      {"two lines", "the program's texts", "scroll text is one line",
       [](TextView& v) {
         v.scroll_end = {0x41, 0xFF};
       }},
      {"off centre", "quavel.030", "every credit line fits the window",
       [](TextView& v) { v.credit_left[0] = kLast - 10; }},
  };
  for (const Case& c : cases) {
    // Each case starts again from the passing texts, so edits do not add up.
    TextView v = real;
    c.edit(v);
    bool found = false;
    std::string all;
    for (const auto& f : CheckTexts(v, font, kFirst, kLast)) {
      // Accumulates over all failures, so a later one that does not match cannot undo a match.
      found |= f.file == c.file && f.rule.find(c.rule) != std::string::npos;
      all += f.Message() + "\n";
    }
    EXPECT_TRUE(found) << c.name << ": expected " << c.rule << ", got\n" << all;
  }
}

// The credits window's rule at its rows: a pixel of colour 5 in the middle column on the
// window's first and last rows breaks it; one row above and one row below do not, since the
// text never shows there.
TEST_F(ArtCheck, CreditsWindowRuleHoldsFromItsFirstRowToItsLast) {
  using place::kCreditsBottom;
  using place::kCreditsTop;
  struct Case {
    int row;
    bool breaks;
  } cases[] = {{kCreditsTop - 1, false},
               {kCreditsTop, true},
               {kCreditsBottom, true},
               {kCreditsBottom + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "a pixel on row " << c.row);
    fs::path d = Copy("window-row");
    // Column 160 of the given row; the rows just outside the window must still lie within the
    // picture for this index to be valid.
    EditPicture(d, 21, [&](auto& px, auto&) { px[static_cast<size_t>(c.row * 320 + 160)] = 5; });
    bool found = false;
    for (const auto& f : CheckArtFiles(d))
      found =
          found || (f.file == DataFileName(21) && f.rule.find("window rows") != std::string::npos);
    // Checks both directions: a rule that reached one row too far would fail here just as one that
    // stopped a row short.
    EXPECT_EQ(found, c.breaks);
    fs::remove_all(d);
  }
}

}  // namespace
}  // namespace quavel::art
