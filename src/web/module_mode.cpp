// The page's module mode: any MOD file through the program's player and one of the seven output
// devices, through the same code as quavel-play (host_core/module_play.h). Scripted, it plays a
// given time as fast as the worker can and keeps every frame the output step delivered (the
// bytes of quavel-play --frames); live, it is paced by the listener as the show is, with the
// player's listening controls (pause, order position, voice mask) on the keys.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host_core/headless.h"
#include "host_core/module_file.h"
#include "host_core/module_play.h"
#include "host_core/steady_sound.h"
#include "platform/keyboard.h"
#include "web/bridge.h"

namespace quavel::web {
namespace {

using platform::kPicosPerSecond;
using platform::Time;

struct ModuleResults {
  std::string error, summary;
  std::vector<uint8_t> frames;
};
ModuleResults played;

// The frames as delivered, kept for the page's hash.
class KeepFrames : public host::ModuleSink {
 public:
  void Frames(const uint8_t* bytes, size_t size) override {
    played.frames.insert(played.frames.end(), bytes, bytes + size);
  }
  void Stream(const std::vector<platform::PcmChunk>&) override {}
};

bool Options(int device, int level, const char* card, host::ModulePlayOptions* o) {
  auto model = host::ParseCard(card ? card : "sb16");
  if (!model) {
    played.error = std::string("unknown card '") + (card ? card : "") + "' (sb16, sbpro, sb, none)";
    return false;
  }
  o->device = device;
  o->rate_level = level;
  o->card = *model;
  return true;
}

// A run's start for both modes: the last run's result cleared, the choice and the card
// checked, the module read; false (the reason kept) when any is refused.
bool Prepare(const char* path, int device, int level, const char* card, host::ModulePlayOptions* o,
             host::ModuleFile* file) {
  played = {};
  if (!Options(device, level, card, o)) return false;
  if (!host::IsPlayableChoice(device, level)) {
    played.error = "no such device or rate level";
    return false;
  }
  *file = host::ReadModuleFile(path);
  if (!file->error.empty()) {
    played.error = file->error;
    return false;
  }
  return true;
}

// The module's title and sample names as the file gives them (20 and 22 bytes, padded with
// zeros), as JSON strings of printable text.
void AppendText(std::string& out, const std::vector<uint8_t>& b, size_t at, size_t n) {
  out += '"';
  for (size_t i = at; i < at + n && i < b.size() && b[i]; ++i)
    out += (b[i] < 0x20 || b[i] > 0x7e || b[i] == '"' || b[i] == '\\') ? ' ' : char(b[i]);
  out += '"';
}

std::string Summary(const host::PlayResult& r) {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "{\"mixRate\":%u,\"cardFound\":%s,\"played\":%.3f,\"songEnded\":%s,"
                "\"framesDelivered\":%llu}",
                r.mix_rate, r.card_found ? "true" : "false", r.played_seconds,
                r.song_ended ? "true" : "false",
                static_cast<unsigned long long>(r.frames_delivered));
  return buf;
}

}  // namespace

// Scripted: 0 when it played, -2 when the module or the choice was refused (the reason kept).
int PlayModuleScripted(const char* path, int device, int level, double seconds, const char* card) {
  host::ModulePlayOptions o;
  host::ModuleFile file;
  if (!Prepare(path, device, level, card, &o, &file)) return -2;
  o.seconds = seconds;
  KeepFrames sink;
  host::PlayResult r = host::PlayModuleBytes(o, file.bytes, path, sink);
  if (!r.ok) {
    played.error = r.error;
    return -2;
  }
  played.summary = Summary(r);
  return 0;
}

namespace {

// Live: the device's stream to the worklet at the listener's pace, the state to the page
// every few retraces' worth of time, and the keys as the player's controls.
class LiveSink : public host::ModuleSink {
 public:
  explicit LiveSink(const std::vector<uint8_t>& bytes) : bytes_(bytes), sound_(OutputRate()) {
    wall0_ = emscripten_get_now();
  }
  void Frames(const uint8_t*, size_t) override {}
  void Stream(const std::vector<platform::PcmChunk>& chunks) override { sound_.Add(chunks); }

  void BeforeStep(platform::Machine& m, player::Player& player) override {
    const Time now = m.Now();
    if (origin_ < 0) origin_ = now;
    sound_.RenderTo(now - host::SteadySound::kLag, pcm_);
    if (pcm_.size() / 2 >= 512) Flush();
    for (;;) {
      while (auto k = TakeKey())
        if (k->pressed) Control(player, k->key);
      if (QuitRequested()) {
        m.RequestQuit();
        return;
      }
      const Time heard = Heard();
      if (!paused_ && now - heard <= kLead) break;
      Flush();
      emscripten_sleep(paused_ ? 30 : 5);
    }
    if (double t = emscripten_get_now(); t - posted_ >= 50) {
      posted_ = t;
      PostInside(State(m, player));
    }
  }
  void End() {
    sound_.RenderTo(platform::kNever / 2, pcm_);
    Flush();
  }

 private:
  static constexpr Time kLead = kPicosPerSecond * 100 / 1000;

