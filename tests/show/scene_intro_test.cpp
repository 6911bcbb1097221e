// The intro screen and its fake exit: the prompt and the typed name built from the path,
// the n + 1 keys of the fake exit, and the keys that do nothing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/video.h"
#include "scene_rig.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

TEST(FakePrompt, BuiltFromTheProgramsPath) {
  struct Case {
    std::string path, prompt, name;
  };
  const Case cases[] = {
      {"C:\\DEMOS\\PLAYER.EXE", "C:\\DEMOS>", "PLAYER"},
      {"C:\\PLAYER.EXE", "C:>", "PLAYER"},              // the backslash after the drive is replaced
      {"C:\\A.B\\RUN", "C:\\A.B>", "RUN"},              // a dot in the directory; no extension
      {"C:\\X\\ABCDEFGHIJ.EXE", "C:\\X>", "ABCDEFGH"},  // only a DOS name's 8 letters fit
      {"QUAVEL.EXE", "", "QUAVEL"},                     // no directory at all
      {"C:\\" + std::string(90, 'D') + "\\Q.EXE", "C:\\" + std::string(90, 'D') + ">",
       "Q"},  // 99 characters: the longest path that fits whole
      {"C:\\" + std::string(150, 'D') + "\\Q.EXE", "C:>", "DDDDDDDD"},  // cut: safe, not whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ShowRig rig("", 10);
    std::string prompt, name;
    std::vector<uint8_t> raw;
    rig.Run([&](Quavel& q) {
      auto& intro = q.script.intro;
      intro.BuildFakePrompt(q.program.String(c.path));
      prompt = intro.PromptText();
      name = intro.NameText();
      const uint8_t* t = q.program.Ptr(intro.typed_name());
      raw.assign(t, t + IntroScreen::kNameBytes);
      // The prompt's '$' always lies inside its 100 bytes.
      const uint8_t* p = q.program.Ptr(intro.fake_prompt());
      bool dollar = false;
      for (int i = 0; i < IntroScreen::kPromptBytes; ++i) dollar |= p[i] == '$';
      EXPECT_TRUE(dollar);
    });
    EXPECT_EQ(prompt, c.prompt);
    EXPECT_EQ(name, c.name);
    // Letter k is the two bytes at 2k, the letter and a '$'; a zero follows the last.
    for (size_t k = 0; k < name.size(); ++k) {
      EXPECT_EQ(raw[2 * k], name[k]);
      EXPECT_EQ(raw[2 * k + 1], '$');
    }
    EXPECT_EQ(raw[2 * name.size()], 0);
  }
}

struct IntroRun {
  int exit = 0;
  bool returned = false;
  double returned_at = 0;
  uint8_t escape_flag = 0;
  std::string printed;
  std::vector<std::string> text_screen;
  uint8_t mode = 0;
  // The sequencer's next row and whether playback runs, at each retrace.
  std::vector<std::pair<uint8_t, bool>> rows;
};

// The intro screen alone, on device 0 at level 0, with the fake exit's strings built from
// the program's real path.
IntroRun RunIntro(const std::string& keys, double seconds, platform::MachineConfig config = {}) {
  ShowRig rig(keys, seconds, testing::DataDir(), config);
  IntroRun res;
  res.exit = rig.Run([&](Quavel& q) {
    testing::SelectDefaultOutput(q);
    q.script.intro.BuildFakePrompt(q.program.String(q.program_path()));
    rig.OnRetrace([&](uint64_t) {
      res.rows.emplace_back(q.player.sequencer().next_row, q.sound.playback_active());
    });
    q.script.intro.Run();
    res.returned = true;
    res.returned_at = static_cast<double>(rig.m().Now()) / platform::kPicosPerSecond;
    res.escape_flag = q.keyboard.EscapeFlag();
  });
  res.printed = rig.m().dos().printed();
  res.text_screen = rig.m().vga().TextScreen();
  res.mode = rig.m().vga().mode();
  return res;
}

// The program's prompt as the machine's DOS gives its path: C:\...\QUAVEL.EXE.
std::string ExpectedPrompt() {
  platform::Machine m;
  std::string path = m.dos().program_path();
  return path.substr(0, path.rfind('\\')) + ">";
}

TEST(FakeExit, TypesTheNameOneLetterPerKeyAndNeedsOneKeyMore) {
  // The six letters of QUAVEL take six keys, whatever they are (Escape among them).
  const std::string letters = "2s 1\n2.5s a\n2.7s b\n2.9s Escape\n3.1s Space\n3.3s 5\n3.5s kp5\n";
  {
    SCOPED_TRACE("six keys: the name is typed and the prompt waits");
    IntroRun res = RunIntro(letters, 8);
    EXPECT_EQ(res.exit, ShowRig::kTimedOut);
    EXPECT_FALSE(res.returned);
    EXPECT_EQ(res.mode, 0x03);
    EXPECT_EQ(res.printed, ExpectedPrompt() + "QUAVEL");
    ASSERT_FALSE(res.text_screen.empty());
    EXPECT_EQ(res.text_screen[0], ExpectedPrompt() + "QUAVEL");
  }
  {
    SCOPED_TRACE("the seventh key returns to the intro, where 5 ends it");
    IntroRun res = RunIntro(letters + "3.7s Enter\n6s 5\n", 12);
    EXPECT_EQ(res.exit, 0);
    EXPECT_TRUE(res.returned);
    EXPECT_EQ(res.printed, ExpectedPrompt() + "QUAVEL");
    EXPECT_EQ(res.escape_flag, 1) << "an Escape in the fake exit still raises the flag";
    // The music stops for the fake exit and starts again from its first row.
    auto at = [&](double t) { return res.rows.at(static_cast<size_t>(t * 70.09)); };
    EXPECT_TRUE(at(1.9).second);
    EXPECT_GT(at(1.9).first, 8);
    EXPECT_FALSE(at(3.0).second);
    EXPECT_TRUE(at(4.0).second);
    EXPECT_LT(at(4.0).first, 5) << "restarted at 3.7 s: a row every 0.12 s";
    // The 5 at 6 s is read at the next sixth retrace, then 64 fade steps.
    EXPECT_GT(res.returned_at, 6.9);
    EXPECT_LT(res.returned_at, 7.1);
  }
}

