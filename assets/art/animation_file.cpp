#include "art/animation_file.h"

#include <cstring>
#include <limits>

namespace quavel::art {

namespace {

struct Run {
  size_t start, length;
  bool changed;
};

// Cost of n more copied bytes when the open copy packet already holds s bytes (0: none open,
// 255: full), and the packet fill after them.
std::pair<size_t, int> CopyCost(int s, size_t n) {
  size_t room = s == 0 ? 0 : static_cast<size_t>(255 - s);
  if (n <= room) return {n, s + static_cast<int>(n)};
  size_t rest = n - room;
  size_t headers = (rest + 254) / 255;
  return {n + headers, static_cast<int>(rest - (headers - 1) * 255)};
}

// The frame as runs of changed and unchanged bytes; an unchanged run at the end is left
// out (the end needs no skip).
std::vector<Run> ChangeRuns(const std::vector<uint8_t>& prev, const std::vector<uint8_t>& next) {
  std::vector<Run> runs;
  for (size_t i = 0; i < next.size();) {
    bool ch = prev[i] != next[i];
    size_t j = i;
    while (j < next.size() && (prev[j] != next[j]) == ch) ++j;
    runs.push_back({i, j - i, ch});
    i = j;
  }
  if (!runs.empty() && !runs.back().changed) runs.pop_back();
  return runs;
}

// Which runs to copy: a dynamic programme over the runs with the open packet's fill as
// state, in which each unchanged run is either skipped or copied through, for the fewest
// bytes.
std::vector<bool> ChooseCopies(const std::vector<Run>& runs) {
  constexpr size_t kInf = std::numeric_limits<size_t>::max() / 2;
  std::vector<size_t> cost(256, kInf), next_cost(256);
  cost[0] = 0;
  // choice[r][s]: previous state, and whether run r was copied, for the state s after run r.
  std::vector<std::vector<std::pair<uint8_t, bool>>> choice(
      runs.size(), std::vector<std::pair<uint8_t, bool>>(256));
  for (size_t r = 0; r < runs.size(); ++r) {
    std::fill(next_cost.begin(), next_cost.end(), kInf);
    for (int s = 0; s < 256; ++s) {
      if (cost[static_cast<size_t>(s)] >= kInf) continue;
      auto [c, ns] = CopyCost(s, runs[r].length);
      size_t total = cost[static_cast<size_t>(s)] + c;
      if (total < next_cost[static_cast<size_t>(ns)]) {
        next_cost[static_cast<size_t>(ns)] = total;
        choice[r][static_cast<size_t>(ns)] = {static_cast<uint8_t>(s), true};
      }
      if (!runs[r].changed) {
        size_t skip = cost[static_cast<size_t>(s)] + 2 * ((runs[r].length + 254) / 255);
        if (skip < next_cost[0]) {
          next_cost[0] = skip;
          choice[r][0] = {static_cast<uint8_t>(s), false};
        }
      }
    }
    cost.swap(next_cost);
  }
  int best = 0;
  for (int s = 1; s < 256; ++s)
    if (cost[static_cast<size_t>(s)] < cost[static_cast<size_t>(best)]) best = s;
  std::vector<bool> copied(runs.size());
  for (size_t r = runs.size(); r-- > 0;) {
    auto [ps, cp] = choice[r][static_cast<size_t>(best)];
    copied[r] = cp;
    best = ps;
  }
  return copied;
}

// The packets: skips of up to 255 bytes for the runs not copied, copy packets of up to 255
// bytes over each stretch of copied runs, and the end mark.
Bytes WritePackets(const std::vector<Run>& runs, const std::vector<bool>& copied,
                   const std::vector<uint8_t>& next) {
  Bytes out;
  for (size_t r = 0; r < runs.size();) {
    if (!copied[r]) {
      for (size_t left = runs[r].length; left > 0;) {
        size_t s = std::min<size_t>(left, 255);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(s));
        left -= s;
      }
      ++r;
      continue;
    }
    size_t start = runs[r].start, end = start;
    while (r < runs.size() && copied[r]) end = runs[r].start + runs[r].length, ++r;
    for (size_t p = start; p < end;) {
      size_t n = std::min<size_t>(end - p, 255);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), next.begin() + static_cast<long>(p),
                 next.begin() + static_cast<long>(p + n));
      p += n;
    }
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

}  // namespace

