#include "host/live.h"

#include "host/audio_sdl.h"
#include "host/speakers.h"

#include <chrono>
#include <deque>
#include <thread>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "show/quavel.h"

namespace quavel::host {

using platform::Time;

LiveResult RunInWindow(const LiveOptions& options) {
  LiveResult result;
  Window window(options.window);
  if (!window.Open(&result.error)) return result;

  platform::Machine m(options.machine);
  const platform::EntryRegs entry = m.dos().LoadProgram();

  // The speakers: whatever the card or the DACs play. Without an audio device the show
  // still runs, silently.
  SdlAudio audio;
  bool sound = audio.Open();
  if (!sound) result.warning = audio.error();
  Speakers speakers;
  // A frame is shown when the sound made with it comes out of the speakers: after the audio
  // device's own buffer.
  const Time latency =
      sound ? platform::kPicosPerSecond * SdlAudio::kBufferFrames / SdlAudio::kRate : 0;

  // Frames wait here until the wall clock reaches the moment they were made.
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
  const Time lead = static_cast<Time>(options.lead_seconds * 1e12);
  Time last_pump = -1;
  bool closed = false;

  m.SetPacer([&](Time now) {
    if (sound) audio.Push(speakers.Take(m));
    for (;;) {
      Time w = wall() - latency;
      // Show the newest frame whose moment has come; older due ones are skipped.
      while (pending.size() > 1 && pending[1].time <= w) pending.pop_front();
      if (!pending.empty() && pending.front().time <= w) {
        const platform::Frame& f = pending.front();
        window.Present(f.pixels.data(), f.width, f.height);
        pending.pop_front();
      }
      if (w - last_pump > platform::kPicosPerSecond / 200) {
        last_pump = w;
        bool open = window.Pump(
            [&m](platform::KeyCode key, bool pressed) { m.keyboard().Key(key, pressed, m.Now()); });
        if (!open && !closed) {
          closed = true;
          m.RequestQuit();
        }
      }
      if (closed || now - (w + latency) <= lead) return;
      // Ahead of the wall clock: sleep until the next frame is due or the lead is back.
      Time wait = now - (w + latency) - lead;
      if (!pending.empty()) wait = std::min(wait, pending.front().time - w);
      wait = std::max<Time>(wait, platform::kPicosPerSecond / 2000);
      std::this_thread::sleep_for(std::chrono::nanoseconds(wait / 1000));
    }
  });

  try {
    show::ProgramMain(m, entry);
  } catch (const platform::ProgramExit& e) {
    result.exit_code = e.code;
  } catch (const platform::HostQuit&) {
    result.closed = true;
  }
  result.printed = m.dos().printed();
  return result;
}

}  // namespace quavel::host
