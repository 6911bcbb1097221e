/*
 * Turns raw PCM chunks into floats and converts their rate through libsamplerate, whose functions
 * are looked up at run time. The first availability check loads one function table that every
 * resampler then shares. A failed load or a refused state leaves the resampler without a state, so
 * its processing calls return false and the stored error says why.
 */
#include "host/audio_pcm.h"

#include "host/shared_library.h"

namespace quavel::host {

std::vector<float> ToFloat(const platform::PcmChunk& c) {
  std::vector<float> out;
  if (c.format.bits == 16) {
    size_t n = c.data.size() / 2;
    out.resize(n);
    // Samples are little-endian: bytes 00 80 form 0x8000, which the cast makes -32768, so -1.0. An
    // odd last byte is dropped.
    for (size_t i = 0; i < n; ++i)
      out[i] = static_cast<int16_t>(c.data[2 * i] | (c.data[2 * i + 1] << 8)) / 32768.0f;
  } else {
    out.resize(c.data.size());
    // Eight-bit samples are unsigned around 128: 0 gives -1.0, 128 gives 0.
    for (size_t i = 0; i < c.data.size(); ++i) out[i] = (c.data[i] - 128) / 128.0f;
  }
  return out;
}

namespace {

// The libsamplerate functions the resampler calls, found in the library at run time.
struct SamplerateApi {
  decltype(&src_new) New = nullptr;
  decltype(&src_delete) Delete = nullptr;
  decltype(&src_process) Process = nullptr;
  decltype(&src_strerror) StrError = nullptr;
  std::string error;  // empty when loaded

  SamplerateApi() {
    SharedLibrary lib;  // resamplers may live until exit
    if (!lib.Open(Resampler::kLibrary, "libsamplerate")) {
      error = lib.error();
      return;
    }
    if (!lib.Find(New, "src_new") || !lib.Find(Delete, "src_delete") ||
        !lib.Find(Process, "src_process") || !lib.Find(StrError, "src_strerror")) {
      error = std::string(Resampler::kLibrary) + " lacks the src_ functions";
    }
  }
};

const SamplerateApi& Api() {
  // Built on the first call only, so a failed load is remembered and not tried again.
  static const SamplerateApi api;
  return api;
}

}  // namespace

bool Resampler::Available(std::string* error) {
  const SamplerateApi& api = Api();
  if (error) *error = api.error;
  return api.error.empty();
}

Resampler::Resampler(int channels, double out_rate, int quality)
    : channels_(channels), out_rate_(out_rate) {
  if (!Available(&error_)) return;
  int err = 0;
  st_ = Api().New(quality, channels, &err);
  if (!st_) error_ = std::string("libsamplerate: ") + Api().StrError(err);
}

Resampler::~Resampler() {
  if (st_) Api().Delete(st_);
}

bool Resampler::Process(const float* in, size_t frames, double in_rate, std::vector<float>& out,
                        bool end) {
  if (!st_) return false;
  // Without a usable rate there is no ratio, so the input is dropped and the call still succeeds.
  if (in_rate <= 0) return true;
  double ratio = out_rate_ / in_rate;
  SRC_DATA d{};
  d.src_ratio = ratio;
  d.end_of_input = end ? 1 : 0;
  // Room for the expected output plus slack: 441 frames from 44100 to 48000 Hz give 805 frames.
  // The cast comes before the multiplication, keeping whole frames.
  std::vector<float> buf(static_cast<size_t>((frames + 64) * ratio + 256) * channels_);
  const float* p = in;
  size_t left = frames;
  for (;;) {
    d.data_in = p;
    d.input_frames = static_cast<long>(left);
    d.data_out = buf.data();
    d.output_frames = static_cast<long>(buf.size() / channels_);
    if (int err = Api().Process(st_, &d); err != 0) {
      error_ = std::string("libsamplerate: ") + Api().StrError(err);
      return false;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + d.output_frames_gen * channels_);
    p += d.input_frames_used * channels_;
    left -= static_cast<size_t>(d.input_frames_used);
    // At the end of a stream, calls go on with no input until the filter's held-back tail is out.
    if (left == 0 && (!end || d.output_frames_gen == 0)) break;
    // A pass that neither takes nor gives frames would otherwise repeat forever.
    if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
  }
  return true;
}

}  // namespace quavel::host
