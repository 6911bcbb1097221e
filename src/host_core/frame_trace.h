#pragma once
// The frame trace: one line per retrace with what the card showed and what the card and DOS
// hold at that moment, a logic analyser's view of a run. Every front end that traces frames
// writes its lines through this one writer (the native recorder, the web page), so the same
// run gives the same lines everywhere. Nothing here but the emulated PC and the standard
// library: the web build compiles it as it is.
//
//   retrace 123 time 1.754385 size 320x200 crc 1a2b3c4d mode 13 start 0 pan 0 dac 5e6f7a8b
//       pix 9c0d1e2f open quavel.017
//
// retrace  the retrace at whose start the frame was taken (the machine's count)
// time     its virtual time in seconds
// size     the frame's pixel grid
// crc      CRC-32 of the frame's pixels as R, G, B bytes (8 bits each, as the monitor shows them)
// mode     the BIOS video mode last set (hex)
// start    the display start address the CRT controller latched at this retrace (decimal):
//          where the next displayed frame begins in memory
// pan      the attribute controller's horizontal pixel panning register (decimal, as stored)
// dac      CRC-32 of the 768 DAC bytes (6-bit values as stored, entry 0's red first)
// pix      CRC-32 of the frame's colour indices as they went into the DAC, one byte a pixel
//          ("-" in text mode)
// open     the files the program opened through DOS since the line before, comma-separated
//          (the pair is left out when there were none)
// Every CRC is zlib's crc32 of those bytes, printed as eight hex digits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/video.h"

namespace quavel::host {

class FrameTraceWriter {
 public:
  // The line (without its newline) for frame f, taken at the retrace the machine is at now.
  std::string Line(const platform::Frame& f, platform::Machine& m);

 private:
  uint64_t opened_seen_ = 0;  // DOS's opened names already named on a line, since power-on
  // The hashes of the newest frame's pixels and indices, kept while the card says they are
  // unchanged (Frame's version numbers; 0 is a frame scanned outside the retraces).
  uint64_t crc_version_ = 0, pix_version_ = 0;
  uint32_t crc_ = 0, pix_ = 0;
};

// CRC-32 of a frame's pixels as R, G, B bytes: the trace's crc.
uint32_t FrameCrc(const uint32_t* pixels, size_t n);

}  // namespace quavel::host
