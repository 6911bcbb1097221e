#include "host/audio_sdl.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "host/quiet_stderr.h"
#include "host/shared_library.h"

namespace quavel::host {

// The few SDL2 functions the speakers call, found in the library at run time.
struct SdlAudioApi {
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_QueueAudio) QueueAudio = nullptr;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
  decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;

  // SDL leaves thread-local keys and hooks behind whose code lives in the library, so it
  // stays open (in the window program, which links SDL2, it is the library already loaded).
  // Empty on success, else why SDL2 could not be used.
  std::string Load(const std::string& name) {
    SharedLibrary lib;
    if (!lib.Open(name, "SDL2")) return lib.error();
    bool ok = lib.Find(InitSubSystem, "SDL_InitSubSystem") &&
              lib.Find(QuitSubSystem, "SDL_QuitSubSystem") && lib.Find(GetError, "SDL_GetError") &&
              lib.Find(OpenAudioDevice, "SDL_OpenAudioDevice") &&
              lib.Find(PauseAudioDevice, "SDL_PauseAudioDevice") &&
              lib.Find(QueueAudio, "SDL_QueueAudio") &&
              lib.Find(GetQueuedAudioSize, "SDL_GetQueuedAudioSize") &&
              lib.Find(ClearQueuedAudio, "SDL_ClearQueuedAudio") &&
              lib.Find(CloseAudioDevice, "SDL_CloseAudioDevice");
    if (!ok) return "SDL2 (" + name + ") lacks " + lib.missing();
    return {};
  }
};

SdlAudio::SdlAudio(std::string library) : library_(std::move(library)) {}

SdlAudio::~SdlAudio() {
  Close();
}

bool SdlAudio::Open(bool verbose) {
  verbose_ = verbose;
  std::string no_resampler;
  if (!Resampler::Available(&no_resampler)) {
    error_ = "no audio: " + no_resampler;
    return false;
  }
  if (!api_) {
    auto api = std::make_unique<SdlAudioApi>();
    std::string why = api->Load(library_);
    if (!why.empty()) {
      error_ = "no audio: " + why;
      return false;
    }
    api_ = std::move(api);
  }
  QuietStderr quiet(verbose_);
  if (api_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("no audio: ") + api_->GetError();
    return false;
  }
  sdl_started_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  // No changes allowed: SDL converts to the device's own format behind the queue.
  dev_ = api_->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!dev_) {
    error_ = std::string("no audio device: ") + api_->GetError();
    return false;
  }
  if (have.samples > 0) buffer_frames_ = have.samples;
  // The device starts playing with the first sound pushed, not with silence of its own
  // before the machine has made any.
  playing_ = false;
  return true;
}

void SdlAudio::Queue(std::vector<float> out, int channels) {
  if (out.empty()) return;
  if (channels == 1) {
    std::vector<float> st(out.size() * 2);
    for (size_t i = 0; i < out.size(); ++i) st[2 * i] = st[2 * i + 1] = out[i];
    out.swap(st);
  }
  api_->QueueAudio(dev_, out.data(), static_cast<Uint32>(out.size() * sizeof(float)));
}

void SdlAudio::Push(const std::vector<platform::PcmChunk>& chunks) {
  if (!dev_) return;
  for (const auto& c : chunks) {
    if (c.frames() == 0) continue;
    const double rate = c.format.RateHz();
    if (!resampler_ || in_channels_ != c.format.channels || in_rate_ != rate) {
      // A new stream (the first sound after the silence before it, another device): the
      // old one's tail is played out, and the new one starts from rest instead of gliding
      // from the old rate to the new.
      if (resampler_) {
        std::vector<float> tail;
        const float none = 0;
        resampler_->Process(&none, 0, in_rate_, tail, true);
        Queue(std::move(tail), in_channels_);
      }
      in_channels_ = c.format.channels;
      in_rate_ = rate;
      resampler_ = std::make_unique<Resampler>(in_channels_, kRate);
    }
    std::vector<float> in = ToFloat(c), out;
    resampler_->Process(in.data(), c.frames(), rate, out);
    Queue(std::move(out), in_channels_);
  }
  if (!playing_ && !paused_ && api_->GetQueuedAudioSize(dev_) > 0) {
    api_->PauseAudioDevice(dev_, 0);
    playing_ = true;
  }
}

void SdlAudio::Pause(bool paused) {
  if (!dev_ || paused == paused_) return;
  paused_ = paused;
  // The device stops taking from the queue; what is queued plays on after the pause, when
  // the next Push starts the device again.
  if (paused) api_->PauseAudioDevice(dev_, 1);
  playing_ = false;
}

double SdlAudio::Queued() const {
  if (!dev_) return 0;
  return api_->GetQueuedAudioSize(dev_) / (2.0 * sizeof(float) * kRate);
}

void SdlAudio::Drain(double max_seconds) {
  double waited = 0;
  while (dev_ && Queued() > 0 && waited < max_seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waited += 0.01;
  }
  Close();
}

void SdlAudio::Close() {
  QuietStderr quiet(verbose_ || (!dev_ && !sdl_started_));
  if (dev_) {
    api_->ClearQueuedAudio(dev_);
    api_->CloseAudioDevice(dev_);
    dev_ = 0;
  }
  if (sdl_started_) {
    api_->QuitSubSystem(SDL_INIT_AUDIO);
    sdl_started_ = false;
  }
}

}  // namespace quavel::host
