#include "platform/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/parallel_port.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/sound_card.h"
#include "platform/video.h"
#include "platform/xms.h"

namespace quavel::platform {

namespace {
// Keeps the handler depth and the interrupt flag right even when DOS 4Ch unwinds through a
// handler: an iret restores the flags the interrupt found.
class HandlerFrame {
 public:
  HandlerFrame(int& depth, bool& flag) : depth_(depth), flag_(flag), saved_(flag) {
    ++depth_;
    flag_ = false;
  }
  ~HandlerFrame() {
    --depth_;
    flag_ = saved_;
  }
  HandlerFrame(const HandlerFrame&) = delete;
  HandlerFrame& operator=(const HandlerFrame&) = delete;

 private:
  int& depth_;
  bool& flag_;
  bool saved_;
};
}  // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)), ports_(MakeZeroed<PortDevice*>(0x10000)) {
  entries_.reserve(64);
  pic_ = std::make_unique<Pic>(bus_, config_.pic_master_mask, config_.pic_slave_mask);
  pit_ = std::make_unique<Pit>(bus_);
  keyboard_ = std::make_unique<KeyboardController>(bus_);
  bios_ = std::make_unique<Bios>(bus_);
  dos_ = std::make_unique<Dos>(bus_);
  xms_ = std::make_unique<Xms>(bus_);
  vga_ = std::make_unique<Vga>(bus_);
  dma_ = std::make_unique<Dma8237>(bus_);
  sound_card_ = std::make_unique<SoundCard>(bus_);
  lpt_ = std::make_unique<ParallelPorts>(bus_);
  own_retrace_listeners_ = retrace_listeners_.size();
}

Machine::~Machine() = default;

const MachineConfig& Bus::config() const {
  return m_.config_;
}
MachineMemory& Bus::mem() {
  return m_.mem_;
}
void Bus::MapPorts(uint16_t first, uint16_t last, PortDevice* device) {
  m_.MapPorts(first, last, device);
}
void Bus::AddEventSource(EventSource* s) {
  m_.AddEventSource(s);
}
void Bus::AddBatchSink(BatchSink* s) {
  m_.AddBatchSink(s);
}
void Bus::AddRetraceListener(std::function<void(uint64_t)> fn) {
  m_.AddRetraceListener(std::move(fn));
}
bool Bus::InHandler() const {
  return m_.InHandler();
}
void Bus::RaiseIrq(int irq) {
  m_.RaiseIrq(irq);
}
Pc& Bus::cpu() {
  return m_.pc_;
}
FarPtr Bus::RegisterHandler(uint16_t segment, std::string name, Handler fn) {
  return m_.RegisterHandler(segment, std::move(name), std::move(fn));
}
FarPtr Bus::Vector(uint8_t n) {
  return m_.Vector(n);
}
void Bus::SetVector(uint8_t n, FarPtr p) {
  m_.SetVector(n, p);
}
uint64_t Bus::retrace_count() const {
  return m_.retraces_;
}
void Bus::NotifyRetrace() {
  m_.NotifyRetrace();
}
const Pit& Bus::pit() const {
  return *m_.pit_;
}
Dma8237& Bus::dma() {
  return *m_.dma_;
}

void Machine::Cli() {
  if_ = false;
}

void Machine::Sti() {
  if_ = true;
  Sync();
}

void Machine::RestoreFlags(uint16_t flags) {
  if_ = (flags & 0x0200) != 0;
  if (if_) Sync();
}

uint8_t Machine::In(uint16_t port) {
  PortDevice* d = ports_[port];
  if (d) {
    const Time ready = d->ReadyAt(port, now_);
    if (ready > now_) AdvanceTo(ready);
  }
  uint8_t v = d ? d->In(port) : 0xFF;
  if (trace_.enabled()) TraceAdd(TraceEntry::Kind::kIn, port, v);
  Sync();
  return v;
}

