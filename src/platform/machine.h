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

#include "platform/io.h"
#include "platform/memory.h"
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

// DOS service 4Ch unwinds the program to the host with this.
struct ProgramExit {
  int code;
};
// The host asked to stop (window closed): thrown at the program's next synchronisation point.
struct HostQuit {};

enum class CardModel : uint8_t {
  kNone,   // no sound card in the machine
  kSb8,    // 8-bit card: normal and high-speed mono DMA only
  kSbPro,  // 8-bit stereo with the Pro mixer
  kSb16,   // 16-bit stereo card, also takes every 8-bit command
};

struct MachineConfig {
  // The program's current directory: the show's data folder. DOS opens files only here.
  std::filesystem::path data_dir = ".";
  // The folder holding the quavel executables; it gives the program's DOS path.
  std::filesystem::path exe_dir = ".";
  bool xms_present = true;
  uint32_t xms_free_kb = 15 * 1024;
  CardModel card = CardModel::kSb16;
  uint16_t card_base = 0x220;
  // Masks of the two interrupt controllers at power-on (a set bit masks the line).
  uint8_t pic_master_mask = 0xB8;
  uint8_t pic_slave_mask = 0x9D;
  // The VGA builds an RGB frame at every retrace. A player without a picture turns it off.
  bool scan_out = true;
};

// A C++ function standing at a far address, run when its vector is taken or it is far-called.
using Handler = std::function<void(Regs&)>;
// The same handler taking up to `count` timer interrupts at once (see Machine::AdvanceTo); it
// gives how many it took, which is `count` unless Machine::BulkCheckpoint ended the run sooner.
using BulkHandler = std::function<uint64_t(uint64_t count)>;

// The interrupts of a bulk timer run: interrupt i (0-based) of the run falls at
// origin + ClockEdge(first + i, kPitClockHz, divisor), exactly as the single ones would.
struct TimerRun {
  Time origin = 0;
  uint64_t first = 0;
  uint32_t divisor = 1;
  Time At(uint64_t i) const {
    return origin + ClockEdge(static_cast<int64_t>(first + i), kPitClockHz, divisor);
  }
};

// A device that takes in one call what a bulk timer handler writes once per interrupt, each
// write at the time of its own interrupt.
class RunSink {
 public:
  virtual ~RunSink() = default;
  // values[i * nports + j] goes to ports[j] at interrupt i of the run, the ports in order.
  // False when the ports are not this device's.
  virtual bool OutRun(const uint16_t* ports, int nports, const uint8_t* values, size_t n,
                      const TimerRun& run) = 0;
  // Frame i (bytes long) of frames lands at physical address phys at interrupt i of the run.
  // Called before memory holds any of them; afterwards it holds the last.
  virtual void StoreRun(uint32_t phys, uint32_t bytes, const uint8_t* frames, size_t n,
                        const TimerRun& run) = 0;
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& mem() { return mem_; }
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
  FarPtr RegisterHandler(uint16_t segment, std::string name, Handler fn, BulkHandler bulk = {});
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
  // Name of the handler at an address, "" if none (for messages and tests).
  std::string HandlerName(FarPtr p) const;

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
  // Bulk delivery of timer interrupts; on by default, off while tracing.
  void SetBulkTimer(bool on) { bulk_allowed_ = on; }
  bool bulk_timer() const { return bulk_allowed_; }
  // Timer interrupts handed to a bulk handler since power-on.
  uint64_t bulk_interrupts() const { return bulk_count_; }
  // Inside a bulk run: the handler has taken `done` interrupts and may have changed state a
  // stop rule watches (the sample handler: a tick ran). Gives how many more the run may take.
  // A bulk handler calls it after each such interrupt whenever bulk_checkpoints() is true.
  uint64_t BulkCheckpoint(uint64_t done);
  bool bulk_checkpoints() const { return stop_ != nullptr; }

  // --- Stopping at a step boundary. A host that would run the machine in fixed steps of
  // `step` from `origin`, testing `stop` after each, can hand both over and advance in long
  // strides: AdvanceTo then ends at the first boundary origin + k * step (k >= 1) at which
  // `stop` is true, exactly where the fixed steps would have ended, with every event due by
  // then delivered. Inside bulk runs the rule is tested at the handler's checkpoints, which is
  // where the state it reads can change. `stop` reads emulated memory; it must not call in.
  void SetStopRule(Time origin, Time step, std::function<bool()> stop);
  void ClearStopRule();
  // The last AdvanceTo ended early at a boundary where the rule held.
  bool stopped() const { return stopped_; }

  // --- Timed writes. A bulk timer handler writes what the single interrupts would have
  // written, one value or frame per interrupt; devices that record or read on a clock of
  // their own (DAC latches, the card's DMA) see each at its interrupt's time.
  void AddRunSink(RunSink* s) { run_sinks_.push_back(s); }
  // values[i * nports + j] to ports[j] at interrupt first + i of the running bulk run.
  void OutRun(const uint16_t* ports, int nports, const uint8_t* values, size_t first, size_t n);
  // Frame i to seg:off at interrupt first + i of the running bulk run; outside a bulk run
  // one frame (n = 1) stored now. A frame must not run past the segment's end.
  void StoreRun(uint16_t seg, uint16_t off, uint32_t bytes, const uint8_t* frames, size_t first,
                size_t n);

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
  struct Entry {
    std::string name;
    Handler fn;
    BulkHandler bulk;
  };
  const Entry* Lookup(FarPtr p) const;
  void RunHandler(const Entry& e, Regs& r);
  void DeliverPending();
  bool TryBulkTimer(Time limit);
  // The VGA's retrace changes nothing that a bulk run reads or writes and nobody watches it
  // as it happens: no scan-out, no retrace listener but the keyboard's, no key waiting for a
  // retrace. A bulk run may then go past retraces, which are counted after it at their times.
  bool RetracePassive() const;
  // The first stop-rule boundary at or after t.
  Time BoundaryAtOrAfter(Time t) const;

  MachineConfig config_;
  Memory mem_;
  Trace trace_;
  bool if_ = true;
  int depth_ = 0;
  Time now_ = 0;
  uint64_t retraces_ = 0;
  bool bulk_allowed_ = true;
  bool in_bulk_ = false;
  uint64_t bulk_count_ = 0;
  TimerRun bulk_run_;
  uint64_t bulk_limit_ = 0;  // interrupts the running bulk run may take in all
  std::function<bool()> stop_;
  Time stop_origin_ = 0, stop_step_ = 1;
  Time stop_next_ = 0;  // the first boundary not yet tested
  bool stopped_ = false;
  size_t own_retrace_listeners_ = 0;  // registered by the machine's own devices
  std::vector<RunSink*> run_sinks_;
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
