#pragma once
// What the scenes share: the blocks that pass from one scene to the next, and the few
// helpers every scene uses to reach the DAC and to load a module.
#include <cstdint>

#include "sys/program.h"

namespace quavel::show {

struct SceneContext;

// Show-wide variables in the data segment, used by the scenes in turn.
struct ShowState {
  explicit ShowState(sys::Program& p)
      : module(p), picture(p), palette(p), picture2(p), palette2(p), caption_font(p) {}
  sys::Var<uint16_t> module;   // the current Module's header block
  sys::Var<uint16_t> picture;  // the current picture block and its palette block
  sys::Var<uint16_t> palette;
  sys::Var<uint16_t> picture2;  // a second picture and palette for scenes with two
  sys::Var<uint16_t> palette2;
  sys::Var<uint16_t> caption_font;  // quavel.025: loaded by the intro, used by the captions
};

// One DAC entry: its index to 0x3C8, then red, green and blue to 0x3C9.
void SetDacEntry(SceneContext& q, uint8_t entry, uint8_t r, uint8_t g, uint8_t b);
// A module the scene cannot play without: a file that does not open ends the show with the
// reason it did not (Files::OpenFailure), one that opens but does not load as a module with
// a message saying so, each naming the file.
uint16_t LoadModuleOrFail(SceneContext& q, uint16_t name);

}  // namespace quavel::show
