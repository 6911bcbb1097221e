// Each scene's effects as a viewer sees them, read from one recorded show's frame trace and
// held against values worked out here from the data files: the three palette rotations (the
// intro's band every 6th retrace, the song menu's every 2nd frame through song changes, the
// finale's 80 frames), the song menu's fade to white, the captions' cross-fade rhythm, the
// scroller's advance, the end credits' text starting over after its last line, and the other
// scenes' fades in from black and out to black, step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/text_blocks.h"
#include "show_trace.h"

namespace quavel::host {
namespace {

using testing::Hex;
using testing::Line;
using testing::ReadPicture;
using testing::ZlibCrc;

using Lines = std::vector<Line>;
using Palette = std::vector<uint8_t>;

std::string DataFile(const char* name) {
  return std::string(QUAVEL_BINARY_DIR "/data/") + name;
}

// The first line at or after `from` whose files opened include `name`.
size_t Opened(const Lines& lines, const std::string& name, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].count("open") && lines[i].at("open").find(name) != std::string::npos) return i;
  ADD_FAILURE() << name << " is never opened";
  return lines.size();
}

std::string DacCrc(const Palette& p) {
  return Hex(ZlibCrc(p));
}

// One step of the rotation the scenes use: entry first + count - 1 moves to entry first and
// the others up by one.
void Rotate(Palette& p, int first, int count) {
  std::rotate(p.begin() + 3 * first, p.begin() + 3 * (first + count - 1),
              p.begin() + 3 * (first + count));
}

struct Cycle {
  const char* scene;
  const char* picture;  // the palette the scene rotates
  const char* begins;   // a file the scene opens (the rotation follows it)
  int first, count;     // the entries rotated
  int period;           // retraces from one step to the next
  int steps;            // how many steps there are (0: as long as the scene goes on)
};

// Follows a rotation through the trace: finds the line with its first step, then holds every
// later line to the palette with the steps due by then. Returns the steps seen and sets *end
// to the first line that holds neither the current step nor the next (the scene's fade).
int FollowCycle(const Lines& lines, const Cycle& c, size_t* end) {
  Palette p = ReadPicture(DataFile(c.picture)).palette;
  size_t from = Opened(lines, c.begins);
  Palette next = p;
  Rotate(next, c.first, c.count);
  size_t at = from;
  while (at < lines.size() && lines[at].at("dac") != DacCrc(next)) ++at;
  if (at == lines.size()) {
    ADD_FAILURE() << c.scene << ": no line holds the first step";
    *end = at;
    return 0;
  }
  int steps = 1;
  p = next;
  size_t last_step = at;
  for (++at; at < lines.size(); ++at) {
    next = p;
    Rotate(next, c.first, c.count);
    const std::string& dac = lines[at].at("dac");
    if (dac == DacCrc(next)) {
      EXPECT_EQ(at - last_step, static_cast<size_t>(c.period))
          << c.scene << ": step " << steps + 1 << " at retrace " << lines[at].at("retrace");
      p = next, last_step = at, ++steps;
      if (c.steps && steps > c.steps) ADD_FAILURE() << c.scene << ": more than " << c.steps;
    } else if (dac != DacCrc(p)) {
      break;
    } else if (!c.steps || steps < c.steps) {
      EXPECT_LT(at - last_step, static_cast<size_t>(c.period))
          << c.scene << ": no step at retrace " << lines[at].at("retrace");
    }
  }
  *end = at;
  return steps;
}

void CheckPaletteCycles(const Lines& lines) {
  const Cycle cycles[] = {
      // The intro: 6 retraces, then a step, until the 5 key's fade (5 pressed at 6 s).
      {"intro band", "quavel.017", "quavel.017", 213, 42, 6, 0},
      // The song menu: a step on the first frame and every second frame after it.
      {"song menu band", "quavel.019", "quavel.005", 32, 32, 2, 0},
      // The finale: one step on each of its first 80 frames, then the colours stand.
      {"finale rings", "quavel.020", "quavel.020", 16, 224, 1, 80},
  };
  for (const Cycle& c : cycles) {
    SCOPED_TRACE(c.scene);
    size_t end = 0;
    int steps = FollowCycle(lines, c, &end);
    if (c.steps)
      EXPECT_EQ(steps, c.steps);
    else
      EXPECT_GT(steps, 30);
  }
}

