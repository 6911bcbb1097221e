#pragma once
// The keys the program listens for, by the make code the keyboard controller delivers at
// port 60h (scan code set 1, as the PC's BIOS leaves it) and Keyboard::ReadKey returns. A
// key's release sends the same code with bit 7 set; an extended key (the cursor block) sends
// 0E0h first, which the handler drops, so the cursor keys arrive as the keypad's codes.
#include <cstdint>

namespace quavel::sys::scan {

constexpr uint16_t kEscape = 0x01;
// The top row's digits: 1..9 are 02h..0Ah in order, 0 follows 9.
constexpr uint16_t k1 = 0x02;
constexpr uint16_t k5 = 0x06;
constexpr uint16_t k0 = 0x0B;
constexpr uint16_t kEnter = 0x1C;
constexpr uint16_t kSpace = 0x39;
constexpr uint16_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h in order
constexpr uint16_t kF9 = 0x43;
constexpr uint16_t kCursorUp = 0x48;
constexpr uint16_t kCursorLeft = 0x4B;
constexpr uint16_t kCursorRight = 0x4D;
constexpr uint16_t kCursorDown = 0x50;

constexpr uint8_t kRelease = 0x80;  // bit 7 of a code: the key was let go

}  // namespace quavel::sys::scan
