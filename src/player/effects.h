#pragma once
// The effect commands of a pattern cell, named as a tracker musician names them. The player
// (src/player) carries them out; the music tools that write and check the modules use the
// same names, so one word means one command everywhere. The values are the numbers the MOD
// format stores: the effect in the low four bits of a cell's third byte, the parameter in
// its fourth byte ("xx" for one number, "xy" for two nibbles).
#include <cstdint>

namespace quavel::player {

enum class Effect : uint8_t {
  kArpeggio = 0x0,                   // 0xy (000 is no effect at all)
  kPortamentoUp = 0x1,               // 1xx
  kPortamentoDown = 0x2,             // 2xx
  kTonePortamento = 0x3,             // 3xx
  kVibrato = 0x4,                    // 4xy
  kTonePortamentoVolumeSlide = 0x5,  // 5xy
  kVibratoVolumeSlide = 0x6,         // 6xy
  kTremolo = 0x7,                    // 7xy
  kSync = 0x8,                       // 8xx: a value for the show, not a sound effect
  kSampleOffset = 0x9,               // 9xx
  kVolumeSlide = 0xA,                // Axy
  kPositionJump = 0xB,               // Bxx
  kSetVolume = 0xC,                  // Cxx
  kPatternBreak = 0xD,               // Dxx
  kExtended = 0xE,                   // Exy: the sub-command in x, below
  kSetSpeed = 0xF,                   // Fxx: speed below 32, tempo from 32
};

// The sub-commands of Exy that the player carries out, by x; the others play as no effect.
enum class ExtendedEffect : uint8_t {
  kFineSlideUp = 0x1,     // E1y
  kFineSlideDown = 0x2,   // E2y
  kSetFinetune = 0x5,     // E5y
  kPatternLoop = 0x6,     // E6y
  kRetrigger = 0x9,       // E9y
  kFineVolumeUp = 0xA,    // EAy
  kFineVolumeDown = 0xB,  // EBy
  kNoteCut = 0xC,         // ECy
  kPatternDelay = 0xE,    // EEy
};

// Fxx from this parameter up sets the tempo in beats per minute instead of the speed.
constexpr uint8_t kFirstTempo = 32;

}  // namespace quavel::player
