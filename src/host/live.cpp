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

// One showing in the window: the machine paced to what the listener has heard, the frames
// shown when their moment comes, the window's events read between.
class WindowShow {
 public:
  WindowShow(const LiveOptions& options, Window& window, platform::Machine& m, LiveResult& result)
      : window_(window),
        m_(m),
        result_(result),
        limit_(Picos(options.seconds)),
        sound_(OpenAudio(options, audio_, result)),
        pace_(Picos(options.lead_seconds), sound_ ? Picos(audio_.BufferSeconds()) : 0) {
    // Frames wait here until the listener's clock reaches the moment they were made.
    m.vga().SetFrameListener([this](const platform::Frame& f) {
      if (pending_.size() > 8) pending_.pop_front();  // the window cannot keep up: drop the oldest
      pending_.push_back(f);
    });
    start_ = Clock::now();
    m.SetPacer([this](Time now) { Pace(now); });
  }
  WindowShow(const WindowShow&) = delete;
  WindowShow& operator=(const WindowShow&) = delete;

 private:
  using Clock = std::chrono::steady_clock;

  // The speakers: whatever the card or the DACs play. Without an audio device the show
  // still runs, silently, by the wall clock.
  static bool OpenAudio(const LiveOptions& options, SdlAudio& audio, LiveResult& result) {
    if (audio.Open(options.window.verbose)) return true;
    result.warning = audio.error();
    if (options.on_notice) options.on_notice(audio.error() + "; the show plays without sound");
    return false;
  }

  Time Wall() const {
    return static_cast<Time>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_)
                   .count()) *
           1000;
  }

  // The machine's pacer: hands on the sound, shows and reads the window, and holds the machine
  // back while it is ahead of the listener.
  void Pace(Time now) {
    if (limit_ > 0 && now > limit_ && !closed_) {
      closed_ = result_.timed_out = true;
      m_.RequestQuit();
    }
    for (;;) {
      HandOnSound(now);
      const Time heard = pace_.heard(), w = Wall();
      PresentDueFrame(heard, w);
      if (w - last_pump_ >= kPumpEvery) PumpEvents(w);
      Time wait = pace_.Wait(now);
      if (closed_ || wait == 0) {
        result_.max_latency = std::max(result_.max_latency, pace_.Latency(now));
        result_.latency = pace_.Latency(now);
        return;
      }
      // Ahead of the listener: let the device consume (a device may play faster or slower
      // than the wall clock, so look again soon), or wait for the next frame that falls due.
      if (!pending_.empty() && pending_.front().time > heard)
        wait = std::min(wait, pending_.front().time - heard);
      wait = std::clamp<Time>(wait, kPicosPerSecond / 5000, kPicosPerSecond / 500);
      std::this_thread::sleep_for(std::chrono::nanoseconds(wait / 1000));
    }
  }

  // Everything the devices have put out goes to the audio device, and silence for the time
  // they put out nothing, so that the device's consumption is the show's clock.
  void HandOnSound(Time now) {
    if (!sound_) {
      speakers_.Take(m_);
      pace_.FromWallClock(Wall(), now);
      return;
    }
    audio_.Push(timeline_.Fill(speakers_.Take(m_)));
    audio_.Push(timeline_.SilenceUntil(now - kSilenceHold, kSilenceHold));
    double queued = audio_.Queued();
    if (queued == 0 && !dry_ && timeline_.until() > 0) ++result_.dry_queue;
    dry_ = queued == 0;
    pace_.FromQueue(timeline_.until(), Picos(queued));
  }

  // Shows the newest frame whose moment has come; older due ones are skipped.
  void PresentDueFrame(Time heard, Time w) {
    while (pending_.size() > 1 && pending_[1].time <= heard) pending_.pop_front();
    if (!pending_.empty() && pending_.front().time <= heard && w - last_present_ >= kPresentEvery) {
      const platform::Frame& f = pending_.front();
      window_.Present(f.pixels.data(), f.width, f.height);
      pending_.pop_front();
      last_present_ = w;
    }
  }

  // The keys to the machine's keyboard; closing the window ends the show.
  void PumpEvents(Time w) {
    last_pump_ = w;
    bool open = window_.Pump(
        [this](platform::KeyCode key, bool pressed) { m_.keyboard().Key(key, pressed, m_.Now()); });
    if (!open && !closed_) {
      closed_ = true;
      m_.RequestQuit();
    }
  }

  Window& window_;
  platform::Machine& m_;
  LiveResult& result_;
  const Time limit_;
  SdlAudio audio_;
  bool sound_ = false;
  Speakers speakers_;
  SoundTimeline timeline_;
  LivePace pace_;
  std::deque<platform::Frame> pending_;
  Clock::time_point start_;
  Time last_pump_ = -kPumpEvery, last_present_ = -kPresentEvery;
  bool closed_ = false, dry_ = false;
};

}  // namespace

LiveResult RunInWindow(const LiveOptions& options) {
  LiveResult result;
  Window window(options.window);
  if (!window.Open(&result.error)) return result;

  platform::Machine m(options.machine);
  const platform::EntryRegs entry = m.dos().LoadProgram();
  QueueKeys(m, options.keys);
  WindowShow show(options, window, m, result);
  const ProgramEnd end = RunProgram(m, entry);
  result.exit_code = end.exit_code;
  if (end.host_quit) result.closed = !result.timed_out;
  result.printed = m.dos().printed();
  result.show_seconds = static_cast<double>(m.Now()) / kPicosPerSecond;
  return result;
}

}  // namespace quavel::host
