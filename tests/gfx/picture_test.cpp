// The IFF picture decoder: ByteRun1 packets, the byte searches, the CMAP shift, and the
// failure path for files it cannot use.
#include <gtest/gtest.h>

#include "gfx/gfx_fixture.h"

namespace quavel::gfx::testing {
namespace {

Bytes Cmap() {
  Bytes c(768, 0x80);
  c[0] = 0xFF;
  c[1] = 0x04;
  c[2] = 0x03;
  return c;
}

// Fills the free conventional memory with a marker so that bytes the decoder should have
// written, and did not, show.
void Dirty(GfxFixture& x) {
  platform::Regs r;
  r.ax = 0x4800;
  r.bx = 0xFFFF;
  r = x.p.Dos(r);  // fails, giving the largest block in BX
  uint16_t paragraphs = r.bx;
  auto seg = x.files.AllocBlock(static_cast<uint16_t>(paragraphs - 1));
  ASSERT_TRUE(seg);
  for (uint32_t i = 0; i < paragraphs; ++i)
    x.mem().Fill(static_cast<uint16_t>(*seg + i), 0, 0xEE, 16);
  x.files.FreeBlock(*seg);
}

TEST(LoadPicture, ByteRun1ControlBytes) {
  struct Case {
    Bytes packets;
    Bytes want;  // the first pixels; the rest of the picture is 0
  } cases[] = {
      {{0x00, 0x11}, {0x11}},
      {{0xFF, 0x22}, {0x22, 0x22}},
      {{0x80, 0x00, 0x44}, {0x44}},  // -128 is one byte and writes nothing
      {{0x01, 0x80, 0x81, 0xFE, 0x55}, {0x80, 0x81, 0x55, 0x55, 0x55}},
  };
  for (const auto& c : cases) {
    GfxFixture x;
    Dirty(x);
    auto pic = x.g.LoadPicture(x.File("p.iff", Iff(c.packets, Cmap())));
    Bytes got = x.Read(pic.picture, 0, c.want.size() + 2);
    Bytes want = c.want;
    want.push_back(0);
    want.push_back(0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(x.Read(pic.picture, 63990, 10), Bytes(10, 0)) << "the rest is colour 0";
  }
  // 0x7F copies 128 bytes, 0x81 repeats 128 times.
  GfxFixture x;
  Bytes lit(128);
  Bytes packets(1, 0x7F);
  for (int i = 0; i < 128; ++i) {
    lit[i] = static_cast<uint8_t>(i + 1);
    packets.push_back(lit[i]);
  }
  packets.push_back(0x81);
  packets.push_back(0x99);
  auto pic = x.g.LoadPicture(x.File("p.iff", Iff(packets, Cmap())));
  EXPECT_EQ(x.Read(pic.picture, 0, 128), lit);
  EXPECT_EQ(x.Read(pic.picture, 128, 129), [] {
    Bytes b(128, 0x99);
    b.push_back(0);
    return b;
  }());
}

TEST(LoadPicture, ShortBodyRowCrossingAndTheCmapShift) {
  GfxFixture x;
  Dirty(x);
  Bytes px(64000 - 10, 7);
  px[318] = 1;
  px[319] = 2;
  px[320] = 3;  // a literal run crosses from row 0 into row 1
  auto pic = x.g.LoadPicture(x.File("p.iff", Iff(Literal(px), Cmap(), 640, 480)));
  EXPECT_EQ(x.Read(pic.picture, 318, 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(x.Read(pic.picture, 63989, 11), (Bytes{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
      << "a BMHD of 640x480 changes nothing; the last ten pixels are 0";
  EXPECT_EQ(x.Read(pic.palette, 0, 4), (Bytes{63, 1, 0, 32}));
}

TEST(LoadPicture, HighHalfOfTheBodyLengthIsIgnoredAndPacketsStopAt64000) {
  GfxFixture x;
  Bytes px(64000, 9);
  Bytes packets = Literal(px);
  packets.push_back(0x81);  // 128 pixels too many
  packets.push_back(0x55);
  auto pic = x.g.LoadPicture(x.File("p.iff", Iff(packets, Cmap(), 320, 200, 1)));
  EXPECT_EQ(x.Read(pic.picture, 63999, 1), Bytes{9});
  EXPECT_EQ(x.Read(pic.picture, 64000, 16), Bytes(16, 0)) << "nothing past the picture";
  EXPECT_EQ(x.Read(pic.palette, 0, 3), (Bytes{63, 1, 0}));
}

TEST(LoadPicture, ABodyThatClaimsMoreThanTheFileStopsAtItsEnd) {
  GfxFixture x;
  Dirty(x);
  // CMAP first, then a BODY whose length says 60000 bytes but whose file ends after one
  // literal packet that is itself cut short.
  Bytes file = Iff({}, Cmap());
  size_t body = file.size() - 8;
  file[body + 6] = 0xEA;
  file[body + 7] = 0x60;
  for (uint8_t b : {0x05, 0x21, 0x22}) file.push_back(b);
  auto pic = x.g.LoadPicture(x.File("p.iff", file));
  EXPECT_EQ(x.Read(pic.picture, 0, 4), (Bytes{0x21, 0x22, 0, 0})) << "no byte from beyond the file";
}

TEST(LoadPicture, FilesItCannotUseEndTheProgramNamingTheFile) {
  struct Case {
    const char* what;
    Bytes file;  // empty: no file at all
    const char* message;
  } cases[] = {
      {"missing", {}, "file not found"},
      {"65536 bytes", Bytes(65536, 0), "too large"},
      {"no BODY",
       [] {
         Bytes b = Iff({0x00, 0x01}, Cmap());
         b[b.size() - 10] = 'X';  // spoil "BODY"
         return b;
       }(),
       "no BODY"},
      {"no CMAP",
       [] {
         Bytes b = Iff({0x00, 0x01}, Cmap());
         b[40] = 'X';  // FORM header and type (12 bytes), the BMHD chunk (28): then CMAP
         return b;
       }(),
       "no CMAP"},
      {"CMAP cut short",
       [] {
         Bytes b = {'C', 'M', 'A', 'P', 0, 0, 3, 0, 1, 2, 3, 'B', 'O', 'D', 'Y', 0, 0, 0, 0};
         return b;
       }(),
       "cut short"},
  };
  for (const auto& c : cases) {
    GfxFixture x;
    uint16_t name = c.file.empty() ? x.Name("quavel.016") : x.File("quavel.016", c.file);
    int code = x.Run([&] { x.g.LoadPicture(name); });
    EXPECT_EQ(code, 1) << c.what << ": " << x.printed();
    EXPECT_NE(x.printed().find("quavel.016"), std::string::npos) << c.what << ": " << x.printed();
    EXPECT_NE(x.printed().find(c.message), std::string::npos) << c.what << ": " << x.printed();
  }
}

// Every packet the format has, in one body: a literal run of each length 1..128 (control
// byte n - 1), a repeat run of each length 2..128 (control byte 257 - n as a signed -(n - 1)),
// and the no-op -128 between every two runs. The picture holds each run in turn and the
// colour 0 after the last.
TEST(LoadPicture, EveryLiteralAndRepeatLengthAndTheNoOp) {
  Bytes packets, want;
  uint8_t next = 1;
  auto value = [&next] {
    next = static_cast<uint8_t>(next % 250 + 1);
    return next;
  };
  for (int n = 1; n <= 128; ++n) {
    packets.push_back(static_cast<uint8_t>(n - 1));
    for (int i = 0; i < n; ++i) {
      const uint8_t v = value();
      packets.push_back(v);
      want.push_back(v);
    }
    packets.push_back(0x80);
  }
  for (int n = 2; n <= 128; ++n) {
    const uint8_t v = value();
    packets.push_back(static_cast<uint8_t>(257 - n));
    packets.push_back(v);
    want.insert(want.end(), static_cast<size_t>(n), v);
    packets.push_back(0x80);
  }
  ASSERT_EQ(want.size(), 8256u + 8255u);
  GfxFixture x;
  Dirty(x);
  auto pic = x.g.LoadPicture(x.File("p.iff", Iff(packets, Cmap())));
  const Bytes got = x.Read(pic.picture, 0, want.size() + 16);
  want.resize(want.size() + 16, 0);
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << "pixel " << i << " (the first " << want.size() - 16
                               << " are the runs)";
}

}  // namespace
}  // namespace quavel::gfx::testing
