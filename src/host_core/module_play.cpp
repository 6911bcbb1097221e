#include "host_core/module_play.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host_core/module_file.h"
#include "host_core/sound_program.h"
#include "host_core/speakers.h"
#include "platform/dos.h"
#include "platform/sound_card.h"
#include "sound/output.h"

namespace quavel::host {

namespace {

// The playing's state: the device's output taken as the show's front ends take it, and the
// counts of the result.
struct Playing {
  Playing(const ModulePlayOptions& options, ModuleSink& s, PlayResult& r)
      : o(options), sink(s), res(r) {}
  const ModulePlayOptions& o;
  ModuleSink& sink;
  PlayResult& res;
  Speakers listener;
  bool card_device = false;
  uint64_t stored = 0;  // frames the card's DMA memory received

  // The card devices' frames, as the output step stores them into the memory the card's DMA
  // reads (the card reports each store).
  void Attach(platform::SoundCard& card) {
    card.SetStoreTap(
        [this](const uint8_t* frames, uint32_t bytes, size_t n, const platform::BatchTimes&) {
          if (card_device) sink.Frames(frames, static_cast<size_t>(bytes) * n);
          stored += n;
        });
  }

  // Takes what the device has put out since the last call and hands it on. The DAC devices'
  // frames are the stream's chunks, which are their latch writes.
  void Drain(platform::Machine& m) {
    auto chunks = listener.Take(m);
    for (const auto& c : chunks) {
      if (c.frames() == 0) continue;
      if (res.device_frames == 0) res.format = c.format;
      res.device_frames += c.frames();
      if (!card_device) {
        res.frames_delivered += c.frames();
        sink.Frames(c.data.data(), c.data.size());
      }
    }
    sink.Stream(chunks);
  }

  bool StopRequested() const { return o.stop && o.stop(); }

  // `started`: the row reader has read the song's first row (before it, the sequencer stands
  // at the end of a pattern, ready to load the first).
  void ReportProgress(const player::Sequencer& seq, double seconds, bool running, bool started) {
    PlayProgress p;
    p.seconds = seconds;
    p.order = seq.current_order;
    p.pattern = seq.pattern;
    // The row reader has read the row that is playing and counts on to the next.
    p.row = !started || seq.next_row == 0 ? 0 : std::min(seq.next_row - 1, 63);
    p.song_running = running;
    o.progress(p);
  }

  // Runs the machine from `start` until the time limit, the song's end (when the options stop
  // there) or a stop request, draining the device's output after every stride.
  void Strides(platform::Machine& m, player::Player& player, platform::Time start) {
    // Playing stops at the first 10 ms step of virtual time after the song's end.
    const platform::Time step = platform::kPicosPerSecond / 100;
    const double limit = o.seconds > 0 ? o.seconds : o.max_seconds;
    const platform::Time end = std::isinf(limit)
                                   ? std::numeric_limits<platform::Time>::max()
                                   : start + static_cast<platform::Time>(limit * 1e12);
    const bool stop_at_end = o.seconds <= 0 || o.until_end;
    auto seq = [&player] { return player.sequencer(); };
    // A listener and a progress report go in those steps. Files go in strides of a second:
    // the machine itself ends a stride at the step where the song has ended (SongRunning
    // reads 0), so the render stops where the fine steps would have stopped it.
    const bool fine = o.fine || o.progress;
    const platform::Time stride = fine ? step : 100 * step;
    if (!fine && stop_at_end)
      m.SetStopRule(m.Now(), step, [&seq] { return seq().song_running == 0; });
    bool started = false;
    while (m.Now() < end) {
      if (StopRequested()) break;
      sink.BeforeStep(m, player);
      if (StopRequested()) break;
      m.AdvanceTo(std::min(end, m.Now() + stride));
      Drain(m);
      const double played = static_cast<double>(m.Now() - start) / 1e12;
      if (o.stride_done) o.stride_done(played);
      const bool running = player.IsSongRunning();
      started = started || seq().next_row < 64;
      if (o.progress) ReportProgress(seq(), played, running, started);
      if (!running) {
        res.song_ended = true;
        if (stop_at_end) break;
      }
    }
    m.ClearStopRule();
    res.played_seconds = static_cast<double>(m.Now() - start) / 1e12;
  }

  // The program loads the served module, binds the device and plays it; false with res.error
  // set when the module does not fit.
  bool Play(platform::Machine& m, const platform::EntryRegs& entry, const std::string& name) {
    SoundProgram sound(m, entry);
    auto module = sound.player.LoadModule(sound.program.String(kServedModuleName), true);
    if (!module) {
      // The file passed the checks, so what failed is a block: the module is too large.
      res.error = name + ": does not fit in the player's conventional memory";
      return false;
    }
    res.card_found = sound.Select(o.device, o.rate_level);
    res.mix_rate = sound.player.mix_rate;
    const platform::Time start = m.Now();
    m.Sti();
    // The mask outlasts StartSong; the move is made before the song's first row.
    sound.player.SetVoiceMask(o.voice_mask);
    sound.output.StartPlayback(*module);
    if (o.start_order != 0 &&
        (o.start_order < 0 || o.start_order > 127 ||
         !sound.player.SetOrderPosition(static_cast<uint8_t>(o.start_order)))) {
      sound.output.StopPlayback();
      const int length = m.mem().Read8(*module, player::ModuleHeader::SongLength::kOffset);
      res.error = name + ": no order position " + std::to_string(o.start_order) +
                  " (the song has " + std::to_string(length) + " order positions)";
      return false;
    }
    Strides(m, sound.player, start);
    sound.output.StopPlayback();
    Drain(m);
    if (card_device) res.frames_delivered = stored;
    return true;
  }
};

}  // namespace

bool IsPlayableChoice(int device, int rate_level) {
  return sound::IsValidChoice(device, rate_level);
}

PlayResult PlayModuleBytes(const ModulePlayOptions& o, const std::vector<uint8_t>& bytes,
                           const std::string& name, ModuleSink& sink) {
  PlayResult res;
  if (!IsPlayableChoice(o.device, o.rate_level)) {
    res.error = "no such device or rate level";
    return res;
  }
  // Seconds become picoseconds: at most a million of them (NaN fails the test too).
  if (!(o.seconds >= 0 && o.seconds <= 1e6)) {
    res.error = "seconds: a number of seconds from 0 to 1000000";
    return res;
  }
  platform::MachineConfig config;
  config.scan_out = false;
  config.card = o.card;
  config.card_base = o.card_base;
  platform::Machine m(config);
  const platform::EntryRegs entry = m.dos().LoadProgram();
  m.dos().ServeFromMemory(kServedModuleName, bytes.data(), bytes.size());
  Playing playing(o, sink, res);
  playing.card_device = sound::IsCardDevice(static_cast<uint16_t>(o.device));
  playing.Attach(m.sound_card());
  try {
    if (!playing.Play(m, entry, name)) return res;
  } catch (const platform::ProgramExit& e) {
    res.error =
        "the program ended with exit code " + std::to_string(e.code) + ": " + m.dos().printed();
    return res;
  } catch (const platform::HostQuit&) {
    res.error = "stopped";
    return res;
  }
  res.ok = res.error.empty();
  return res;
}

}  // namespace quavel::host
