// The show in a web page: the machine and the program, compiled to WebAssembly, run in the
// page's worker (web/worker.js) in one of two ways.
//
// - Scripted: a key script in virtual time, as fast as the browser allows, keeping the frame
//   trace and the digest of the sound, the same lines quavel-record gives for the same script.
// - Live: paced by the listener. The sound goes to the page's AudioWorklet as one steady
//   stream at the audio device's rate, and the machine runs at most kLead of virtual time
//   ahead of what the worklet has played. The program owns the call stack (it calls into the
//   machine, and time moves when it waits), so the pacer gives the browser its turn by
//   sleeping: emscripten's Asyncify unwinds the stack to the worker's event loop, where the
//   keys and the worklet's reports come in, and winds it back. Keys enter the machine at the
//   virtual time at which the pacer takes them.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_core/frame_trace.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "host_core/pcm_digest.h"
#include "host_core/speakers.h"
#include "host_core/steady_sound.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "web/bridge.h"
#include "web/frame_poster.h"

namespace quavel::web {
namespace {

using platform::kPicosPerSecond;
using platform::Time;

// Where the worker puts the data files, and the folder the program seems to be started from
// (its DOS path, which the intro's fake prompt shows: C:\QUAVEL>).
constexpr const char* kDataDir = "/data";
constexpr const char* kExeDir = "/QUAVEL";

// How far the machine may run ahead of the listener: the worklet's queue holds about this much.
constexpr Time kLead = kPicosPerSecond * 80 / 1000;
// A host too busy to wake the worker in time has emptied the queue: the lead grows by this much
// at each underrun, up to kMaxLead, and stays there for the rest of the show.
constexpr Time kLeadStep = kPicosPerSecond * 20 / 1000;
constexpr Time kMaxLead = kPicosPerSecond * 160 / 1000;
// A pacer that has to wait sleeps until the machine is this much less ahead, so that it runs in
// bursts of about this much virtual time: each sleep unwinds and rewinds the whole call stack.
constexpr Time kBurst = kPicosPerSecond * 20 / 1000;
// The pacer's work (sound, keys, the wait) at most once a millisecond of virtual time.
constexpr Time kPaceStep = kPicosPerSecond / 1000;
// Sound goes to the worklet in blocks of at least this many frames, or when the pacer waits.
constexpr size_t kSoundBlock = 512;
// A scripted run shows a frame now and then (wall-clock milliseconds), not all of them.
constexpr double kScriptedFrameEveryMs = 100;

struct Results {
  std::string error, printed, screen, trace, pcm;
};
Results results;

bool Configure(const char* card, host::RunOptions* opt) {
  auto model = host::ParseCard(card ? card : "sb16");
  if (!model) {
    results.error = std::string("unknown card '") + card + "' (sb16, sbpro, sb, none)";
    return false;
  }
  opt->machine.data_dir = kDataDir;
  opt->machine.exe_dir = kExeDir;
  opt->machine.card = *model;
  return true;
}

void Keep(const host::RunResult& r) {
  results.printed = r.printed;
  results.screen.clear();
  for (const auto& row : r.text_screen) results.screen += row + "\n";
}

int Finish(const host::RunResult& r) {
  Keep(r);
  if (r.timed_out) return -3;
  return r.exit_code;
}

}  // namespace

// Scripted: gives the exit code, -2 for a script or card it cannot take, -3 when `seconds`
// ran out first.
int RunScripted(const char* keys, double seconds, const char* card) {
  results = {};
  host::RunOptions opt;
  if (!Configure(card, &opt)) return -2;
  std::string error;
  auto presses = host::ParseKeyScript(host::InlineKeyScript(keys ? keys : ""), &error);
  if (!presses) {
    results.error = error;
    return -2;
  }
  opt.keys = *presses;
  if (seconds > 0) opt.time_limit = static_cast<Time>(seconds * 1e12);
  host::Speakers speakers;
  host::PcmDigest digest;
  host::FrameTraceWriter trace;
  FramePoster poster;
  double shown = -kScriptedFrameEveryMs;
  opt.on_start = [&](platform::Machine& m) {
    m.vga().SetFrameListener([&](const platform::Frame& f) {
      results.trace += trace.Line(f, m);
      results.trace += '\n';
      digest.Add(speakers.Take(m));
      if (double t = emscripten_get_now(); t - shown >= kScriptedFrameEveryMs) {
        shown = t;
        poster.Post(f, false, -1);
      }
    });
  };
  opt.on_end = [&](platform::Machine& m) {
    digest.Add(speakers.Take(m));
    m.vga().SetFrameListener(nullptr);
    poster.Post(m.vga().ScanOut(), true, -1);
  };
  int code = Finish(host::RunHeadless(opt));
  results.pcm = digest.Line();
  return code;
}

int RunLive(const char* card) {
  results = {};
  host::RunOptions opt;
  if (!Configure(card, &opt)) return -2;
  opt.time_limit = platform::kNever;
  host::Speakers speakers;
  host::SteadySound sound(OutputRate());
  std::vector<float> pcm;
  FramePoster poster;
  const double wall0 = emscripten_get_now();
  double slept_ms = 0, stats_at = wall0;
  Time paced = -kPaceStep;

  auto flush = [&] {
    if (!pcm.empty()) PostSound(pcm.data(), pcm.size() / 2, sound.device_rate());
    pcm.clear();
  };
  auto heard = [&]() -> Time {
    double s = HeardSeconds();
    if (s < 0) s = (emscripten_get_now() - wall0) / 1000;
    return static_cast<Time>(s * 1e12);
  };

  opt.on_start = [&](platform::Machine& m) {
    m.vga().SetFrameListener([&](const platform::Frame& f) {
      poster.Post(f, false, static_cast<double>(f.time) / 1e12);
    });
  };
  opt.pacer = [&](platform::Machine& m, Time now) {
    if (now - paced < kPaceStep) return;
    paced = now;
    sound.Add(speakers.Take(m));
    sound.RenderTo(now - host::SteadySound::kLag, pcm);
    if (pcm.size() / 2 >= kSoundBlock) flush();
    for (;;) {
      while (auto k = TakeKey()) m.keyboard().Key(k->key, k->pressed, m.Now());
      if (QuitRequested()) {
        m.RequestQuit();
        return;
      }
      Time lead = std::min(kMaxLead, kLead + Underruns() * kLeadStep);
      Time ahead = now - heard();
      if (ahead <= lead) break;
      flush();
      double ms = std::clamp(static_cast<double>(ahead - lead + kBurst) / 1e9, 1.0, 40.0);
      double t0 = emscripten_get_now();
      emscripten_sleep(static_cast<unsigned>(ms));
      slept_ms += emscripten_get_now() - t0;
    }
    if (double t = emscripten_get_now(); t - stats_at >= 1000) {
      stats_at = t;
      PostStats(t - wall0 - slept_ms, t - wall0, static_cast<double>(now) / 1e12);
    }
  };
  opt.on_end = [&](platform::Machine& m) {
    sound.Add(speakers.Take(m));
    sound.RenderTo(m.Now(), pcm);
    flush();
    m.vga().SetFrameListener(nullptr);
    poster.Post(m.vga().ScanOut(), true, -1);
    double t = emscripten_get_now();
    PostStats(t - wall0 - slept_ms, t - wall0, static_cast<double>(m.Now()) / 1e12);
  };
  return Finish(host::RunHeadless(opt));
}

}  // namespace quavel::web

extern "C" {

EMSCRIPTEN_KEEPALIVE int quavel_scripted(const char* keys, double seconds, const char* card) {
  return quavel::web::RunScripted(keys, seconds, card);
}

EMSCRIPTEN_KEEPALIVE int quavel_live(const char* card) {
  return quavel::web::RunLive(card);
}

// What the last run left: 0 the reason it could not start, 1 what DOS printed, 2 the text
// screen (a row a line), 3 the frame trace, 4 the digest of the sound.
EMSCRIPTEN_KEEPALIVE const char* quavel_result(int what) {
  const auto& r = quavel::web::results;
  switch (what) {
    case 0:
      return r.error.c_str();
    case 1:
      return r.printed.c_str();
    case 2:
      return r.screen.c_str();
    case 3:
      return r.trace.c_str();
    case 4:
      return r.pcm.c_str();
    default:
      return "";
  }
}
}