  void Flush() {
    if (!pcm_.empty()) PostSound(pcm_.data(), pcm_.size() / 2, sound_.device_rate());
    pcm_.clear();
  }
  Time Heard() const {
    double s = HeardSeconds();
    if (s < 0) s = (emscripten_get_now() - wall0_) / 1000;
    // The stream began at power-on; playing began at origin_.
    return static_cast<Time>(s * 1e12);
  }
  // Space pauses, the cursor keys move by order position, 1 to 4 mute or unmute a voice.
  void Control(player::Player& player, platform::KeyCode key) {
    const std::string name = platform::KeyName(key);
    if (name == "space") {
      paused_ = !paused_;
    } else if (name == "left" || name == "right" || name == "up" || name == "down") {
      const int order = player.sequencer().current_order;
      const int to = order + ((name == "right" || name == "down") ? 1 : -1);
      if (to >= 0) player.SetOrderPosition(static_cast<uint8_t>(to));
    } else if (name.size() == 1 && name[0] >= '1' && name[0] <= '4') {
      player.SetVoiceMask(static_cast<uint8_t>(player.VoiceMask() ^ (1u << (name[0] - '1'))));
    }
  }
  std::string State(platform::Machine& m, player::Player& player) {
    const player::Sequencer s = player.sequencer();
    std::string j = "{\"module\":true,\"time\":";
    j += std::to_string(static_cast<double>(m.Now() - origin_) / 1e12);
    j += ",\"title\":";
    AppendText(j, bytes_, 0, 20);
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  ",\"paused\":%s,\"mask\":%u,\"mixRate\":%u,\"order\":%u,\"pattern\":%u,"
                  "\"row\":%u,\"running\":%s,\"samples\":[",
                  paused_ ? "true" : "false", player.VoiceMask(),
                  static_cast<unsigned>(player.mix_rate), s.current_order, s.pattern,
                  std::min<unsigned>(s.next_row, 63), s.song_running ? "true" : "false");
    j += buf;
    const int count = player.sample_count(s.module);
    for (int n = 1; n <= count; ++n) {
      // The lengths and loops as the player's sample records hold them (bytes).
      const player::SampleEntry e = player.sample_entry(s.module, n);
      std::snprintf(buf, sizeof buf, "%s{\"name\":", n > 1 ? "," : "");
      j += buf;
      AppendText(j, bytes_, 20 + 30 * static_cast<size_t>(n - 1), 22);
      std::snprintf(buf, sizeof buf,
                    ",\"length\":%u,\"loopStart\":%u,\"loopEnd\":%u,\"volume\":%u}", e.length,
                    e.loop_start, e.loop_end, e.volume);
      j += buf;
    }
    j += "],\"voices\":[";
    for (int n = 1; n <= 4; ++n) {
      const player::Voice v = player.voice(n);
      int note = -1;
      for (int i = 0; i < 36; ++i)
        if (player.period_table(0, i) == v.period) note = i;
      // Sounding: a sample with data, its position before the end of the pass or looping.
      const bool sounding = v.data != 0 && v.period != 0 && (v.offset < v.end || v.loop_end);
      std::snprintf(buf, sizeof buf,
                    "%s{\"sample\":%u,\"period\":%u,\"note\":%d,\"volume\":%u,\"offset\":%u,"
                    "\"level\":%u}",
                    n > 1 ? "," : "", v.sample, v.period, note, v.volume, v.offset,
                    sounding ? v.volume : 0u);
      j += buf;
    }
    j += "]}";
    return j;
  }

  const std::vector<uint8_t>& bytes_;
  host::SteadySound sound_;
  std::vector<float> pcm_;
  double wall0_ = 0, posted_ = 0;
  Time origin_ = -1;
  bool paused_ = false;
};

}  // namespace

int PlayModuleLive(const char* path, int device, int level, const char* card) {
  host::ModulePlayOptions o;
  host::ModuleFile file;
  if (!Prepare(path, device, level, card, &o, &file)) return -2;
  o.fine = true;
  LiveSink sink(file.bytes);
  host::PlayResult r = host::PlayModuleBytes(o, file.bytes, path, sink);
  sink.End();
  if (!r.ok && r.error != "stopped") {
    played.error = r.error;
    return -2;
  }
  played.summary = Summary(r);
  return 0;
}

}  // namespace quavel::web

extern "C" {

EMSCRIPTEN_KEEPALIVE int quavel_play_scripted(const char* path, int device, int level,
                                              double seconds, const char* card) {
  return quavel::web::PlayModuleScripted(path, device, level, seconds, card);
}

EMSCRIPTEN_KEEPALIVE int quavel_play_live(const char* path, int device, int level,
                                          const char* card) {
  return quavel::web::PlayModuleLive(path, device, level, card);
}

// What the last module run left: 0 the reason it was refused, 1 its summary (JSON).
EMSCRIPTEN_KEEPALIVE const char* quavel_play_result(int what) {
  return what == 0 ? quavel::web::played.error.c_str() : quavel::web::played.summary.c_str();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* quavel_play_frames() {
  return quavel::web::played.frames.data();
}
EMSCRIPTEN_KEEPALIVE double quavel_play_frames_size() {
  return static_cast<double>(quavel::web::played.frames.size());
}
}
