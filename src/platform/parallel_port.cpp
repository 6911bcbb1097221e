/*
 * Turns writes to two parallel-port data latches into timed 8-bit sound. A data write, single
 * through Out or many at once through OutBatch, updates the latch and becomes a frame in that
 * latch's own mono stream, stamped with the time of the write. TakeStereo empties both streams and
 * joins them into two-channel chunks, carrying the last value of each side over to the next call.
 */
#include "platform/parallel_port.h"

#include <algorithm>

#include "platform/bus.h"
#include "platform/pit.h"

namespace quavel::platform {

ParallelPorts::ParallelPorts(Bus& bus) : bus_(bus) {
  bus.MapPorts(kLpt1, kLpt1 + 2, this);
  bus.MapPorts(kLpt2, kLpt2 + 2, this);
  bus.AddBatchSink(this);
}

PcmFormat ParallelPorts::Format() const {
  // The latches change once per timer interrupt: the stream runs on the timer's clock.
  PcmFormat f;
  f.rate_num = kPitClockHz;
  f.rate_den = bus_.pit().divisor();
  f.channels = 1;
  f.bits = 8;
  return f;
}

// A second write at the same moment replaces the frame instead of adding one: 10h then 20h in one
// interrupt leaves a single frame of 20h.
void ParallelPorts::Record(int i, const FrameClock& at) {
  if (uint8_t* last = out_[i].LastFrameAt(at)) {
    *last = value_[i];
    return;
  }
  out_[i].Append(Format(), &value_[i], at);
}

uint8_t ParallelPorts::In(uint16_t port) {
  int i = port >= kLpt1 ? 0 : 1;
  switch (port & 3) {
    case 0:
      return value_[i];
    case 1:
      return 0x7F;  // status: not busy, no error, nothing attached that answers
    default:
      return control_[i];
  }
}

void ParallelPorts::Out(uint16_t port, uint8_t value) {
  // Only the two mapped ranges arrive here, so anything below kLpt1 is the second port; both bases
  // are multiples of 4, so port & 3 is the register.
  int i = port >= kLpt1 ? 0 : 1;
  if ((port & 3) == 2) {
    control_[i] = value;
    return;
  }
  if ((port & 3) != 0) return;
  value_[i] = value;
  ++writes_;
  // A write in the timer's handler falls on the timer's clock: frames of one span share it.
  const Pit& pit = bus_.pit();
  Time now = bus_.Now();
  // Stamping by interrupt number gives the same kind of clock that OutBatch uses; a write at any
  // other moment carries its plain time.
  if (bus_.InHandler() && pit.InterruptTime(0) == now)
    Record(i, {pit.origin(), pit.delivered(), 1, kPitClockHz, pit.divisor()});
  else
    Record(i, FrameClock::At(now));
}

bool ParallelPorts::OutBatch(const uint16_t* ports, int nports, const uint8_t* values, size_t n,
                             const BatchTimes& times) {
  // Every port is checked before anything changes, so a refusal leaves latches, streams and the
  // count untouched.
  for (int j = 0; j < nports; ++j)
    if (ports[j] != kLpt1 && ports[j] != kLpt2) return false;
  if (n == 0) return true;
  PcmFormat f = Format();
  size_t np = static_cast<size_t>(nports);
  for (int j = 0; j < nports; ++j) {
    int i = ports[j] == kLpt1 ? 0 : 1;
    // The last write to this latch at each interrupt is its frame.
    bool last_for_latch = true;
    for (int k = j + 1; k < nports; ++k)
      if (ports[k] == ports[j]) last_for_latch = false;
    if (!last_for_latch) continue;
    FrameClock c{times.origin, times.first, 1, kPitClockHz, times.divisor};
    const uint8_t* src = values + j;
    size_t first = 0;
    value_[i] = src[0];
    // A frame already standing at the first interrupt's time takes the first value, and the rest
    // follow one interrupt later: n = 4 then appends 3 frames.
    if (uint8_t* last = out_[i].LastFrameAt(c)) {
      *last = value_[i];
      first = 1;
      ++c.k;
    }
    if (np == 1) {
      out_[i].AppendFrames(f, src + first, n - first, c);
    } else {
      // Gathers this port's column of the interleaved values: with two ports and j = 1, interrupt
      // 3 reads values[7].
      scratch_.resize(n);
      for (size_t t = first; t < n; ++t) scratch_[t] = src[t * np];
      out_[i].AppendFrames(f, scratch_.data() + first, n - first, c);
    }
    value_[i] = src[(n - 1) * np];
  }
  writes_ += n * np;
  return true;
}

std::vector<PcmChunk> ParallelPorts::TakeStereo() {
  auto index = [](uint16_t port) { return port == kLpt2 ? 1 : 0; };
  std::vector<PcmChunk> l = out_[index(kLeftLatch)].Take(), r = out_[index(kRightLatch)].Take(),
                        out;
  auto same_spans = [](const PcmChunk& a, const PcmChunk& b) {
    return a.frames() == b.frames() && a.format == b.format && a.spans == b.spans;
  };
  bool aligned = l.size() == r.size();
  for (size_t k = 0; aligned && k < l.size(); ++k) aligned = same_spans(l[k], r[k]);
  if (aligned) {
    // The pair's output step writes both latches at every interrupt: zip them.
    for (size_t k = 0; k < l.size(); ++k) {
      PcmChunk c;
      c.format = l[k].format;
      c.format.channels = 2;
      c.spans = l[k].spans;
      size_t n = l[k].frames();
      c.data.resize(2 * n);
      for (size_t f = 0; f < n; ++f) {
        c.data[2 * f] = l[k].data[f];
        c.data[2 * f + 1] = r[k].data[f];
      }
      if (n) {
        // Kept for a later merge, where a side that was not written repeats its last value.
        taken_[0] = l[k].data[n - 1];
        taken_[1] = r[k].data[n - 1];
      }
      out.push_back(std::move(c));
    }
    return out;
  }
  // Otherwise one frame per moment at which either latch was written, both values in it.
  struct Ev {
    Time t;
    int channel;
    uint8_t v;
    PcmFormat f;
  };
  std::vector<Ev> ev;
  for (int channel = 0; channel < 2; ++channel)
    for (const PcmChunk& c : channel == 0 ? l : r)
      for (size_t f = 0; f < c.frames(); ++f)
        ev.push_back({c.time(f), channel, c.data[f], c.format});
  // Stability keeps writes to one latch at equal times in order, so the later one wins below.
  std::stable_sort(ev.begin(), ev.end(), [](const Ev& a, const Ev& b) { return a.t < b.t; });
  PcmStream merged;
  for (size_t k = 0; k < ev.size();) {
    size_t e = k;
    // Left 10h and right 20h at time 5, then left 30h at time 9, give the frames (10h, 20h) and
    // (30h, 20h).
    while (e < ev.size() && ev[e].t == ev[k].t) {
      taken_[ev[e].channel] = ev[e].v;
      ++e;
    }
    PcmFormat f = ev[k].f;
    f.channels = 2;
    merged.Append(f, taken_, FrameClock::At(ev[k].t));
    k = e;
  }
  return merged.Take();
}

}  // namespace quavel::platform
