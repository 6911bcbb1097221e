#include "host/live.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

#include "host/audio_sdl.h"
#include "host/live_pace.h"
#include "host/sound_timeline.h"
#include "host_core/headless.h"
#include "host_core/speakers.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace quavel::host {

using platform::kPicosPerSecond;
using platform::Time;

namespace {

// Silence is handed on this far behind the machine, so that sound a device stamps a little
// in the past (a transfer that starts at a moment already gone by) still finds its place.
constexpr Time kSilenceHold = kPicosPerSecond / 100;
// The window is shown at most this often: more pictures than a monitor shows cost the time
// that the sound needs when the device plays faster than real time.
constexpr Time kPresentEvery = kPicosPerSecond / 100;
// Events are read this often (wall clock).
constexpr Time kPumpEvery = kPicosPerSecond / 200;

Time Picos(double seconds) {
  return static_cast<Time>(seconds * static_cast<double>(kPicosPerSecond));
}

}  // namespace

LiveResult RunInWindow(const LiveOptions& options) {
  LiveResult result;
  Window window(options.window);
  if (!window.Open(&result.error)) return result;

  platform::Machine m(options.machine);
  const platform::EntryRegs entry = m.dos().LoadProgram();
  QueueKeys(m, options.keys);
  const Time limit = Picos(options.seconds);

  // The speakers: whatever the card or the DACs play. Without an audio device the show
  // still runs, silently, by the wall clock.
  SdlAudio audio;
  const bool sound = audio.Open(options.window.verbose);
  if (!sound) {
    result.warning = audio.error();
    if (options.on_notice) options.on_notice(audio.error() + "; the show plays without sound");
  }
  Speakers speakers;
  SoundTimeline timeline;
  LivePace pace(Picos(options.lead_seconds), sound ? Picos(audio.BufferSeconds()) : 0);

  // Frames wait here until the listener's clock reaches the moment they were made.
  std::deque<platform::Frame> pending;
  m.vga().SetFrameListener([&pending](const platform::Frame& f) {
    if (pending.size() > 8) pending.pop_front();  // the window cannot keep up: drop the oldest
    pending.push_back(f);
  });

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto wall = [start] {
    return static_cast<Time>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) *
           1000;
  };
  Time last_pump = -kPumpEvery, last_present = -kPresentEvery;
  bool closed = false, dry = false;

  // Everything the devices have put out goes to the audio device, and silence for the time
  // they put out nothing, so that the device's consumption is the show's clock.
  auto hand_on_sound = [&](Time now) {
    if (!sound) {
      speakers.Take(m);
      pace.FromWallClock(wall(), now);
      return;
    }
    audio.Push(timeline.Fill(speakers.Take(m)));
    audio.Push(timeline.SilenceUntil(now - kSilenceHold, kSilenceHold));
    double queued = audio.Queued();
    if (queued == 0 && !dry && timeline.until() > 0) ++result.dry_queue;
    dry = queued == 0;
    pace.FromQueue(timeline.until(), Picos(queued));
  };

  m.SetPacer([&](Time now) {
    if (limit > 0 && now > limit && !closed) {
      closed = result.timed_out = true;
      m.RequestQuit();
    }
    for (;;) {
      hand_on_sound(now);
      const Time heard = pace.heard(), w = wall();
      // Show the newest frame whose moment has come; older due ones are skipped.
      while (pending.size() > 1 && pending[1].time <= heard) pending.pop_front();
      if (!pending.empty() && pending.front().time <= heard && w - last_present >= kPresentEvery) {
        const platform::Frame& f = pending.front();
        window.Present(f.pixels.data(), f.width, f.height);
        pending.pop_front();
        last_present = w;
      }
      if (w - last_pump >= kPumpEvery) {
        last_pump = w;
        bool open = window.Pump(
            [&m](platform::KeyCode key, bool pressed) { m.keyboard().Key(key, pressed, m.Now()); });
        if (!open && !closed) {
          closed = true;
          m.RequestQuit();
        }
      }
      Time wait = pace.Wait(now);
      if (closed || wait == 0) {
        result.max_latency = std::max(result.max_latency, pace.Latency(now));
        result.latency = pace.Latency(now);
        return;
      }
      // Ahead of the listener: let the device consume (a device may play faster or slower
      // than the wall clock, so look again soon), or wait for the next frame that falls due.
      if (!pending.empty() && pending.front().time > heard)
        wait = std::min(wait, pending.front().time - heard);
      wait = std::clamp<Time>(wait, kPicosPerSecond / 5000, kPicosPerSecond / 500);
      std::this_thread::sleep_for(std::chrono::nanoseconds(wait / 1000));
    }
  });

  const ProgramEnd end = RunProgram(m, entry);
  result.exit_code = end.exit_code;
  if (end.host_quit) result.closed = !result.timed_out;
  result.printed = m.dos().printed();
  result.show_seconds = static_cast<double>(m.Now()) / kPicosPerSecond;
  return result;
}

}  // namespace quavel::host
