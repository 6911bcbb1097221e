#pragma once
// The player's constant tables, copied into the data segment when the player is built.
#include <cstdint>

namespace quavel::player {

// Row f: finetune f for f = 0..7, finetune f - 16 for f = 8..15. Row 0 is the note index.
extern const uint16_t kPeriodTable[16][36];
extern const uint8_t kVibratoTable[32];

// The bounds of the step computation: the smallest and largest periods of the table.
constexpr uint16_t kMinPeriod = 108;
constexpr uint16_t kMaxPeriod = 907;
// The slide limits of the effects: B-3 and C-1 of finetune 0.
constexpr uint16_t kSlideMin = 113;
constexpr uint16_t kSlideMax = 856;

}  // namespace quavel::player