void Machine::Out(uint16_t port, uint8_t value) {
  if (trace_.enabled()) TraceAdd(TraceEntry::Kind::kOut, port, value);
  if (PortDevice* d = ports_[port]) d->Out(port, value);
  // Sync, tested here first: a port write seldom has anything to deliver.
  if (quit_requested_ || (if_ && pic_->HasDeliverable())) Sync();
}

void Machine::OutW(uint16_t port, uint16_t value) {
  if (trace_.enabled()) TraceAdd(TraceEntry::Kind::kOutW, port, value);
  if (PortDevice* d = ports_[port]) {
    d->OutW(port, value);
  } else if (PortDevice* hi = ports_[static_cast<uint16_t>(port + 1)]) {
    hi->Out(static_cast<uint16_t>(port + 1), value >> 8);
  }
  if (quit_requested_ || (if_ && pic_->HasDeliverable())) Sync();
}

void Machine::MapPorts(uint16_t first, uint16_t last, PortDevice* device) {
  for (uint32_t p = first; p <= last; ++p) ports_[p] = device;
}

FarPtr Machine::RegisterHandler(uint16_t segment, std::string name, Handler fn,
                                BatchHandler batch) {
  uint16_t& next = next_offset_[segment];
  if (next == 0) next = 0x0100;
  FarPtr p{next, segment};
  next = static_cast<uint16_t>(next + 0x10);
  by_address_[p.Packed()] = entries_.size();
  entries_.push_back({std::move(name), std::move(fn), std::move(batch)});
  return p;
}

FarPtr Machine::Vector(uint8_t n) {
  uint16_t base = static_cast<uint16_t>(n * 4);
  return {mem_.Read16(0, base), mem_.Read16(0, static_cast<uint16_t>(base + 2))};
}

void Machine::SetVector(uint8_t n, FarPtr p) {
  uint16_t base = static_cast<uint16_t>(n * 4);
  mem_.Write16(0, base, p.off);
  mem_.Write16(0, static_cast<uint16_t>(base + 2), p.seg);
}

const Machine::Entry* Machine::Lookup(FarPtr p) const {
  auto it = by_address_.find(p.Packed());
  return it == by_address_.end() ? nullptr : &entries_[it->second];
}

void Machine::RunHandler(const Entry& e, Regs& r) {
  HandlerFrame frame(depth_, if_);
  e.fn(r);
}

void Machine::TraceAdd(TraceEntry::Kind kind, uint16_t port_or_vector, uint16_t value,
                       const Regs& r, FarPtr target) {
  TraceEntry e{};
  e.kind = kind;
  e.time = now_;
  e.port_or_vector = port_or_vector;
  e.value = value;
  e.regs = r;
  e.retrace = static_cast<uint32_t>(retraces_);
  if (kind == TraceEntry::Kind::kInt || kind == TraceEntry::Kind::kFarCall) {
    e.call = std::make_shared<TraceEntry::Call>();
    e.call->target = target;
  }
  // What the call will read from memory, kept as it stands now: the buffer may be reused
  // before anyone reads the trace.
  auto text = [&](uint16_t seg, uint16_t off, char end) {
    for (uint16_t i = 0; i < 128; ++i) {
      auto c = static_cast<char>(mem_.Read8(seg, static_cast<uint16_t>(off + i)));
      if (c == end || c == 0) break;
      e.call->data.push_back(c);
    }
  };
  if (kind == TraceEntry::Kind::kInt && port_or_vector == 0x21 && r.ah() == 0x3D)
    text(r.ds, r.dx, '\0');
  if (kind == TraceEntry::Kind::kInt && port_or_vector == 0x21 && r.ah() == 0x09)
    text(r.ds, r.dx, '$');
  if (kind == TraceEntry::Kind::kFarCall && r.ah() == 0x0B)
    for (uint16_t i = 0; i < 16; ++i)
      e.call->data.push_back(static_cast<char>(mem_.Read8(r.ds, static_cast<uint16_t>(r.si + i))));
  trace_.Add(e);
}

