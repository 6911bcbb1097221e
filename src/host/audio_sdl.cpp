#include "host/audio_sdl.h"

namespace quavel::host {

SdlAudio::~SdlAudio() {
  Close();
}

bool SdlAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  sdl_started_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!dev_) {
    error_ = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(dev_, 0);
  return true;
}

void SdlAudio::Push(const std::vector<platform::PcmChunk>& chunks) {
  if (!dev_) return;
  for (const auto& c : chunks) {
    if (c.frames() == 0) continue;
    if (!resampler_ || in_channels_ != c.format.channels) {
      in_channels_ = c.format.channels;
      resampler_ = std::make_unique<Resampler>(in_channels_, kRate);
    }
    std::vector<float> in = ToFloat(c), out;
    resampler_->Process(in.data(), c.frames(), c.format.RateHz(), out);
    if (in_channels_ == 1) {
      std::vector<float> st(out.size() * 2);
      for (size_t i = 0; i < out.size(); ++i) st[2 * i] = st[2 * i + 1] = out[i];
      out.swap(st);
    }
    SDL_QueueAudio(dev_, out.data(), static_cast<Uint32>(out.size() * sizeof(float)));
  }
}

double SdlAudio::Queued() const {
  if (!dev_) return 0;
  return SDL_GetQueuedAudioSize(dev_) / (2.0 * sizeof(float) * kRate);
}

void SdlAudio::Drain(double max_seconds) {
  double waited = 0;
  while (dev_ && Queued() > 0 && waited < max_seconds) {
    SDL_Delay(10);
    waited += 0.01;
  }
  Close();
}

void SdlAudio::Close() {
  if (dev_) {
    SDL_ClearQueuedAudio(dev_);
    SDL_CloseAudioDevice(dev_);
    dev_ = 0;
  }
  if (sdl_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_started_ = false;
  }
}

}  // namespace quavel::host