void CheckSongMenuBandAndFadeToWhite(const Lines& lines) {
  // The band from before F2 (90 s) through Space (100 s) and F9 (105 s) to Escape (115 s).
  const Cycle band = {"song menu band", "quavel.019", "quavel.019", 32, 32, 2, 0};
  size_t end = 0;
  int steps = FollowCycle(lines, band, &end);
  double ended = std::stod(lines.at(end).at("time"));
  EXPECT_GT(ended, 115.0) << "the band stopped at " << ended << " s";
  EXPECT_LT(ended, 116.0);
  EXPECT_GT(steps, 25 * 70 / 2);
  // Then the steps towards white from the band's last colours, one a retrace: at step k each
  // byte k higher, up to 63. Step 63 is white whatever the colours were; the 64th is written
  // after the last retrace of the fade, and the finale's picture replaces it before the next.
  Palette p = ReadPicture(DataFile("quavel.019")).palette;
  for (int i = 0; i < steps; ++i) Rotate(p, 32, 32);
  for (int k = 1; k <= 63; ++k) {
    Palette step = p;
    for (auto& v : step) v = static_cast<uint8_t>(std::min(63, v + k));
    ASSERT_EQ(lines.at(end + k - 1).at("dac"), DacCrc(step))
        << "white step " << k << " at retrace " << lines.at(end + k - 1).at("retrace");
  }
  EXPECT_EQ(lines.at(end + 63).at("dac"), DacCrc(ReadPicture(DataFile("quavel.020")).palette))
      << "the finale cuts from white to its picture's colours";
}

void CheckCaptionsCrossFades(const Lines& lines) {
  // Each step of a cross-fade sets the outgoing entry at one retrace and the incoming one at
  // the next, then waits three: the DAC changes only on those two retraces of every five.
  // They begin when the intro's band has stopped and its 64-step fade out is done.
  const Cycle intro = {"intro band", "quavel.017", "quavel.017", 213, 42, 6, 0};
  size_t from = 0;
  FollowCycle(lines, intro, &from);
  from += 64;
  size_t to = Opened(lines, "quavel.001", from);
  std::vector<size_t> captions;
  for (size_t i = from; i < to; ++i)
    if (lines[i].at("dac") != lines[i - 1].at("dac")) captions.push_back(i);
  ASSERT_GT(captions.size(), 5u * 64);
  size_t first = captions.front();
  for (size_t c : captions)
    EXPECT_LE((c - first) % 5, 1u) << "a change at retrace " << lines[c].at("retrace");
  // Five cross-fades of 64 steps: 1600 retraces from the first step to the next scene.
  EXPECT_GE(to - first, 1600u - 2 * 5);
  EXPECT_LE(to - first, 1600u);
}

void CheckScrollerMovesEveryFrame(const Lines& lines) {
  // From the menu's first song change to Escape the picture changes at every retrace: the
  // scroller moves one pixel each frame.
  size_t from = Opened(lines, "quavel.005"), to = Opened(lines, "quavel.015", from);
  size_t still = 0;
  for (size_t i = from + 1; i + 64 < to; ++i) still += lines[i].at("pix") == lines[i - 1].at("pix");
  EXPECT_EQ(still, 0u);
}

void CheckCreditsStartOver(const Lines& lines) {
  // A line enters every 30 frames: the text's pass is 30 frames a line, and one pass later the
  // window shows the same picture, once it has filled (the first pass starts with it empty).
  const size_t pass = 30 * static_cast<size_t>(gfx::kCreditLines);
  size_t from = Opened(lines, "quavel.030");
  // The fade out after Escape at 380 s, and text mode after it, end the comparison.
  size_t to = from;
  while (to < lines.size() && std::stod(lines[to].at("time")) < 380.0) ++to;
  ASSERT_GT(to, from + pass + 200) << "the credits did not run a whole pass";
  const size_t filled = from + 100;
  size_t same = 0, moved = 0;
  for (size_t i = filled; i + pass < to; ++i) {
    same += lines[i].at("pix") == lines[i + pass].at("pix");
    moved += lines[i].at("pix") != lines[i - 1].at("pix");
  }
  EXPECT_EQ(same, to - pass - filled) << "frames one pass apart differ";
  EXPECT_EQ(moved, to - pass - filled) << "the text rises at every frame";
  // Not any shorter period: a line less is a different picture.
  EXPECT_NE(lines[filled].at("pix"), lines[filled + pass - 30].at("pix"));
}

// The 64-step fades as the DAC shows them, one step a retrace: in from black (a byte v shows
// max(0, v - 64 + k) at step k; a fade of 765 bytes leaves entry 255 as it was, black) and out
// to black (max(0, v - k)); then the colours stand at the end value.
struct Fade {
  const char* scene;
  Palette palette;  // the colours faded from or to
  size_t from;      // a line before the fade's first step, after the previous fade
  bool in;
  size_t bytes;   // 768, or 765 to leave entry 255 alone
  int steps;      // the steps the trace shows (the last, black again, may not show)
  size_t period;  // retraces a step
  // The colours at the retrace after the last step shown (empty: the next scene's already).
  Palette after;
};

std::string FadeStep(const Fade& f, int k) {
  Palette dac(768, 0);
  for (size_t i = 0; i < f.bytes; ++i)
    dac[i] = static_cast<uint8_t>(std::max(0, f.palette[i] + (f.in ? k - 64 : -k)));
  return DacCrc(dac);
}

