/*
 * Carries calls between the C++ side and JavaScript functions held on the Emscripten Module
 * object. The EM_JS functions hold the JavaScript bodies, and the wrappers in the namespace
 * convert at the border: strings go over as C pointers, the retrace count as a double, and
 * returned ints come back as bools, an enum or an optional. No state is kept here between calls.
 */
#include "web/bridge.h"

#include <emscripten.h>

#include "platform/pc_keys.h"

// The JavaScript halves: web/worker.js installs the functions these call on the module.
EM_JS(void, quavel_js_frame, (const uint8_t* rgba, int w, int h, double retrace, double seconds),
      { Module.onFrame(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, retrace, seconds); });
// HEAPF32 is indexed by float, so the byte address is divided by 4, and n counts stereo pairs:
// address 4096 with n = 512 gives elements 1024 up to 2048. subarray is a view, not a copy, so it
// shows new contents once the caller reuses its buffer.
EM_JS(void, quavel_js_sound, (const float* frames, int n, double device_rate),
      { Module.onSound(HEAPF32.subarray(frames >> 2, (frames >> 2) + n * 2), device_rate); });
EM_JS(double, quavel_js_heard, (), { return Module.heardSeconds(); });
EM_JS(int, quavel_js_output_rate, (), { return Module.outputRate(); });
EM_JS(int, quavel_js_underruns, (), { return Module.underruns(); });
// The key's KeyboardEvent.code into buf; 1 pressed, 0 released, -1 when none waits.
EM_JS(int, quavel_js_take_key, (char* buf, int len), {
  const k = Module.takeKey();
  if (!k) return -1;
  stringToUTF8(k.code, buf, len);
  return k.down ? 1 : 0;
});
EM_JS(int, quavel_js_quit, (), { return Module.quitRequested() ? 1 : 0; });
EM_JS(void, quavel_js_stats, (double busy_ms, double wall_ms, double seconds),
      { Module.onStats(busy_ms, wall_ms, seconds); });

EM_JS(void, quavel_js_moment, (const char* line), { Module.onMoment(UTF8ToString(line)); });
EM_JS(int, quavel_js_inside_wanted, (), { return Module.insideWanted() ? 1 : 0; });
EM_JS(void, quavel_js_inside, (const char* json), { Module.onInside(UTF8ToString(json)); });
EM_JS(int, quavel_js_pause_state, (), { return Module.pauseState(); });
EM_JS(void, quavel_js_stepped, (), { Module.stepped(); });

namespace quavel::web {

void PostMoment(const std::string& trace_line) {
  quavel_js_moment(trace_line.c_str());
}

bool InsideWanted() {
  return quavel_js_inside_wanted() != 0;
}

void PostInside(const std::string& json) {
  quavel_js_inside(json.c_str());
}

// Any number other than 1 or 2 means running.
Pause PauseState() {
  switch (quavel_js_pause_state()) {
    case 1:
      return Pause::kPaused;
    case 2:
      return Pause::kStep;
    default:
      return Pause::kRunning;
  }
}

void Stepped() {
  quavel_js_stepped();
}

void PostFrame(const uint8_t* rgba, int w, int h, uint64_t retrace, double seconds) {
  quavel_js_frame(rgba, w, h, static_cast<double>(retrace), seconds);
}

void PostSound(const float* frames, size_t n, double device_rate) {
  quavel_js_sound(frames, static_cast<int>(n), device_rate);
}

double HeardSeconds() {
  return quavel_js_heard();
}

int Underruns() {
  return quavel_js_underruns();
}

// A rate of 0 or below becomes 48000, so callers never get 0.
uint32_t OutputRate() {
  int rate = quavel_js_output_rate();
  return rate > 0 ? static_cast<uint32_t>(rate) : 48000;
}

// Keys without a PC equivalent are skipped inside the loop, so an empty result means that no key
// waits and a caller's draining loop does not stop early.
std::optional<KeyEdge> TakeKey() {
  for (;;) {
    char code[32];
    int down = quavel_js_take_key(code, sizeof code);
    if (down < 0) return std::nullopt;
    // A key the PC keyboard does not have (a browser's Meta key) is not sent.
    if (auto key = platform::PcKeyForEventCode(code)) return KeyEdge{*key, down == 1};
  }
}

bool QuitRequested() {
  return quavel_js_quit() != 0;
}

void PostStats(double busy_ms, double wall_ms, double virtual_seconds) {
  quavel_js_stats(busy_ms, wall_ms, virtual_seconds);
}

}  // namespace quavel::web
