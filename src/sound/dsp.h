#pragma once
// The Sound Blaster's DSP as the driver programs it: its ports, as offsets from the card's
// base port (0x210..0x280), and the command bytes written to its command port. A command's
// parameters follow it through the same port, each after the write status reads clear.
#include <cstdint>

namespace quavel::sound::dsp {

// Ports, from the base.
constexpr uint16_t kMixerAddress = 0x4;  // Pro and 16: the mixer register to reach at +5
constexpr uint16_t kMixerData = 0x5;
constexpr uint16_t kReset = 0x6;       // 1, a few microseconds, then 0 resets the DSP
constexpr uint16_t kReadData = 0xA;    // the DSP's answer; kReady after a reset
constexpr uint16_t kWrite = 0xC;       // commands and parameters; read: the write status
constexpr uint16_t kReadStatus = 0xE;  // a read acknowledges the 8-bit interrupt
constexpr uint16_t kAck16 = 0xF;       // a read acknowledges the 16-bit interrupt

constexpr uint8_t kReady = 0xAA;      // what a DSP that has reset answers
constexpr uint8_t kWriteBusy = 0x80;  // write status bit 7: the DSP is taking a byte

// The Pro mixer's output register and its bits.
constexpr uint8_t kMixerOutput = 0x0E;
constexpr uint8_t kOutputStereo = 0x02;
constexpr uint8_t kOutputFilterOff = 0x20;

// Commands.
constexpr uint8_t kSetTimeConstant = 0x40;  // + the time constant (ComputeTimeConstant)
// + the rate in Hz, high byte first. The 16's input-rate command: the card has one rate for
// both directions, so it sets the output rate too.
constexpr uint8_t kSetRate = 0x42;
constexpr uint8_t kSingleCycle8 = 0x14;  // + length - 1, low byte first: one 8-bit block
constexpr uint8_t kSetBlockSize = 0x48;  // + length - 1, low byte first, for kHighSpeed8
// One high-speed 8-bit block of the block size; the DSP takes no command until it ends.
constexpr uint8_t kHighSpeed8 = 0x91;
// 16-bit output, auto-initialised, FIFO on, + mode + length - 1 (low byte first).
constexpr uint8_t kAutoInit16 = 0xB6;
constexpr uint8_t kMode16SignedStereo = 0x30;
constexpr uint8_t kContinueAutoInit16 = 0x47;  // cancels a kExitAutoInit16 not yet taken
constexpr uint8_t kPause16 = 0xD5;
constexpr uint8_t kExitAutoInit16 = 0xD9;  // the block that plays is the last
constexpr uint8_t kSpeakerOn = 0xD1;
constexpr uint8_t kSpeakerOff = 0xD3;

}  // namespace quavel::sound::dsp
