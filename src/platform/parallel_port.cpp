#include "platform/parallel_port.h"

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace quavel::platform {

ParallelPorts::ParallelPorts(Machine& m) : m_(m) {
  m.MapPorts(kLpt1, kLpt1 + 2, this);
  m.MapPorts(kLpt2, kLpt2 + 2, this);
  m.AddRunSink(this);
}

PcmFormat ParallelPorts::Format() const {
  // The latches change once per timer interrupt: the stream runs on the timer's clock.
  PcmFormat f;
  f.rate_num = kPitClockHz;
  f.rate_den = m_.pit().divisor();
  f.channels = 2;
  f.bits = 8;
  return f;
}

void ParallelPorts::Record(Time t) {
  if (uint8_t* last = out_.LastFrame(t)) {
    last[0] = left_;
    last[1] = right_;
    return;
  }
  uint8_t frame[2] = {left_, right_};
  out_.Append(Format(), frame, t);
}

uint8_t ParallelPorts::In(uint16_t port) {
  int i = port >= kLpt1 ? 0 : 1;
  switch (port & 3) {
    case 0:
      return i == 0 ? left_ : right_;
    case 1:
      return 0x7F;  // status: not busy, no error, nothing attached that answers
    default:
      return control_[i];
  }
}

void ParallelPorts::Out(uint16_t port, uint8_t value) {
  int i = port >= kLpt1 ? 0 : 1;
  if ((port & 3) == 2) {
    control_[i] = value;
    return;
  }
  if ((port & 3) != 0) return;
  (i == 0 ? left_ : right_) = value;
  ++writes_;
  Record(m_.Now());
}

bool ParallelPorts::OutRun(const uint16_t* ports, int nports, const uint8_t* values, size_t n,
                           const TimerRun& run) {
  for (int j = 0; j < nports; ++j)
    if (ports[j] != kLpt1 && ports[j] != kLpt2) return false;
  if (n == 0) return true;
  ClockSeq ts(run.origin, run.first, kPitClockHz, run.divisor);
  // The first interrupt of the run may share its moment with a write already recorded.
  size_t first = 0;
  for (int j = 0; j < nports; ++j) (ports[j] == kLpt1 ? left_ : right_) = values[j];
  if (uint8_t* last = out_.LastFrame(ts.now())) {
    last[0] = left_;
    last[1] = right_;
    first = 1;
    ts.Next();
  }
  scratch_.resize(2 * n);
  uint8_t* f = scratch_.data();
  size_t np = static_cast<size_t>(nports);
  if (nports == 1) {
    // One latch written: the other holds its value.
    int ch = ports[0] == kLpt1 ? 0 : 1;
    uint8_t other = ch == 0 ? right_ : left_;
    for (size_t i = 0; i < n; ++i) {
      f[2 * i + ch] = values[i];
      f[2 * i + (1 - ch)] = other;
    }
    (ch == 0 ? left_ : right_) = values[n - 1];
  } else {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* v = values + i * np;
      for (size_t j = 0; j < np; ++j) (ports[j] == kLpt1 ? left_ : right_) = v[j];
      f[2 * i] = left_;
      f[2 * i + 1] = right_;
    }
  }
  out_.AppendRun(Format(), f + 2 * first, n - first, ts);
  writes_ += n * np;
  return true;
}

}  // namespace quavel::platform
