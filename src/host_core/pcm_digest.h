#pragma once
// A digest of the sound the devices put out: every frame's bytes in order, and each format
// where it begins. Two runs that played the same samples in the same formats give the same
// digest, however often their hosts drained the streams, so the page and the native recorder
// can be held equal without writing the sound anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pcm_stream.h"

namespace quavel::host {

class PcmDigest {
 public:
  void Add(const std::vector<platform::PcmChunk>& chunks);
  uint64_t frames() const { return frames_; }
  uint64_t hash() const { return hash_; }
  // "pcm frames 8851200 formats 3 fnv 0123456789abcdef"
  std::string Line() const;

 private:
  void Mix(const uint8_t* bytes, size_t n);

  // 64-bit FNV-1a: offset basis and prime.
  uint64_t hash_ = 0xCBF29CE484222325ull;
  uint64_t frames_ = 0;
  uint64_t formats_ = 0;
  platform::PcmFormat last_{};
};

}  // namespace quavel::host