void Machine::Int(uint8_t n, Regs& r) {
  size_t at = trace_.size();
  if (trace_.enabled()) TraceAdd(TraceEntry::Kind::kInt, n, r.ax, r);
  // A vector that names no handler points at an iret, as DOS leaves unused vectors.
  if (const Entry* e = Lookup(Vector(n))) RunHandler(*e, r);
  if (trace_.enabled()) trace_.SetResult(at, r);
}

void Machine::CallFar(FarPtr target, Regs& r) {
  size_t at = trace_.size();
  if (trace_.enabled()) TraceAdd(TraceEntry::Kind::kFarCall, 0, r.ax, r, target);
  const Entry* e = Lookup(target);
  if (!e) {
    if (trace_.enabled()) trace_.SetResult(at, r);
    return;
  }
  // A far call leaves the interrupt flag alone, unlike int.
  ++depth_;
  struct Leave {
    int& d;
    ~Leave() { --d; }
  } leave{depth_};
  e->fn(r);
  if (trace_.enabled()) trace_.SetResult(at, r);
}

void Machine::RaiseIrq(int irq) {
  pic_->Raise(irq);
}

void Machine::DeliverPending() {
  while (if_ && pic_->HasDeliverable()) {
    int vector = pic_->Acknowledge();
    if (vector < 0) break;
    if (trace_.enabled()) TraceAdd(TraceEntry::Kind::kIrq, static_cast<uint16_t>(vector), 0);
    Regs r;
    if (const Entry* e = Lookup(Vector(static_cast<uint8_t>(vector)))) RunHandler(*e, r);
  }
}

void Machine::Sync() {
  if (quit_requested_ && depth_ == 0) {
    quit_requested_ = false;
    throw HostQuit{};
  }
  if (if_ && pic_->HasDeliverable()) DeliverPending();
}

void Machine::AddEventSource(EventSource* s) {
  sources_.push_back(s);
}

bool Machine::RetracePassive() const {
  return !config_.scan_out && retrace_listeners_.size() <= own_retrace_listeners_ &&
         !keyboard_->Pending();
}

Time Machine::BoundaryAtOrAfter(Time t) const {
  if (t <= stop_origin_) return stop_origin_ + stop_step_;
  Time k = (t - stop_origin_ + stop_step_ - 1) / stop_step_;
  return stop_origin_ + k * stop_step_;
}

void Machine::SetStopRule(Time origin, Time step, std::function<bool()> stop) {
  stop_origin_ = origin;
  stop_step_ = step > 0 ? step : 1;
  stop_ = std::move(stop);
  // The host has seen the machine as it stands now: the first boundary to test lies after.
  stop_next_ = BoundaryAtOrAfter(now_);
  if (stop_next_ == now_) stop_next_ += stop_step_;
  stopped_ = false;
}

void Machine::ClearStopRule() {
  stop_ = nullptr;
  stopped_ = false;
}

bool Machine::TryTimerBatch(Time limit) {
  if (!batches_allowed_ || trace_.enabled() || !if_ || depth_ > 0) return false;
  if (pic_->master_isr() != 0 || pic_->master_irr() != 0 || (pic_->master_mask() & 1)) return false;
  const Entry* e = Lookup(Vector(0x08));
  if (!e || !e->batch) return false;
  // Only interrupts that come strictly before every other device's next event are taken; a
  // passive retrace is no such event.
  const bool passive = RetracePassive();
  Time other = kNever;
  for (EventSource* s : sources_)
    if (s != pit_.get() && !(passive && s == vga_.get()))
      other = std::min(other, s->NextEventTime());
  Time until = std::min(limit, other == kNever ? kNever : other - 1);
  // A rule that already holds ends the batch at the boundary due next (checkpoints only see
  // changes made inside the batch).
  if (stop_ && stop_()) until = std::min(until, stop_next_);
  uint64_t n = pit_->InterruptsUntil(until);
  if (n < 2) return false;
  const Time before = now_;
  now_ = pit_->InterruptTime(1);
  uint64_t done = 0;
  {
    HandlerFrame frame(depth_, if_);
    batch_.times = {pit_->origin(), pit_->delivered() + 1, pit_->divisor()};
    batch_.limit_ = n;
    done = std::min(e->batch(batch_), n);
  }
  batched_ += done;
  pit_->Skip(done);
  now_ = std::max(before, pit_->InterruptTime(0));
  // Boundaries the batch went past were tested at its checkpoints; the next one is still due.
  if (stop_ && stop_next_ < now_) stop_next_ = BoundaryAtOrAfter(now_);
  // The retraces the batch went past, each at its own time.
  if (passive) vga_->PassRetraces(now_);
  return true;
}

