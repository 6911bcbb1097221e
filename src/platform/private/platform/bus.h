#pragma once
// What a device meets of the machine: the bus it plugs into. A device is given this, never
// the Machine: the port map, the event list and the batch sinks to plug itself into, memory,
// the clock as a value it reads, its interrupt line, and the few signals that pass between
// devices (the retrace count, the timer's pace, the DMA controller). Only the machine moves
// time: a device that knows a read must wait (a polled status register) says until when
// (PortDevice::ReadyAt) and the machine runs there before the read.
//
// The BIOS and DOS are firmware: code that runs on the CPU. They reach ports and interrupts
// through cpu(), the same Pc the program is given.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/io.h"
#include "platform/machine_memory.h"
#include "platform/pc.h"
#include "platform/types.h"

namespace quavel::platform {

class Machine;
class Pit;
class Dma8237;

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
  // The data folder as the user knows it, which the program's environment carries for its
  // messages; empty: data_dir's absolute path (a web page names its own folder instead of the
  // in-memory one).
  std::string data_folder_name;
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

// A device that takes in one call what a timer handler's batch form writes once per
// interrupt, each write at the time of its own interrupt.
class BatchSink {
 public:
  virtual ~BatchSink() = default;
  // values[i * nports + j] goes to ports[j] at interrupt i of the batch, the ports in order.
  // False when the ports are not this device's.
  virtual bool OutBatch(const uint16_t* ports, int nports, const uint8_t* values, size_t n,
                        const BatchTimes& times) = 0;
  // Frame i (bytes long) of frames lands at physical address phys at interrupt i of the
  // batch. Called before memory holds any of them; afterwards it holds the last.
  virtual void StoreBatch(uint32_t phys, uint32_t bytes, const uint8_t* frames, size_t n,
                          const BatchTimes& times) = 0;
};

class Bus {
 public:
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // --- Plugging in (a device does this once, in its constructor).
  const MachineConfig& config() const;
  MachineMemory& mem();
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);
  void AddEventSource(EventSource* s);
  void AddBatchSink(BatchSink* s);
  void AddRetraceListener(std::function<void(uint64_t retrace)> fn);

  // --- Time and interrupts.
  Time Now() const { return now_; }
  // Inside an interrupt handler (time stands still there).
  bool InHandler() const;
  // The device's interrupt line.
  void RaiseIrq(int irq);

  // --- The CPU, for the firmware.
  Pc& cpu();
  // Registers a handler at a fresh far address in the given segment and gives that address.
  FarPtr RegisterHandler(uint16_t segment, std::string name, Handler fn);
  // The vector table at 0000:0000, as the BIOS sets it at power-on and DOS 25h/35h reach it.
  FarPtr Vector(uint8_t n);
  void SetVector(uint8_t n, FarPtr p);

  // --- Signals between devices.
  // Vertical retraces begun since power-on; the VGA announces each one.
  uint64_t retrace_count() const;
  void NotifyRetrace();
  // The timer (the parallel ports' frames run at its pace) and the DMA controller (the card's
  // transfers).
  const Pit& pit() const;
  Dma8237& dma();

 private:
  friend class Machine;
  Bus(Machine& m, const Time& now) : m_(m), now_(now) {}
  Machine& m_;
  const Time& now_;
};

}  // namespace quavel::platform
