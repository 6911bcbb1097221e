// The show in a web page: the machine and the program, compiled to WebAssembly, run in the
// page's worker (web/worker.js) in one of two ways.
//
// - Scripted: a key script in virtual time, as fast as the browser allows, keeping the frame
//   trace and the digest of the sound, the same lines quavel-record gives for the same script.
// - Live: paced by the listener, from power-on or from a moment a link names (?at=). The sound goes
// to the page's AudioWorklet as one steady
//   stream at the audio device's rate, and the machine runs at most kLead of virtual time
//   ahead of what the worklet has played. The program owns the call stack (it calls into the
//   machine, and time moves when it waits), so the pacer gives the browser its turn by
//   sleeping: emscripten's Asyncify unwinds the stack to the worker's event loop, where the
//   keys and the worklet's reports come in, and winds it back. Keys enter the machine at the
//   virtual time at which the pacer takes them.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host_core/frame_trace.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "host_core/pcm_digest.h"
#include "host_core/speakers.h"
#include "host_core/steady_sound.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "show/quavel.h"
#include "web/bridge.h"
#include "web/frame_poster.h"
#include "web/inside.h"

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
  std::string error, printed, screen, trace, pcm, moment;
};
Results results;

bool Configure(const char* card, host::RunOptions* opt) {
  auto model = host::ParseCard(card ? card : "sb16");
  if (!model) {
    results.error = std::string("unknown card '") + card + "' (sb16, sbpro, sb, none)";
    return false;
  }
  opt->machine.data_dir = kDataDir;
  // The program's messages name the folder as the page knows it: data/ beside the page.
  opt->machine.data_folder_name = "data/";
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
  const std::string_view script = keys ? keys : "";
  if (script.size() > host::kMaxKeyScriptBytes) {
    results.error = "the key script is too long: " + std::to_string(script.size()) +
                    " bytes, at most " + std::to_string(host::kMaxKeyScriptBytes);
    return -2;
  }
  // As quavel-record takes --seconds: above 0 and at most a million (0: no limit).
  if (!(seconds >= 0 && seconds <= 1e6)) {
    results.error = "seconds: a number of seconds above 0 and at most 1000000";
    return -2;
  }
  std::string error;
  auto presses = host::ParseKeyScript(host::InlineKeyScript(script), &error);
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

// The key edges a listener typed, with the virtual time at which the pacer gave them to the
// machine, and the script of a live run's own keys (?keys=): together, the keys of a link to
// the moment being watched.
struct TypedKey {
  platform::KeyCode key;
  Time at;
  Time released = -1;
};
std::string given_keys;
std::vector<TypedKey> typed;
Time watched = 0;  // the virtual time the listener has heard

// The key script of every press so far: the run's own script, then each typed key as an
// absolute line at its virtual time (picoseconds written out, so the link replays it exactly).
std::string LinkKeys() {
  std::string out = given_keys;
  for (const TypedKey& k : typed) {
    if (!out.empty()) out += ';';
    char buf[96];
    Time hold = (k.released >= 0 ? k.released : watched) - k.at;
    if (hold <= 0) hold = 1;
    std::snprintf(buf, sizeof buf, "%lld.%012llds %s hold %lld.%012llds",
                  static_cast<long long>(k.at / kPicosPerSecond),
                  static_cast<long long>(k.at % kPicosPerSecond), platform::KeyName(k.key).c_str(),
                  static_cast<long long>(hold / kPicosPerSecond),
                  static_cast<long long>(hold % kPicosPerSecond));
    out += buf;
  }
  return out;
}

// Live, paced by the listener. With `at` > 0 the show first runs as fast as it can (no sound,
// no frames, the page's keys ignored) to the first retrace at or after `at`, the same one that
// quavel-record's frame trace names for the same keys, and goes live from there.
int RunLive(const char* card, const char* keys, double at_seconds) {
  results = {};
  typed.clear();
  watched = 0;
  host::RunOptions opt;
  if (!Configure(card, &opt)) return -2;
  given_keys = keys ? keys : "";
  if (given_keys.size() > host::kMaxKeyScriptBytes) {
    results.error = "the key script is too long: " + std::to_string(given_keys.size()) +
                    " bytes, at most " + std::to_string(host::kMaxKeyScriptBytes);
    return -2;
  }
  // A moment to start from, as --seconds is taken: 0 (the start) up to a million seconds.
  if (!(at_seconds >= 0 && at_seconds <= 1e6)) {
    results.error = "at: a number of seconds from 0 to 1000000";
    return -2;
  }
  if (!given_keys.empty()) {
    std::string error;
    auto presses = host::ParseKeyScript(host::InlineKeyScript(given_keys), &error);
    if (!presses) {
      results.error = error;
      return -2;
    }
    opt.keys = *presses;
  }
  const Time at = at_seconds > 0 ? static_cast<Time>(at_seconds * 1e12) : 0;
  bool live = at == 0;
  opt.time_limit = platform::kNever;
  host::Speakers speakers;
  host::SteadySound sound(OutputRate());
  host::FrameTraceWriter trace;
  std::vector<float> pcm;
  FramePoster poster;
  const double wall0 = emscripten_get_now();
  double slept_ms = 0, stats_at = wall0;
  double live_wall = wall0;  // when the run went live
  Time origin = 0;           // the virtual time of the first sound frame sent
  Time paced = -kPaceStep;
  player::Player* player = nullptr;

  auto flush = [&] {
    if (!pcm.empty()) PostSound(pcm.data(), pcm.size() / 2, sound.device_rate());
    pcm.clear();
  };
  auto heard = [&]() -> Time {
    double s = HeardSeconds();
    if (s < 0) s = (emscripten_get_now() - live_wall) / 1000;
    return origin + static_cast<Time>(s * 1e12);
  };

  opt.program = [&](platform::Machine& m, const platform::EntryRegs& entry) {
    show::Quavel q(m.pc(), entry);
    player = &q.player;
    q.Run();
  };
  opt.on_start = [&](platform::Machine& m) {
    m.vga().SetFrameListener([&](const platform::Frame& f) {
      const bool inside = InsideWanted();
      std::string line;
      // Until the moment every line is written, so that its list of opened files is right.
      if (!live || inside) line = trace.Line(f, m);
      if (!live) {
        if (f.time < at) return;
        live = true;
        results.moment = line;
        PostMoment(line);
        // The sound starts here: what was made before the moment is not sent.
        sound.Add(speakers.Take(m));
        sound.RenderTo(f.time - host::SteadySound::kLag, pcm);
        pcm.clear();
        origin = sound.TimeOf(sound.rendered());
        live_wall = emscripten_get_now();
        poster.Post(f, true, -1);
      } else {
        poster.Post(f, false, static_cast<double>(f.time) / 1e12);
      }
      if (inside) PostInside(InsideJson(m, line, player));
      if (PauseState() == Pause::kStep) Stepped();
    });
  };
  opt.pacer = [&](platform::Machine& m, Time now) {
    if (now - paced < kPaceStep) return;
    paced = now;
    sound.Add(speakers.Take(m));
    sound.RenderTo(now - host::SteadySound::kLag, pcm);
    if (!live) {
      pcm.clear();
      while (TakeKey()) {
      }
      if (QuitRequested()) m.RequestQuit();
      return;
    }
    if (pcm.size() / 2 >= kSoundBlock) flush();
    for (;;) {
      while (auto k = TakeKey()) {
        m.keyboard().Key(k->key, k->pressed, m.Now());
        if (k->pressed) {
          typed.push_back({k->key, m.Now()});
        } else {
          for (auto it = typed.rbegin(); it != typed.rend(); ++it)
            if (it->key == k->key && it->released < 0) {
              it->released = m.Now();
              break;
            }
        }
      }
      if (QuitRequested()) {
        m.RequestQuit();
        return;
      }
      const Pause pause = PauseState();
      const Time h = heard();
      watched = std::min(now, h);
      // Paused, the machine waits for a step; a step runs to the next retrace at full speed.
      if (pause == Pause::kRunning) {
        Time lead = std::min(kMaxLead, kLead + Underruns() * kLeadStep);
        Time ahead = now - h;
        if (ahead <= lead) break;
      } else if (pause == Pause::kStep) {
        break;
      }
      flush();
      double ms = 40;
      if (pause == Pause::kRunning) {
        Time lead = std::min(kMaxLead, kLead + Underruns() * kLeadStep);
        ms = std::clamp(static_cast<double>(now - h - lead + kBurst) / 1e9, 1.0, 40.0);
      }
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
    player = nullptr;
    sound.Add(speakers.Take(m));
    sound.RenderTo(m.Now(), pcm);
    if (live) flush();
    pcm.clear();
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

EMSCRIPTEN_KEEPALIVE int quavel_live(const char* card, const char* keys, double at) {
  return quavel::web::RunLive(card, keys, at);
}

// The key script of a live run so far (its own keys and those typed), and the virtual time
// the listener has heard, for a link to the moment: "SECONDS\nSCRIPT".
EMSCRIPTEN_KEEPALIVE const char* quavel_link() {
  static std::string link;
  char t[32];
  std::snprintf(t, sizeof t, "%.3f\n", static_cast<double>(quavel::web::watched) / 1e12);
  link = t + quavel::web::LinkKeys();
  return link.c_str();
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
