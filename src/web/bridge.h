#pragma once
// What the machine's worker hands to the page and takes from it (src/web's JavaScript side,
// web/worker.js). The page's half lives in JavaScript; these are the calls across.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace quavel::web {

// A frame as RGBA bytes, w x h, made at that retrace and virtual time.
void PostFrame(const uint8_t* rgba, int w, int h, uint64_t retrace, double seconds);
// Stereo frames (-1..1, interleaved) at the audio device's rate, made from a device at
// device_rate (0: none has played yet).
void PostSound(const float* frames, size_t n, double device_rate);
// How much of the sound stream the listener has heard, as virtual seconds since power-on;
// below 0 while the page paces by the wall clock alone (no audio).
double HeardSeconds();
// How often the listener's queue has run dry in this show.
int Underruns();
// The audio device's rate (the page's AudioContext), 48000 when it has none.
uint32_t OutputRate();
struct KeyEdge {
  platform::KeyCode key;
  bool pressed;
};
// The next key edge the page sent, already as a PC key; nothing when none is waiting.
std::optional<KeyEdge> TakeKey();
// The page asked the show to stop.
bool QuitRequested();
// The moment a link named (?at=) has been reached: that retrace's frame trace line.
void PostMoment(const std::string& trace_line);
// The page's panel is open and wants the machine's state at each retrace (web/inside.h).
bool InsideWanted();
void PostInside(const std::string& json);
// The panel's pause: the machine waits while paused, and runs one retrace for each step.
enum class Pause { kRunning, kPaused, kStep };
Pause PauseState();
// The step asked for has run to its retrace: paused again.
void Stepped();
// Busy and total wall-clock milliseconds and virtual seconds so far, for the page's figures.
void PostStats(double busy_ms, double wall_ms, double virtual_seconds);

}  // namespace quavel::web
