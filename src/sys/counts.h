#pragma once
// Counts that several layers and the tests need, each in one place. A test that checks one of
// them includes this header instead of repeating the number.
namespace quavel::sys {

// Output devices: one row each in sound/rates.h (kDevices), which checks its size against this.
inline constexpr int kOutputDevices = 7;
// The setup screen's rate levels, 0..kRateLevels - 1: the rows of the rate table.
inline constexpr int kRateLevels = 8;
// The scroll text: one line of this many characters, whose length times the scroller's pass.
inline constexpr int kScrollCharacters = 2301;
// The end credits: this many lines, each of 1 to kCreditLineChars characters.
inline constexpr int kCreditLines = 304;
inline constexpr int kCreditLineChars = 15;

}  // namespace quavel::sys
