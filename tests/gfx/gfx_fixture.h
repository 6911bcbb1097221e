#pragma once
// A loaded program with its graphics, files and extended-memory store on a fresh machine,
// and small writers for the data formats the graphics read (IFF pictures, fonts, sprite
// banks, animations).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "support/machine_fixture.h"
#include "sys/files.h"
#include "sys/program.h"
#include "sys/xms_store.h"

namespace quavel::gfx::testing {

using Bytes = std::vector<uint8_t>;

struct GfxFixture {
  explicit GfxFixture(platform::MachineConfig cfg = {});
  quavel::testing::MachineFixture f;
  sys::Program p{f.m().pc(), f.entry()};
  sys::Files files{p};
  sys::XmsStore xms{p, files};
  Graphics g{p, files, xms};

  platform::Machine& m() { return f.m(); }
  platform::Memory& mem() { return f.m().mem(); }
  platform::Vga& vga() { return f.m().vga(); }
  // A file in the data folder and its name in the data segment.
  uint16_t File(const std::string& name, const Bytes& bytes);
  uint16_t Name(const std::string& name) { return p.String(name); }
  // A block holding the bytes.
  uint16_t Block(const Bytes& bytes, uint16_t paragraphs = 0);
  Bytes Read(uint16_t seg, uint16_t off, size_t n);
  // Runs a step that is expected to end the program; gives its exit code (-1 if it did not).
  int Run(const std::function<void()>& step) { return f.Run(step); }
  std::string printed();
};

// An IFF file: FORM PBM with a BMHD, the CMAP (8-bit colours) and the BODY packets.
Bytes Iff(const Bytes& body_packets, const Bytes& cmap768, uint16_t bmhd_w = 320,
          uint16_t bmhd_h = 200, uint16_t body_length_high = 0);
// ByteRun1 literal packets for the bytes.
Bytes Literal(const Bytes& pixels);
// A palette of 8-bit CMAP colours from DAC values.
Bytes CmapFromDac(const Bytes& dac768);

// A font: height h; glyph g has width widths[g] and its bitmap is given row after row.
Bytes Font(uint8_t height, const std::vector<std::pair<uint8_t, Bytes>>& glyphs,
           const std::vector<uint8_t>& widths);

// A sprite bank holding the frames' run codes.
Bytes SpriteBank(const std::vector<Bytes>& frames);

}  // namespace quavel::gfx::testing