void CheckFades(const Lines& lines) {
  auto at_time = [&lines](double t) {
    size_t i = 0;
    while (i < lines.size() && std::stod(lines[i].at("time")) < t) ++i;
    return i;
  };
  // The intro fades out from its palette as the band left it (5 pressed at 6 s).
  const Cycle intro = {"intro band", "quavel.017", "quavel.017", 213, 42, 6, 0};
  size_t intro_end = 0;
  const int intro_steps = FollowCycle(lines, intro, &intro_end);
  Palette intro_left = ReadPicture(DataFile("quavel.017")).palette;
  for (int i = 0; i < intro_steps; ++i) Rotate(intro_left, 213, 42);
  const Palette setup = ReadPicture(DataFile("quavel.016")).palette;
  Palette highlighted = setup;  // the first device's entry, 200, in the selected colour
  highlighted[600] = 20, highlighted[601] = 30, highlighted[602] = 10;
  Palette credits = ReadPicture(DataFile("quavel.021")).palette;
  credits[765] = credits[766] = credits[767] = 0;  // entry 255 is left black
  const Palette black(768, 0);
  const Fade fades[] = {
      // In, then the highlight at the next retrace.
      {"the setup screen in", setup, 0, true, 768, 64, 1, highlighted},
      // Enter at 1 s: out from the picture's palette as loaded, the highlight not in it.
      {"the setup screen out", setup, at_time(1.0), false, 768, 64, 1, black},
      // Its 64th step, black again, is followed by the captions' colours on the cleared
      // screen before the next retrace.
      {"the intro out", intro_left, intro_end - 1, false, 768, 63, 1, {}},
      {"the end credits in", credits, Opened(lines, "quavel.021"), true, 765, 64, 1, credits},
      // Escape at 380 s: 63 steps in the frame loop, the 64th (black again) at its exit. Each
      // step waits for a retrace of its own after the loop's: a step every second retrace. The
      // show's last retrace is the last of them.
      {"the end credits out", credits, at_time(380.0), false, 765, 63, 2, {}},
  };
  for (const Fade& f : fades) {
    SCOPED_TRACE(f.scene);
    // The step that shows first: in, the last (a palette without a 63 is black at step 1);
    // out, the first.
    const std::string first_seen = FadeStep(f, f.in ? 64 : 1);
    size_t at = f.from;
    while (at < lines.size() && lines[at].at("dac") != first_seen) ++at;
    ASSERT_LT(at, lines.size()) << "no line holds the fade's " << (f.in ? "end" : "first step");
    const size_t first = f.in ? at - 63 * f.period : at;
    ASSERT_GE(first, f.from);
    const size_t end = first + static_cast<size_t>(f.steps) * f.period;
    ASSERT_LE(end, lines.size()) << "the show ended within the fade";
    for (size_t i = first; i < end; ++i)
      ASSERT_EQ(lines.at(i).at("dac"), FadeStep(f, static_cast<int>((i - first) / f.period) + 1))
          << "step " << (i - first) / f.period + 1 << " at retrace " << lines.at(i).at("retrace");
    // Not a step more: the retrace after the last holds the end value.
    if (!f.after.empty()) {
      EXPECT_EQ(lines.at(end).at("dac"), DacCrc(f.after))
          << "retrace " << lines.at(end).at("retrace");
    }
    EXPECT_EQ(FadeStep(f, f.in ? 64 : f.steps), DacCrc(f.in ? f.palette : black))
        << "the fade ends at its picture's colours or at black";
  }
}

// One recorded show for all the scenes (a whole show is the slow part under the sanitizers).
// Song 2 from 90 s and Space at 100 s change the music, not the band's rhythm; the end credits
// run 215 s, long enough for their text to start over (every 130 s).
TEST(SceneTrace, EachSceneAsTheViewerSeesIt) {
  int exit_code = -1;
  const Lines lines = testing::RecordShow(
      "1s Enter\n6s 5\n90s F2\n100s Space\n105s F9\n115s Escape\n380s Escape\n", &exit_code);
  ASSERT_EQ(exit_code, 0);
  const std::pair<const char*, void (*)(const Lines&)> checks[] = {
      {"palette cycles", CheckPaletteCycles},
      {"the song menu's band and its fade to white", CheckSongMenuBandAndFadeToWhite},
      {"the captions' cross-fades", CheckCaptionsCrossFades},
      {"the scroller", CheckScrollerMovesEveryFrame},
      {"the end credits", CheckCreditsStartOver},
      {"the fades", CheckFades},
  };
  for (const auto& [what, check] : checks) {
    SCOPED_TRACE(what);
    check(lines);
  }
}

}  // namespace
}  // namespace quavel::host
