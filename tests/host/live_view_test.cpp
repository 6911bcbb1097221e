// quavel-play's live view: notes named from periods, the state read from the program's
// records (voices, mask, the pattern playing), the screen it draws and the keys it reads.
#include "host/live_view.h"

#include <gtest/gtest.h>

#include "host/module_file.h"
#include "host/terminal.h"
#include "host_core/sound_program.h"
#include "platform/dos.h"
#include "support/mod_writer.h"

namespace quavel::testing {
namespace {

TEST(LiveView, NoteNames) {
  // Each period maps to the closest note. 415 is 11 from C#2's 404 and 13 from C-2's 428, so it
  // reads C#2, while 416 lies 12 from both and reads C-2. Periods beyond either end take the end
  // note (1000 gives C-1, 60 gives B-3), and 0 means no note.
  struct Case {
    uint16_t period;
    const char* name;
  } cases[] = {{856, "C-1"}, {428, "C-2"}, {214, "C-3"}, {404, "C#2"},  {113, "B-3"}, {430, "C-2"},
               {415, "C#2"}, {416, "C-2"}, {0, "---"},   {1000, "C-1"}, {60, "B-3"}};
  for (const auto& c : cases) EXPECT_EQ(host::NoteName(c.period), c.name) << c.period;
}

// A module on a machine of its own, played through the program's player for a while.
struct PlayingModule {
  explicit PlayingModule(const ModWriter& w) : bytes(w.Bytes()) {
    platform::MachineConfig config;
    config.scan_out = false;
    m = std::make_unique<platform::Machine>(config);
    entry = m->dos().LoadProgram();
    // The load below finds the module by this same name, so the two must match.
    m->dos().ServeFromMemory(host::kServedModuleName, bytes.data(), bytes.size());
    sound = std::make_unique<host::SoundProgram>(*m, entry);
    sound->Select(2, 7);
    module = *sound->player.LoadModule(sound->program.String(host::kServedModuleName), true);
    sound->player.StartSong(module);
  }
  // Mixes n samples, ticks included.
  void Mix(uint32_t n) {
    // The samples are thrown away: mixing is what moves the player's records on. As n counts
    // samples, callers multiply ticks by base_samples_per_tick.
    std::vector<uint16_t> out(n);
    sound->player.MixBlockMono(out.data(), n);
  }
  // Members are destroyed in reverse order, so sound goes before the machine it was built on, and
  // the served bytes outlive both.
  std::vector<uint8_t> bytes;
  std::unique_ptr<platform::Machine> m;
  platform::EntryRegs entry;
  std::unique_ptr<host::SoundProgram> sound;
  uint16_t module = 0;
};

ModWriter ThreeVoices() {
  ModWriter w;
  ModSample loud;  // full scale: bytes of +127 and -128
  // 2000 words are the 4000 bytes pushed below. The loop has the same length, which keeps the
  // voice sounding however long a test mixes.
  loud.length_words = 2000;
  loud.loop_length = 2000;
  for (int i = 0; i < 4000; ++i) loud.data.push_back(i % 2 ? 0x80 : 0x7F);
  // Keeps the length and loop of loud, so the new data must also be 4000 bytes.
  ModSample quiet = loud;
  quiet.data.assign(4000, 0x10);  // +16
  w.Sample(1, loud).Sample(2, quiet).Orders({0, 1});
  w.Cell(0, 0, 1, {428, 1, 0xC, 64});
  w.Cell(0, 0, 2, {214, 2, 0xC, 32});
  w.Cell(0, 0, 3, {404, 1, 0xC, 0});  // sounding at volume 0
  // Effect F with 3 sets the speed for the whole song: from row 1 on, a row lasts three ticks
  // instead of six.
  w.Cell(0, 1, 4, {0, 0, 0xF, 3});    // voice 4 never plays
  return w;
}

TEST(LiveView, StateComesFromThePlayersRecords) {
  PlayingModule pm(ThreeVoices());
  auto& player = pm.sound->player;
  const uint32_t tick = player.base_samples_per_tick.get();
  // Six ticks pass before row 0 is read and six more play it. The last two fall inside row 1,
  // which lasts three, so row 2 is still unread.
  pm.Mix(tick * 6 + tick * 6 + tick * 2);  // rows 0 and 1 read, into row 1
  // Bit 1 stands for voices[1], the second voice.
  player.SetVoiceMask(0x2);
  const std::vector<std::string> names = {"loud one", "quiet one"};
  host::LiveState s = host::ReadLiveState(*pm.m, player, names, true);
  EXPECT_EQ(s.order, 0);
  EXPECT_EQ(s.row, 1) << "the row being played, not the next to be read";
  EXPECT_FALSE(s.ended);
  EXPECT_EQ(s.voices[0].sample, 1);
  EXPECT_EQ(s.voices[0].sample_name, "loud one");
  EXPECT_EQ(host::NoteName(s.voices[0].period), "C-2");
  EXPECT_EQ(s.voices[0].volume, 64);
  // The tolerance lets the peak be read from either +127 or -128, as 127/128 is about 0.992.
  EXPECT_NEAR(s.voices[0].level, 1.0, 0.01);
  EXPECT_FALSE(s.voices[0].muted);
  EXPECT_EQ(s.voices[1].sample_name, "quiet one");
  EXPECT_EQ(host::NoteName(s.voices[1].period), "C-3");
  // 16/128 of full scale at volume 32 of 64 gives 0.0625. The mask does not bring the level to
  // zero.
  EXPECT_NEAR(s.voices[1].level, 16.0 / 128 * 32 / 64, 1e-9);
  EXPECT_TRUE(s.voices[1].muted);
  EXPECT_EQ(s.voices[2].level, 0) << "volume 0";
  EXPECT_EQ(s.voices[3].sample, 0);
  EXPECT_EQ(s.voices[3].level, 0);
  ASSERT_EQ(s.rows.size(), 64u);
  EXPECT_EQ(s.rows[0][0].period, 428);
  EXPECT_EQ(s.rows[0][1].sample, 2);
  EXPECT_EQ(s.rows[1][3].effect, 0xF);
  EXPECT_EQ(s.rows[1][3].param, 3);
  // A move to position 1 shows there once its first row is read.
  ASSERT_TRUE(player.SetOrderPosition(1));
  // One tick finishes row 1, then row 0 of position 1 is read and two of its ticks play.
  pm.Mix(tick * 3);
  s = host::ReadLiveState(*pm.m, player, names, false);
  EXPECT_EQ(s.order, 1);
  EXPECT_EQ(s.row, 0);
  EXPECT_TRUE(s.rows.empty());
}

TEST(LiveView, ScreenFitsTheTerminalAndHighlightsThePlayedRow) {
  PlayingModule pm(ThreeVoices());
  // Six ticks of lead-in, six of row 0 and one of row 1, so row 1 is the one highlighted.
  pm.Mix(pm.sound->player.base_samples_per_tick.get() * 13);
  pm.sound->player.SetVoiceMask(0x8);
  host::LiveState s = host::ReadLiveState(*pm.m, pm.sound->player, {"loud one"}, true);
  s.title = "three voices";
  s.song_length = 2;
  s.seconds = 65.4;
  s.length = 190;
  for (auto [width, height] : {std::pair{100, 30}, std::pair{60, 12}, std::pair{30, 5}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    auto lines = host::DrawLiveView(s, width, height);
    ASSERT_EQ(static_cast<int>(lines.size()), height);
    int highlighted = 0;
    for (std::string l : lines) {
      if (l.rfind("\x1b[7m", 0) == 0) {
        ++highlighted;
        // Takes off the four-byte reverse-video code in front and the four bytes that close it,
        // leaving the visible text to be measured.
        l = l.substr(4, l.size() - 8);
        EXPECT_EQ(l.rfind(" 1 |", 0), 0u) << l;
      }
      EXPECT_EQ(static_cast<int>(l.size()), width) << l;
    }
    // Only the 30-line screen has room for the pattern rows, so the two smaller ones highlight
    // nothing.
    EXPECT_EQ(highlighted, height >= 20 ? 1 : 0);
  }
  auto lines = host::DrawLiveView(s, 100, 30);
  EXPECT_NE(lines[0].find("three voices"), std::string::npos);
  EXPECT_NE(lines[1].find("position   0/2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("1:05 / 3:10"), std::string::npos) << lines[1];
  EXPECT_NE(lines[4].find("1 loud one"), std::string::npos) << lines[4];
  EXPECT_NE(lines[4].find("C-2   64  |#"), std::string::npos) << lines[4];
  EXPECT_NE(lines[7].find("(muted)"), std::string::npos) << lines[7];
  std::string row0;
  for (const auto& l : lines)
    if (l.rfind(" 0 |", 0) == 0) row0 = l;
  // Row 0 is not being played, so its line starts without an escape code. Effect parameters are in
  // hex: volume 64 shows as C40 and 32 as C20.
  EXPECT_EQ(row0.substr(0, 54), " 0 | C-2 01 C40 | C-3 02 C20 | C#2 01 C00 | --- .. ...");
}

TEST(LiveView, KeysAsTerminalsSendThem) {
  using K = host::TermKey;
  // Arrow keys arrive as ESC [ or ESC O, depending on the terminal's cursor-key mode, and both
  // forms must give the same key.
  EXPECT_EQ(host::Terminal::ParseKeys(" \x1b[C\x1b[D\x1bOC1234qQx"),
            (std::vector<K>{K::kSpace, K::kRight, K::kLeft, K::kRight, K::kDigit1, K::kDigit2,
                            K::kDigit3, K::kDigit4, K::kQuit, K::kQuit, K::kOther}));
  // An unused sequence is swallowed whole as one key. Split up, its bytes would count as three.
  EXPECT_EQ(host::Terminal::ParseKeys("\x1b[A"), (std::vector<K>{K::kOther}));
}

}  // namespace
}  // namespace quavel::testing