Bytes EncodeDelta(const std::vector<uint8_t>& prev, const std::vector<uint8_t>& next) {
  std::vector<Run> runs = ChangeRuns(prev, next);
  return WritePackets(runs, ChooseCopies(runs), next);
}

bool ApplyDelta(const Bytes& codes, std::vector<uint8_t>& screen) {
  size_t q = 0, i = 0;
  while (i < codes.size()) {
    uint8_t n = codes[i++];
    if (n != 0) {
      if (i + n > codes.size() || q + n > screen.size()) return false;
      std::memcpy(screen.data() + q, codes.data() + i, n);
      i += n;
      q += n;
      continue;
    }
    if (i >= codes.size()) return false;
    uint8_t s = codes[i++];
    if (s == 0) return i == codes.size();
    q += s;
    if (q > screen.size()) return false;
  }
  return false;  // no end mark
}

Bytes WriteAnimation(const std::vector<std::vector<uint8_t>>& frames, const Palette& palette) {
  if (frames.empty() || frames.size() > kMaxChunks) return {};  // the size list has room for 119
  Bytes f(1024, 0);
  std::memcpy(f.data(), "QVANIM", 6);
  SetLe16(f, 10, static_cast<uint16_t>(frames.size()));
  SetLe16(f, 12, kWidth);  // not read by the show
  SetLe16(f, 14, kHeight);
  std::memcpy(f.data() + 256, palette.data(), 768);
  for (size_t k = 0; k < frames.size(); ++k) {
    Bytes chunk =
        k == 0 ? Bytes(frames[0].begin(), frames[0].end()) : EncodeDelta(frames[k - 1], frames[k]);
    SetLe16(f, 16 + 2 * k, static_cast<uint16_t>(chunk.size()));
    f.insert(f.end(), chunk.begin(), chunk.end());
  }
  return f;
}

DecodedAnimation ReadAnimation(const Bytes& f, std::string* error) {
  DecodedAnimation a;
  error->clear();
  if (f.size() < 1024) {
    *error = "shorter than its 1024-byte header";
    return a;
  }
  a.frame_count = GetLe16(f, 10);
  for (size_t k = 0;; ++k) {
    if (16 + 2 * k + 1 > 255) {
      *error = "the chunk size list has no end mark before byte 256";
      return a;
    }
    uint16_t s = GetLe16(f, 16 + 2 * k);
    if (s == 0) break;
    a.chunk_sizes.push_back(s);
  }
  std::memcpy(a.palette.data(), f.data() + 256, 768);
  if (a.chunk_sizes.empty() || a.chunk_sizes[0] != kPixels) {
    *error = "chunk 0 is not a whole 64000-byte frame";
    return a;
  }
  size_t at = 1024;
  std::vector<uint8_t> screen;
  for (size_t k = 0; k < a.chunk_sizes.size(); ++k) {
    size_t n = a.chunk_sizes[k];
    if (at + n > f.size()) {
      *error = "chunk " + std::to_string(k) + " runs past the end of the file";
      return a;
    }
    if (k == 0) {
      screen.assign(f.begin() + 1024, f.begin() + 1024 + kPixels);
    } else {
      Bytes codes(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
      if (!ApplyDelta(codes, screen)) {
        *error =
            "delta chunk " + std::to_string(k) +
            " runs past the screen or the chunk, or lacks its 0, 0 end exactly at the chunk's end";
        return a;
      }
    }
    a.frames.push_back(screen);
    at += n;
  }
  return a;
}

}  // namespace quavel::art
