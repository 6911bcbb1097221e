#pragma once
// The look inside the machine for the page's panel: at a retrace, what the frame trace reads
// (its line, and the DAC's bytes behind its CRC), the four voices as the player's records hold
// them, the sound card's DMA channel and DSP state, DOS's memory blocks and the files the
// program opened, as one JSON object. It reads through the same views the program and the
// frame trace use; it keeps nothing of its own.
#include <string>

#include "platform/machine.h"
#include "player/player.h"

namespace quavel::web {

// `trace_line` is the frame trace's line for this retrace; `player` is the running program's
// player (nothing before the program has built it).
std::string InsideJson(platform::Machine& m, const std::string& trace_line, player::Player* player);

}  // namespace quavel::web
