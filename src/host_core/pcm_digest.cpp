/*
 * Folds PCM chunks into one running 64-bit hash while counting frames and format changes. Add
 * feeds Mix a ten-byte header when the format changes, then the chunk's sample bytes; Line prints
 * the totals. The hash depends on order, so chunks must come in the order they were played.
 */
#include "host_core/pcm_digest.h"

#include <cinttypes>
#include <cstdio>

namespace quavel::host {

void PcmDigest::Mix(const uint8_t* bytes, size_t n) {
  uint64_t h = hash_;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  hash_ = h;
}

void PcmDigest::Add(const std::vector<platform::PcmChunk>& chunks) {
  for (const auto& c : chunks) {
    size_t n = c.frames();
    if (n == 0) continue;
    // A format enters the digest where it begins, not at every chunk: a host that drains
    // more often cuts the same frames into more chunks.
    if (formats_ == 0 || !(c.format == last_)) {
      const platform::PcmFormat& f = c.format;
      // Shifts fix the byte order, low byte first, so the digest doesn't depend on the host's: a
      // rate_num of 44100 (0xAC44) enters as 44 AC 00 00.
      const uint8_t head[10] = {static_cast<uint8_t>(f.rate_num),
                                static_cast<uint8_t>(f.rate_num >> 8),
                                static_cast<uint8_t>(f.rate_num >> 16),
                                static_cast<uint8_t>(f.rate_num >> 24),
                                static_cast<uint8_t>(f.rate_den),
                                static_cast<uint8_t>(f.rate_den >> 8),
                                static_cast<uint8_t>(f.rate_den >> 16),
                                static_cast<uint8_t>(f.rate_den >> 24),
                                f.channels,
                                f.bits};
      Mix(head, sizeof head);
      last_ = f;
      ++formats_;
    }
    Mix(c.data.data(), n * c.format.FrameBytes());
    frames_ += n;
  }
}

std::string PcmDigest::Line() const {
  char line[96];
  std::snprintf(line, sizeof line, "pcm frames %" PRIu64 " formats %" PRIu64 " fnv %016" PRIx64,
                frames_, formats_, hash_);
  return line;
}

}  // namespace quavel::host