uint64_t Machine::Batch::Checkpoint(uint64_t done) {
  if (done >= limit_) return 0;
  if (m_.stop_ && done > 0 && m_.stop_()) {
    // The state changed at the interrupt just taken: the fixed steps would have ended at the
    // first boundary at or after it, so the batch takes the interrupts up to there.
    Time b = m_.BoundaryAtOrAfter(times.At(done - 1));
    uint64_t upto = m_.pit_->InterruptsUntil(b);  // the PIT counts the batch only when it ends
    limit_ = std::clamp(upto, done, limit_);
  }
  return limit_ - done;
}

void Machine::Batch::Out(const uint16_t* ports, int nports, const uint8_t* values, size_t first,
                         size_t n) {
  for (BatchSink* s : m_.batch_sinks_)
    if (s->OutBatch(ports, nports, values, n, From(first))) return;
  for (size_t i = 0; i < n; ++i)
    for (int j = 0; j < nports; ++j) m_.Out(ports[j], values[i * static_cast<size_t>(nports) + j]);
}

void Machine::Batch::Store(uint16_t seg, uint16_t off, uint32_t bytes, const uint8_t* frames,
                           size_t first, size_t n) {
  if (n == 0) return;
  uint32_t phys = Memory::Phys(seg, off);
  for (BatchSink* s : m_.batch_sinks_) s->StoreBatch(phys, bytes, frames, n, From(first));
  // The sinks have seen every frame at its time; memory keeps the last, past the watch that
  // single stores go through.
  std::memcpy(m_.mem_.Ram() + phys, frames + (n - 1) * bytes, bytes);
}

void Machine::AdvanceTo(Time t) {
  stopped_ = false;
  if (depth_ > 0) return;  // inside a handler time never moves
  for (;;) {
    EventSource* next = nullptr;
    Time when = kNever;
    for (EventSource* s : sources_) {
      Time st = s->NextEventTime();
      if (st < when) {
        when = st;
        next = s;
      }
    }
    if (stop_ && stop_next_ <= t && when > stop_next_) {
      // Everything due by the boundary has happened: a fixed step would end here.
      const Time b = stop_next_;
      now_ = std::max(now_, b);
      Sync();
      if (stop_()) {
        stop_next_ = b + stop_step_;
        stopped_ = true;
        if (pacer_) pacer_(now_);
        return;
      }
      // Nothing happens before the next event, so the boundaries before it hold no change.
      stop_next_ = std::max(b + stop_step_, BoundaryAtOrAfter(std::min(when, t)));
      continue;
    }
    if (!next || when > t) break;
    if (next == pit_.get() && TryTimerBatch(t)) continue;
    now_ = std::max(now_, when);
    next->OnEvent(now_);
    Sync();
  }
  now_ = std::max(now_, t);
  if (pacer_) pacer_(now_);
  Sync();
}

void Machine::Idle() {
  if (depth_ > 0) return;
  Time when = kNever;
  for (EventSource* s : sources_) when = std::min(when, s->NextEventTime());
  if (when == kNever) return;
  AdvanceTo(when);
}

void Machine::NotifyRetrace() {
  ++retraces_;
  for (auto& fn : retrace_listeners_) fn(retraces_);
}

void Machine::AddRetraceListener(std::function<void(uint64_t)> fn) {
  retrace_listeners_.push_back(std::move(fn));
}

}  // namespace quavel::platform
