#include "host/audio_wav.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace quavel::host {

namespace {

// Pieces smaller than this are gathered and written together; larger ones go straight out.
constexpr size_t kDirectBytes = 16 * 1024;
constexpr size_t kGatherBytes = 256 * 1024;

// The header of a WAV file of PCM samples whose sizes are not known when it is written, as
// streaming writers put it on a pipe: sizes just under 2 GB (those sox writes), which every
// reader takes as "read to the end of the stream".
constexpr uint32_t kStreamDataBytes = 0x7FFFF000;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::array<uint8_t, 44> WavHeader(int rate, int channels, int bits, uint32_t data_bytes) {
  std::array<uint8_t, 44> h{};
  const uint32_t block = static_cast<uint32_t>(channels * bits / 8);
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], data_bytes + 36 + (data_bytes & 1));
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);
  h[20] = 1;  // PCM
  h[22] = static_cast<uint8_t>(channels);
  Put32(&h[24], static_cast<uint32_t>(rate));
  Put32(&h[28], static_cast<uint32_t>(rate) * block);
  h[32] = static_cast<uint8_t>(block);
  h[34] = static_cast<uint8_t>(bits);
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], data_bytes);
  return h;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

SNDFILE* WavOut::OpenStream(SF_INFO& info) {
  // libsndfile cannot write a WAV file to a pipe (it would go back to the header for the
  // sizes at the end): the header is written here, and the samples through libsndfile as raw
  // PCM, converted and clipped exactly as for a file.
  const bool u8 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
  stream_bits_ = u8 ? 8 : 16;
  stream_rate_ = info.samplerate;
  const auto header = WavHeader(info.samplerate, info.channels, stream_bits_, kStreamDataBytes);
  if (!WriteAll(STDOUT_FILENO, header.data(), header.size())) return nullptr;
  info.format = SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (u8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  stream_bytes_ = 0;
  return sf_open_virtual(&kStreamIo, SFM_WRITE, &info, this);
}

// libsndfile's view of standard output: a stream it writes from start to end (what it would
// do with a file descriptor it can seek is its own business, and not a stream's).
SF_VIRTUAL_IO WavOut::kStreamIo = {
    [](void* self) -> sf_count_t { return static_cast<WavOut*>(self)->stream_bytes_; },
    [](sf_count_t offset, int whence, void* self) -> sf_count_t {
      const sf_count_t at = static_cast<WavOut*>(self)->stream_bytes_;
      const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? at + offset : -1;
      return to == at ? at : -1;
    },
    [](void*, sf_count_t, void*) -> sf_count_t { return 0; },
    [](const void* data, sf_count_t n, void* self) -> sf_count_t {
      auto* w = static_cast<WavOut*>(self);
      if (!WriteAll(STDOUT_FILENO, static_cast<const uint8_t*>(data), static_cast<size_t>(n)))
        return 0;
      w->stream_bytes_ += n;
      return n;
    },
    [](void* self) -> sf_count_t { return static_cast<WavOut*>(self)->stream_bytes_; },
};

bool WavOut::FinishStream() {
  // Standard output sent to a file can have its sizes put right; a pipe keeps the stream's.
  const uint64_t bytes = frames_ * static_cast<uint64_t>(format_.channels) * (stream_bits_ / 8u);
  if (::lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0 || bytes > kStreamDataBytes) return true;
  if (bytes & 1) {
    const uint8_t pad = 0;
    if (!WriteAll(STDOUT_FILENO, &pad, 1)) return Fail("write failed");
  }
  const off_t end = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
  const auto header =
      WavHeader(stream_rate_, format_.channels, stream_bits_, static_cast<uint32_t>(bytes));
  if (::lseek(STDOUT_FILENO, end - static_cast<off_t>(44 + bytes + (bytes & 1)), SEEK_SET) < 0)
    return true;  // not where the header was written: leave it
  bool ok = WriteAll(STDOUT_FILENO, header.data(), header.size());
  ::lseek(STDOUT_FILENO, end, SEEK_SET);
  return ok || Fail("write failed");
}

// The writing thread and the queue of chunks it has not written yet. A few strides of the
// device's output may wait; more, and the caller waits for the disk.
struct WavOut::Background {
  static constexpr size_t kQueued = 8;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::vector<platform::PcmChunk>> queue;
  bool done = false, failed = false;
  std::thread thread;
};

WavOut::WavOut(std::string path, int rate, bool background) : path_(std::move(path)), asked_(rate) {
  if (!background) return;
  background_ = std::make_unique<Background>();
  background_->thread = std::thread([this] {
    Background& b = *background_;
    std::unique_lock<std::mutex> hold(b.lock);
    for (;;) {
      b.changed.wait(hold, [&b] { return b.done || !b.queue.empty(); });
      if (b.queue.empty()) return;
      std::vector<platform::PcmChunk> chunks = std::move(b.queue.front());
      b.queue.pop_front();
      b.changed.notify_all();
      if (b.failed) continue;
      hold.unlock();
      const bool ok = WriteNow(chunks);
      hold.lock();
      b.failed = !ok;
    }
  });
}

WavOut::~WavOut() {
  Close();
}

bool WavOut::Write(std::vector<platform::PcmChunk>&& chunks) {
  if (!background_) return WriteNow(chunks);
  Background& b = *background_;
  std::unique_lock<std::mutex> hold(b.lock);
  if (b.done) return false;
  b.changed.wait(hold, [&b] { return b.failed || b.queue.size() < Background::kQueued; });
  if (b.failed) return false;  // the thread has stopped writing: error_ stands
  b.queue.push_back(std::move(chunks));
  b.changed.notify_all();
  return true;
}

bool WavOut::Fail(const std::string& what) {
  if (error_.empty()) error_ = path_ + ": " + what;
  return false;
}

bool WavOut::Open(const platform::PcmFormat& f) {
  format_ = f;
  bool exact = asked_ <= 0;
  std::string why;
  if (!exact && (asked_ < kMinWavRate || asked_ > kMaxWavRate))
    return Fail("a WAV rate of " + std::to_string(asked_) + " Hz is outside " +
                std::to_string(kMinWavRate) + ".." + std::to_string(kMaxWavRate));
  if (!exact && !Resampler::Available(&why)) return Fail(why);
  SF_INFO info{};
  info.samplerate = exact ? static_cast<int>(std::lround(f.RateHz())) : asked_;
  info.channels = f.channels;
  info.format = SF_FORMAT_WAV | (exact && f.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  file_ = path_ == kStandardOutput ? OpenStream(info) : sf_open(path_.c_str(), SFM_WRITE, &info);
  if (!file_) return Fail(sf_strerror(nullptr));
  if (!exact) {
    // What the resampler's ringing puts past full scale is clipped; converted without this,
    // it would wrap to the other side as a loud click.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    resampler_ = std::make_unique<Resampler>(f.channels, asked_);
    if (!resampler_->error().empty()) return Fail(resampler_->error());
  }
  return true;
}

bool WavOut::Put(const void* data, size_t bytes) {
  if (bytes >= kDirectBytes) {
    if (!Flush()) return false;
    auto n = static_cast<sf_count_t>(bytes);
    return sf_write_raw(file_, data, n) == n || Fail(sf_strerror(file_));
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  pending_.insert(pending_.end(), p, p + bytes);
  return pending_.size() < kGatherBytes || Flush();
}

bool WavOut::PutFloats(const std::vector<float>& samples) {
  auto n = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(format_.channels));
  if (n == 0) return true;
  if (sf_writef_float(file_, samples.data(), n) != n) return Fail(sf_strerror(file_));
  frames_ += static_cast<uint64_t>(n);
  return true;
}

bool WavOut::Write(const std::vector<platform::PcmChunk>& chunks) {
  if (background_) return Write(std::vector<platform::PcmChunk>(chunks));
  return WriteNow(chunks);
}

bool WavOut::WriteNow(const std::vector<platform::PcmChunk>& chunks) {
  for (const auto& c : chunks) {
    if (c.frames() == 0) continue;
    if (!file_ && !closed_ && !Open(c.format)) return false;
    if (!file_) return false;
    if (c.format.channels != format_.channels || c.format.bits != format_.bits) {
      continue;  // a device that changed its mode mid-file: not this file's
    }
    if (!resampler_) {
      frames_ += c.frames();
      if (!Put(c.data.data(), c.data.size())) return false;
    } else {
      std::vector<float> in = ToFloat(c), out;
      if (!resampler_->Process(in.data(), c.frames(), c.format.RateHz(), out))
        return Fail(resampler_->error());
      if (!PutFloats(out)) return false;
    }
  }
  return true;
}

bool WavOut::Flush() {
  auto n = static_cast<sf_count_t>(pending_.size());
  if (n && sf_write_raw(file_, pending_.data(), n) != n) return Fail(sf_strerror(file_));
  pending_.clear();
  return true;
}

bool WavOut::Close() {
  if (background_ && background_->thread.joinable()) {
    {
      std::lock_guard<std::mutex> hold(background_->lock);
      background_->done = true;
    }
    background_->changed.notify_all();
    background_->thread.join();  // what was queued is written first
  }
  if (!file_) return error_.empty();
  bool ok = Flush();
  if (ok && resampler_) {
    std::vector<float> out;
    ok = resampler_->Process(nullptr, 0, format_.RateHz(), out, true) || Fail(resampler_->error());
    ok = ok && PutFloats(out);
  }
  // sf_close writes the header's sizes and the pad byte of an odd data chunk (a stream's
  // are written here).
  if (sf_close(file_) != 0 && ok) ok = Fail("write failed");
  if (ok && path_ == kStandardOutput) ok = FinishStream();
  file_ = nullptr;
  closed_ = true;
  return ok;
}

}  // namespace quavel::host
