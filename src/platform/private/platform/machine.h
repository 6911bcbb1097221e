#pragma once
// The emulated PC: memory, the CPU's interrupt flag and vector table, the I/O bus, virtual
// time and the devices the program touches. One thread runs the program and the machine
// together; the program calls in through port accesses, software interrupts and far calls,
// and the machine calls the program's interrupt handlers back at the virtual time their
// interrupt is due.
//
// Time moves only when the program waits (Idle, AdvanceTo, or a device whose status read
// implies a wait, such as the VGA's retrace bit). Code costs no time, and inside an interrupt
// handler time never moves, so handlers cannot nest without end.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/bus.h"
#include "platform/io.h"
#include "platform/machine_memory.h"
#include "platform/pc.h"
#include "platform/trace.h"
#include "platform/types.h"

namespace quavel::platform {

class Pic;
class Pit;
class KeyboardController;
class Bios;
class Dos;
class Xms;
class Vga;
class SoundCard;
class Dma8237;
class ParallelPorts;

// The machine is not a Pc: it holds one (pc()), the program's view of it, and hands the
// program only that. No cast leads from the view back to the machine and its devices.
class Machine final {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  // What the program is given: the PC as real-mode code meets it.
  Pc& pc() { return pc_; }
  // What the devices are given (platform/bus.h).
  Bus& bus() { return bus_; }
  MachineMemory& mem() { return mem_; }
  Trace& trace() { return trace_; }

  // --- The CPU's interrupt flag. Saving and restoring the flags (pushf/popf) are calls too.
  void Cli();
  void Sti();
  bool InterruptsEnabled() const { return if_; }
  uint16_t SaveFlags() const { return if_ ? 0x0202 : 0x0002; }
  void RestoreFlags(uint16_t flags);

  // --- I/O ports. Every access is a synchronisation point.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  void OutW(uint16_t port, uint16_t value);  // out dx, ax
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);

  // --- Vectors and handlers.
  // Registers a handler at a fresh far address in the given segment and gives that address.
  FarPtr RegisterHandler(uint16_t segment, std::string name, Handler fn, BatchHandler batch = {});
  // The vector table lives at 0000:0000 in memory; these read and write it directly, as the
  // BIOS does at power-on. The program goes through DOS 25h/35h.
  FarPtr Vector(uint8_t n);
  void SetVector(uint8_t n, FarPtr p);
  // int n: runs the handler the vector names, with interrupts disabled until it returns.
  void Int(uint8_t n, Regs& r);
  // call far: runs the handler registered at that address (the XMS driver's entry point).
  void CallFar(FarPtr target, Regs& r);
  // A device's interrupt line.
  void RaiseIrq(int irq);

  // --- Virtual time.
  Time Now() const { return now_; }
  // Delivers the interrupts that are due and allowed now. Every port access, Sti and
  // RestoreFlags does this; so must every read of a value that an interrupt handler writes.
  void Sync();
  // A poll loop made no progress: let time jump to the next event.
  void Idle();
  // Lets time run to t, delivering every event and interrupt on the way.
  void AdvanceTo(Time t);
  void AddEventSource(EventSource* s);
  bool InHandler() const { return depth_ > 0; }
  // Number of vertical retraces begun since power-on (the VGA counts them).
  uint64_t retrace_count() const { return retraces_; }
  void NotifyRetrace();
  void AddRetraceListener(std::function<void(uint64_t retrace)> fn);
  // Timer batches (platform/timer_batch.h): on by default, off while tracing.
  void SetTimerBatches(bool on) { batches_allowed_ = on; }
  bool timer_batches() const { return batches_allowed_; }
  // Timer interrupts handed to a batch form since power-on.
  uint64_t batched_interrupts() const { return batched_; }

  // --- Stopping at a step boundary. A host that would run the machine in fixed steps of
  // `step` from `origin`, testing `stop` after each, can hand both over and advance in long
  // strides: AdvanceTo then ends at the first boundary origin + k * step (k >= 1) at which
  // `stop` is true, exactly where the fixed steps would have ended, with every event due by
  // then delivered. Inside timer batches the rule is tested at the handler's checkpoints, which is
  // where the state it reads can change. `stop` reads emulated memory; it must not call in.
  void SetStopRule(Time origin, Time step, std::function<bool()> stop);
  void ClearStopRule();
  // The last AdvanceTo ended early at a boundary where the rule held.
  bool stopped() const { return stopped_; }

  // Devices that take a batch's port writes and stores at their interrupts' times.
  void AddBatchSink(BatchSink* s) { batch_sinks_.push_back(s); }

  // The host asks the program to stop at its next synchronisation point.
  void RequestQuit() { quit_requested_ = true; }
  // Called whenever time has moved (the window front end paces the machine with it).
  void SetPacer(std::function<void(Time now)> fn) { pacer_ = std::move(fn); }

