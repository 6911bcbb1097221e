/*
 * Runs the show's own loading and drawing routines on an emulated PC without a display and copies
 * what they leave in its memory into ordinary vectors. Each public function hands Run a body that
 * loads one data file, calls the drawing code and fills a result captured by reference. Run builds
 * the machine and the program's services around that body, ends the program, and turns the outcome
 * into the failure text. Results must be copied out inside the body, because the emulated memory
 * is only reachable there. A failed run can leave a result partly filled, so failure has to be
 * looked at first.
 */
#include "art/show_view.h"

#include <functional>

#include "art/loaders.h"
#include "gfx/graphics.h"
#include "host_core/headless.h"
#include "sys/files.h"
#include "sys/program.h"
#include "sys/xms_store.h"

namespace quavel::art {

namespace {

// These references point to objects local to the program callback in Run, so a body must not keep
// them after it returns.
struct Show {
  platform::Machine& m;
  sys::Program& p;
  sys::Files& files;
  gfx::Graphics& g;
};

std::string Run(const std::filesystem::path& dir, const std::function<void(Show&)>& body) {
  host::RunOptions opt;
  opt.machine.data_dir = dir;
  opt.machine.card = platform::CardModel::kNone;
  opt.machine.scan_out = false;
  opt.time_limit = 600 * platform::kPicosPerSecond;
  opt.program = [&](platform::Machine& m, const platform::EntryRegs& entry) {
    sys::Program p(m.pc(), entry);
    sys::Files files(p);
    sys::XmsStore xms(p, files);
    gfx::Graphics g(p, files, xms);
    // As at start-up: hand the memory beyond the program back to DOS, find the XMS driver.
    p.ShrinkMemory();
    if (!xms.DetectXms()) p.Fail("no XMS driver");
    xms.AllocTransferBuffer();
    g.SetGraphicsMode();
    Show s{m, p, files, g};
    body(s);
    platform::Regs q;
    // DOS function 4Ch ends the program, with the exit code in AL; here that is 0, which Run takes
    // as success.
    q.ax = 0x4C00;
    p.Dos(q);
  };
  host::RunResult res = host::RunHeadless(opt);
  if (res.timed_out) return "the program did not finish";
  if (res.exit_code != 0) {
    std::string msg = res.printed;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
    // An empty string means success to the callers, so a failure that printed nothing still needs
    // a text of its own.
    return msg.empty() ? "the program failed" : msg;
  }
  return "";
}

// The offset is cut to 16 bits, so a read past the end of the segment wraps to its start, as
// real-mode addressing does.
std::vector<uint8_t> Read(platform::Machine& m, uint16_t seg, uint16_t off, size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = m.mem().Read8(seg, static_cast<uint16_t>(off + i));
  return v;
}

std::vector<uint8_t> Screen(platform::Machine& m) {
  return Read(m, gfx::kScreenSegment, 0, kPixels);
}

}  // namespace

ShowView ShowPicture(const std::filesystem::path& dir, int n) {
  ShowView v;
  v.failure = Run(dir, [&](Show& s) {
    auto lp = s.g.LoadPicture(s.p.String(DataFileName(n)));
    v.pixels = Read(s.m, lp.picture, 0, kPixels);
    // 768 bytes are 256 entries of three components. Both blocks are copied before they are freed
    // below.
    auto pal = Read(s.m, lp.palette, 0, 768);
    std::copy(pal.begin(), pal.end(), v.palette.begin());
    s.files.FreeBlock(lp.picture);
    s.files.FreeBlock(lp.palette);
  });
  return v;
}

ShowView ShowSprites(const std::filesystem::path& dir, int n, int count, int width, int rows) {
  ShowView v;
  v.failure = Run(dir, [&](Show& s) {
    uint16_t bank = s.files.LoadFile(s.p.String(DataFileName(n)));
    for (int f = 0; f < count; ++f) {
      // Without clearing, pixels of the previous frame would show wherever the next one draws
      // nothing.
      s.g.ClearScreen();
      // The last argument is the distance from the end of one sprite row to the start of the next:
      // a width of 30 gives 320 - 30 = 290.
      s.g.DrawSprite(bank, static_cast<uint16_t>(f), 0, static_cast<uint16_t>(kWidth - width));
      std::vector<uint8_t> scr = Screen(s.m), px;
      for (int y = 0; y < rows; ++y)
        px.insert(px.end(), scr.begin() + y * kWidth, scr.begin() + y * kWidth + width);
      v.frames.push_back(std::move(px));
    }
    s.files.FreeBlock(bank);
  });
  return v;
}

ShowView ShowFont(const std::filesystem::path& dir, int n, const Font& layout) {
  ShowView v;
  v.failure = Run(dir, [&](Show& s) {
    uint16_t font = s.files.LoadFile(s.p.String(DataFileName(n)));
    // The size is in 16-byte paragraphs: 4000 * 16 = 64000 bytes, one full 320x200 screen.
    auto dest = s.files.AllocBlock(4000);
    if (!dest) s.p.Fail("no memory for the glyphs");
    // Holds a text of two bytes, the glyph number and the end mark FFh, so that each DrawText call
    // draws a single glyph.
    uint16_t text = s.p.Reserve(4);
    for (int g = 0; g < kGlyphCount; ++g) {
      s.m.mem().Fill(*dest, 0, 0xAB, kPixels);  // glyphs replace their whole rectangle
      *s.p.Ptr(text) = static_cast<uint8_t>(g);
      *s.p.Ptr(static_cast<uint16_t>(text + 1)) = 0xFF;
      s.g.DrawText(font, *dest, 4001 * 16u, 0, text);
      // The size comes from the caller's decoded font. A glyph of width 0 still adds an empty
      // frame, which keeps frame numbers equal to glyph numbers.
      int w = layout.glyphs[static_cast<size_t>(g)].width;
      std::vector<uint8_t> px;
      for (int y = 0; y < layout.height; ++y) {
        auto row = Read(s.m, *dest, static_cast<uint16_t>(y * kWidth), static_cast<size_t>(w));
        px.insert(px.end(), row.begin(), row.end());
      }
      v.frames.push_back(std::move(px));
    }
    s.files.FreeBlock(*dest);
    s.files.FreeBlock(font);
  });
  return v;
}

ShowView ShowAnimation(const std::filesystem::path& dir, int n, int count) {
  ShowView v;
  v.failure = Run(dir, [&](Show& s) {
    uint16_t a = s.g.LoadAnimation(s.p.String(DataFileName(n)));
    auto pal = Read(s.m, a, gfx::AnimationBlock::Palette::kOffset, 768);
    std::copy(pal.begin(), pal.end(), v.palette.begin());
    for (int f = 0; f < count; ++f) {
      // NextFrame comes before each copy, the first included, so frames[0] is what the first call
      // shows. The screen is not cleared between calls because the delta frames build on what is
      // already there.
      s.g.NextFrame(a);
      v.frames.push_back(Screen(s.m));
    }
    s.g.FreeAnimation(a);
  });
  return v;
}

ShowView ShowSparkles(const std::filesystem::path& dir, int n) {
  ShowView v;
  v.failure = Run(dir, [&](Show& s) {
    uint16_t list = s.files.LoadFile(s.p.String(DataFileName(n)));
    s.g.ClearScreen();
    // Each call draws at most one point; the list's end keeps every later call idle.
    for (int calls = 0; calls < 40000; ++calls) {
      uint16_t before = s.g.sparkle_position();
      s.g.DrawSparkle(list);
      uint16_t after = s.g.sparkle_position();
      // A read position that did not move means the end mark was reached. The loop's limit of
      // 40000 exceeds the 32768 words a 64 KB segment can hold.
      if (after == before) break;
      // The point drawn is the word just before the new read position.
      v.points.push_back(s.m.mem().Read16(list, static_cast<uint16_t>(after - 2)));
    }
    v.pixels = Screen(s.m);
    s.files.FreeBlock(list);
  });
  return v;
}

TextView ShowTexts(const std::filesystem::path& dir, int n) {
  TextView v;
  v.failure = Run(dir, [&](Show& s) {
    auto& mem = s.m.mem();
    const uint16_t ds = s.p.ds();
    auto at = [&](uint32_t off) { return mem.Read8(ds, static_cast<uint16_t>(off)); };
    for (uint32_t c = 0; c < 256; ++c) v.glyph_table[c] = at(s.g.glyph_table() + c);
    // One line up to its end mark; a block without one stops at the segment's end.
    auto line = [&](uint32_t& off) {
      // off is wider than 16 bits so that it can reach 10000h and stop the loop; a 16-bit offset
      // would wrap to 0 and go on.
      std::string l;
      while (off < 0x10000 && at(off) != 0xFF) l.push_back(static_cast<char>(at(off++)));
      // Steps over the end mark, leaving the caller's off at the first byte of whatever follows.
      ++off;
      return l;
    };
    const gfx::TextBlocks& tb = s.g.texts();
    uint32_t off = tb.scroll_text();
    v.scroll = line(off);
    v.scroll_end = {at(off), at(off + 1)};
    std::vector<uint16_t> starts;
    off = tb.credits();
    // An FFh where a line would begin ends the credits, so an empty line cannot occur inside them.
    while (off < 0x10000 && at(off) != 0xFF) {
      starts.push_back(static_cast<uint16_t>(off));
      v.credits.push_back(line(off));
    }
    // As start-up converts them, in its order; then each line centred as the credits do.
    s.g.ConvertText(tb.scroll_text());
    for (int c = 1; c <= 4; ++c) s.g.ConvertText(tb.caption(c));
    // The lines were copied out above, before any conversion, so the result holds character codes
    // while CentreLine works on the converted text.
    s.g.ConvertText(tb.credits());
    uint16_t font = s.files.LoadFile(s.p.String(DataFileName(n)));
    constexpr uint16_t kMiddle = kWidth / 2;
    // The starts noted before conversion are used again here. The signed cast turns a column that
    // wrapped below zero back into a negative one: FFF6h becomes -10.
    for (uint16_t start : starts)
      v.credit_left.push_back(static_cast<int16_t>(s.g.CentreLine(font, start, kMiddle)));
    s.files.FreeBlock(font);
  });
  return v;
}

}  // namespace quavel::art