TEST(FakeExit, FromADeepFolderShowsItsLastFoldersAndTypesTheName) {
  // 124 characters of host folder whose names are already DOS names: more than DOS's path
  // buffers or the prompt's 99 characters hold.
  platform::MachineConfig config;
  config.exe_dir =
      "/home/listener/music/diskmags/nineties/night/radio/stations/archive/unpacked/quavel/"
      "source/build/release/x86_64/tools/quavel";
  ASSERT_EQ(config.exe_dir.string().size(), 124u);
  IntroRun res = RunIntro("2s 1\n2.2s a\n2.4s b\n2.6s c\n2.8s d\n3s e\n3.2s f\n", 8, config);
  const std::string prompt = "C:\\UNPACKED\\QUAVEL\\SOURCE\\BUILD\\RELEASE\\X86_64\\TOOLS\\QUAVEL>";
  EXPECT_EQ(res.printed, prompt + "QUAVEL");
  ASSERT_FALSE(res.text_screen.empty());
  EXPECT_EQ(res.text_screen[0], prompt + "QUAVEL");
}

TEST(IntroScreen, ColourBandTurnsOneStepEverySixthRetrace) {
  // Entries 213..254 turn by one, the top one to the first, every sixth retrace once the
  // fade-in is over; nothing else in the DAC moves.
  constexpr int kFirst = 213, kCount = 42;
  using Dac = std::array<uint8_t, 768>;
  ShowRig rig("", 4);
  std::vector<Dac> dacs;  // the DAC as each retrace found it
  int exit = rig.Run([&](Quavel& q) {
    testing::SelectDefaultOutput(q);
    rig.OnRetrace([&](uint64_t) {
      Dac d;
      for (int n = 0; n < 256; ++n)
        for (int c = 0; c < 3; ++c) d[n * 3 + c] = rig.m().vga().dac(n)[c];
      dacs.push_back(d);
    });
    q.script.intro.Run();
  });
  EXPECT_EQ(exit, ShowRig::kTimedOut);
  ASSERT_GT(dacs.size(), 200u);
  auto band = [&](const Dac& d) {
    return std::vector<uint8_t>(d.begin() + kFirst * 3, d.begin() + (kFirst + kCount) * 3);
  };
  auto rest = [&](const Dac& d) {
    std::vector<uint8_t> r(d.begin(), d.begin() + kFirst * 3);
    r.insert(r.end(), d.begin() + (kFirst + kCount) * 3, d.end());
    return r;
  };
  // The last retrace at which anything outside the band changed: the fade's last step.
  size_t fade_end = 0;
  for (size_t i = 1; i < dacs.size(); ++i)
    if (rest(dacs[i]) != rest(dacs[i - 1])) fade_end = i;
  ASSERT_GT(fade_end, 60u);
  ASSERT_LT(fade_end + 100, dacs.size()) << "the fade-in is over well before the end";
  std::vector<size_t> turns;
  for (size_t i = fade_end + 1; i < dacs.size(); ++i) {
    auto before = band(dacs[i - 1]), now = band(dacs[i]);
    if (now == before) continue;
    turns.push_back(i);
    // One step up: entry e shows what e - 1 showed, the first what the top one showed.
    std::vector<uint8_t> turned(before.end() - 3, before.end());
    turned.insert(turned.end(), before.begin(), before.end() - 3);
    EXPECT_EQ(now, turned) << "at retrace " << i;
  }
  ASSERT_GE(turns.size(), 10u);
  EXPECT_EQ(turns[0] - fade_end, 6u) << "the first turn, six retraces after the fade's last step";
  for (size_t k = 1; k < turns.size(); ++k)
    EXPECT_EQ(turns[k] - turns[k - 1], 6u)
        << "turns at retraces " << turns[k - 1] << " and " << turns[k];
}

TEST(IntroScreen, KeyPadFiveAndNonDigitKeysDoNothing) {
  IntroRun res = RunIntro("2s kp5\n2.2s a\n2.4s Escape\n2.6s F1\n2.8s Minus\n4s 5\n", 12);
  EXPECT_EQ(res.exit, 0);
  EXPECT_TRUE(res.returned);
  EXPECT_EQ(res.printed, "") << "no fake exit ran";
  EXPECT_GT(res.returned_at, 4.9) << "only the main row's 5 ends the screen";
  EXPECT_LT(res.returned_at, 5.1);
}

TEST(FakeExit, EveryOtherDigitOfTheMainRunsIt) {
  for (const char* digit : {"1", "4", "6", "9", "0"}) {
    SCOPED_TRACE(digit);
    IntroRun res = RunIntro(std::string("2s ") + digit + "\n", 4);
    EXPECT_EQ(res.mode, 0x03);
    EXPECT_EQ(res.printed, ExpectedPrompt());
  }
}

}  // namespace
}  // namespace quavel::show