  // --- Devices.
  Pic& pic() { return *pic_; }
  Pit& pit() { return *pit_; }
  KeyboardController& keyboard() { return *keyboard_; }
  Bios& bios() { return *bios_; }
  Dos& dos() { return *dos_; }
  Xms& xms() { return *xms_; }
  Vga& vga() { return *vga_; }
  SoundCard& sound_card() { return *sound_card_; }
  Dma8237& dma() { return *dma_; }
  ParallelPorts& parallel_ports() { return *lpt_; }

 private:
  friend class Bus;
  struct Entry {
    std::string name;
    Handler fn;
    BatchHandler batch;
  };
  const Entry* Lookup(FarPtr p) const;
  void TraceAdd(TraceEntry::Kind kind, uint16_t port_or_vector, uint16_t value, const Regs& r = {},
                FarPtr target = {});
  void RunHandler(const Entry& e, Regs& r);
  void DeliverPending();
  bool TryTimerBatch(Time limit);
  // The VGA's retrace changes nothing that a batch reads or writes and nobody watches it as
  // it happens: no scan-out, no retrace listener but the keyboard's, no key waiting for a
  // retrace. A batch may then go past retraces, which are counted after it at their times.
  bool RetracePassive() const;
  // The first stop-rule boundary at or after t.
  Time BoundaryAtOrAfter(Time t) const;

  MachineConfig config_;
  MachineMemory mem_;
  Trace trace_;
  bool if_ = true;
  int depth_ = 0;
  Time now_ = 0;
  uint64_t retraces_ = 0;
  // The batch being delivered: what the timer handler's batch form writes through.
  class Batch final : public TimerBatch {
   public:
    explicit Batch(Machine& m) : m_(m) {}
    uint64_t size() const override { return limit_; }
    void Out(const uint16_t* ports, int nports, const uint8_t* values, size_t first,
             size_t n) override;
    void Store(uint16_t seg, uint16_t off, uint32_t bytes, const uint8_t* frames, size_t first,
               size_t n) override;
    bool checkpoints() const override { return m_.stop_ != nullptr; }
    uint64_t Checkpoint(uint64_t done) override;

    BatchTimes times;
    uint64_t limit_ = 0;  // interrupts the batch may take in all

   private:
    BatchTimes From(size_t first) const {
      BatchTimes t = times;
      t.first += first;
      return t;
    }
    Machine& m_;
  };
  // The program's view: each call goes to the machine's own.
  class ProgramPc final : public Pc {
   public:
    explicit ProgramPc(Machine& m) : m_(m) {}
    Memory& mem() override { return m_.mem_; }
    uint8_t In(uint16_t port) override { return m_.In(port); }
    void Out(uint16_t port, uint8_t value) override { m_.Out(port, value); }
    void OutW(uint16_t port, uint16_t value) override { m_.OutW(port, value); }
    void Cli() override { m_.Cli(); }
    void Sti() override { m_.Sti(); }
    bool InterruptsEnabled() const override { return m_.InterruptsEnabled(); }
    uint16_t SaveFlags() const override { return m_.SaveFlags(); }
    void RestoreFlags(uint16_t flags) override { m_.RestoreFlags(flags); }
    void Int(uint8_t n, Regs& r) override { m_.Int(n, r); }
    void CallFar(FarPtr target, Regs& r) override { m_.CallFar(target, r); }
    FarPtr RegisterHandler(uint16_t segment, std::string name, Handler fn,
                           BatchHandler batch) override {
      return m_.RegisterHandler(segment, std::move(name), std::move(fn), std::move(batch));
    }
    void Sync() override { m_.Sync(); }
    void Idle() override { m_.Idle(); }

   private:
    Machine& m_;
  };
  ProgramPc pc_{*this};
  Bus bus_{*this, now_};
  bool batches_allowed_ = true;
  uint64_t batched_ = 0;
  Batch batch_{*this};
  std::function<bool()> stop_;
  Time stop_origin_ = 0, stop_step_ = 1;
  Time stop_next_ = 0;  // the first boundary not yet tested
  bool stopped_ = false;
  size_t own_retrace_listeners_ = 0;  // registered by the machine's own devices
  std::vector<BatchSink*> batch_sinks_;
  bool quit_requested_ = false;
  std::function<void(Time)> pacer_;

  // 64K entries, zeroed by calloc: only the pages that hold a mapped port are ever touched.
  ZeroedArray<PortDevice*> ports_;
  std::vector<EventSource*> sources_;
  std::vector<std::function<void(uint64_t)>> retrace_listeners_;
  std::vector<Entry> entries_;
  std::unordered_map<uint32_t, size_t> by_address_;
  std::unordered_map<uint16_t, uint16_t> next_offset_;

  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<KeyboardController> keyboard_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Xms> xms_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<Dma8237> dma_;
  std::unique_ptr<SoundCard> sound_card_;
  std::unique_ptr<ParallelPorts> lpt_;
};

}  // namespace quavel::platform
