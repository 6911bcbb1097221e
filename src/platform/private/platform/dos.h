#pragma once
// DOS as the program meets it through interrupt 21h: memory blocks over a chain of memory
// control blocks, read-only files from the show's data folder, interrupt vectors, printing a
// '$'-terminated string, the extended error of the last failed call, and termination with a
// code. Also the loader's part: the program's environment block and PSP, laid out as DOS's
// EXEC leaves them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/dos_errors.h"
#include "platform/pc.h"
#include "platform/record.h"
#include "platform/types.h"

namespace quavel::platform {

// Where the loaded program stands in memory. The program's memory block begins at its PSP;
// its code, data segment and 256-byte stack follow in that order, as an EXE's image does.
struct ProgramImage {
  uint16_t env = 0;    // environment block (the word at PSP:2Ch)
  uint16_t psp = 0;    // program segment prefix
  uint16_t code = 0;   // code segment: the program's handlers stand at far addresses here
  uint16_t data = 0;   // the data segment (64 KB)
  uint16_t stack = 0;  // the stack segment
  uint16_t stack_bytes = 256;
};

class Dos {
 public:
  static constexpr uint16_t kSegment = 0x0070;    // DOS's own code: the int 21h handler
  static constexpr uint16_t kFirstMcb = 0x0900;   // the first memory control block
  static constexpr uint16_t kMemoryTop = 0xA000;  // conventional memory ends at 640 KB
  static constexpr uint16_t kCodeParas = 0x0400;  // the program's code: 16 KB
  static constexpr uint16_t kDataParas = 0x1000;  // its data segment: 64 KB
  static constexpr int kMaxHandles = 20;          // the PSP's job file table
  // DOS error codes that these services answer with (platform/dos_errors.h has them all).
  static constexpr uint16_t kInvalidFunction = dos_error::kInvalidFunction,
                            kFileNotFound = dos_error::kFileNotFound,
                            kPathNotFound = dos_error::kPathNotFound,
                            kTooManyFiles = dos_error::kTooManyFiles,
                            kAccessDenied = dos_error::kAccessDenied,
                            kInvalidHandle = dos_error::kInvalidHandle,
                            kMcbDestroyed = dos_error::kMcbDestroyed,
                            kNoMemory = dos_error::kNoMemory,
                            kInvalidBlock = dos_error::kInvalidBlock;

  explicit Dos(Bus& bus);
  ~Dos();

  // EXEC's work: an environment block (COMSPEC, PATH and the data folder, then the program's
  // DOS path), then a PSP and a memory block that takes all the rest of conventional memory. Gives
  // the registers the program starts with: that is all a program learns of where it was loaded.
  EntryRegs LoadProgram();
  // Where the last program was loaded (for tools and tests), and the registers it got.
  const ProgramImage& image() const { return image_; }
  EntryRegs entry() const;

  // DOS keeps a directory in 64 characters after the drive ("\" and the folders' names), so
  // a full path with an 8.3 file name stays within its 80-byte path buffers.
  static constexpr size_t kMaxDirectory = 64;
  // The program's full DOS path: C:, backslashes, upper-case 8.3 names of the folders that
  // hold the quavel executables, and QUAVEL.EXE. A host folder deeper than DOS's limit keeps
  // its last folders that fit in it, as if the disk had been copied there.
  const std::string& program_path() const { return path_; }
  static std::string DosPathFor(const std::filesystem::path& exe_dir);
  // A host file or folder name as DOS would show it: unchanged but upper-cased when it fits
  // the 8.3 rules, otherwise its first six usable characters, "~1" and the first three of
  // its extension (for example "Program Files" becomes PROGRA~1).
  static std::string ShortName(const std::string& name);
  // The data folder as the environment hands it to the program (dos_error::
  // kDataFolderVariable): printable, and at most dos_error::kMaxDataFolder characters, a
  // longer one keeping its end after "..." (cut between characters, not inside one).
  static std::string EnvironmentFolder(const std::string& folder);

  // Everything printed through service 09h since power-on (or since ClearPrinted).
  const std::string& printed() const { return printed_; }
  void ClearPrinted() { printed_.clear(); }

  // A file of the data folder served from the host's memory instead of the disk, for the
  // front ends that hand the program a file they hold already (the fuzz targets, which run
  // one input after another with no file system round trip). The bytes stay the caller's
  // and must outlive every open of the name; a name served this way hides a file on disk
  // of the same name (in any case). ServeFromMemory with no bytes stops serving the name.
  void ServeFromMemory(const std::string& name, const uint8_t* bytes, size_t size);
  void StopServingFromMemory() { memory_files_.clear(); }
  // The names the program opened through service 3Dh (only the opens that succeeded), as it
  // gave them, in order: those since the retrace before the last one, so that a frame
  // listener, which runs after the retrace listeners, still finds every name opened during
  // the frame it is told of. Older names are dropped at each retrace: a show of hours opens
  // a song's files at every change, and the list would only grow.
  const std::vector<std::string>& opened() const { return opened_; }
  // How many names were opened since power-on (the last of them are opened()).
  uint64_t opened_count() const { return opened_count_; }
  // Every name opened since power-on once, in the order first opened (for a viewer's list of
  // the files the program has had): the program's own few names, at most kMaxOpenedNames.
  static constexpr size_t kMaxOpenedNames = 256;
  const std::vector<std::string>& opened_names() const { return opened_names_; }
  // Forgets them (a front end that runs the program's steps again and again, as the fuzz
  // targets' reset after each input does).
  void ClearOpened() {
    opened_.clear();
    opened_names_.clear();
    opened_at_retrace_ = 0;
  }

  // The most memory the program's blocks from service 48h (with their control blocks) held at
  // once since it was loaded, in paragraphs, and how much of the chain was free then: what a
  // tool reads to see how close a run came to running out of memory.
  struct BlockPeak {
    uint32_t used = 0;
    uint32_t free = 0;
    Time at = 0;  // when it was reached
  };
  const BlockPeak& block_peak() const { return peak_; }
  // The paragraph just past the highest that a block handed out (or grown) reached since
  // ResetBlockTop, counting the control blocks that DOS wrote after it: how far up the
  // program's blocks can have written, for a front end that puts memory back as it was
  // (the fuzz targets' reset after each input).
  uint32_t block_top() const { return block_top_; }
  void ResetBlockTop() { block_top_ = 0; }

  struct Mcb {
    uint16_t seg;  // of the MCB itself; the block starts one paragraph later
    char type;     // 'M', or 'Z' for the last
    uint16_t owner;
    uint16_t size;
  };
  std::vector<Mcb> Chain();
  int open_files() const;

 private:
  struct OpenFile;
  void Service(Regs& r);
  void Alloc(Regs& r);
  void Free(Regs& r);
  void Resize(Regs& r);
  void Open(Regs& r);
  void Read(Regs& r);
  void Seek(Regs& r);
  void Close(Regs& r);
  void Print(Regs& r);
  void ExtendedError(Regs& r);
  void Terminate(Regs& r);
  // A failed call: the carry flag, `code` in AX, and `extended` (the code itself when 0) kept
  // for service 59h.
  void Fail(Regs& r, uint16_t code, uint16_t extended = 0);
  // The extended code for a name in the data folder that the host would not open (errno e).
  uint16_t WhyNotOpened(int e, const std::string& name) const;
  void Merge(uint16_t mcb);
  bool IsTakenBlock(uint16_t mcb);
  // Calls f(const Mcb&) for each block of the chain in order while f returns true.
  template <class F>
  void WalkChain(F f);
  uint16_t LargestFree();
  OpenFile* Handle(uint16_t h);
  RecordView McbAt(uint16_t seg);
  void NoteBlockPeak();
  // The lowest free handle from 5 (0..4 are the standard ones), or -1.
  int FreeHandle() const;
  // A plain name opened read-only in the data folder without following a link; -1 and errno.
  int OpenInFolder(const std::string& name) const;
  void WriteMcb(uint16_t seg, char type, uint16_t owner, uint16_t size);
  std::string ReadName(uint16_t seg, uint16_t off);

  Bus& bus_;
  uint16_t last_error_ = dos_error::kNone;  // the extended code of the last failed call
  std::string data_folder_;                 // as the environment names it
  BlockPeak peak_;
  uint32_t block_top_ = 0;
  ProgramImage image_;
  std::string path_;
  std::string printed_;
  std::vector<std::string> opened_;
  uint64_t opened_count_ = 0;
  size_t opened_at_retrace_ = 0;  // names opened() held at the last retrace
  std::vector<std::string> opened_names_;
  void NoteOpened(const std::string& name) {
    opened_.push_back(name);
    ++opened_count_;
    if (opened_names_.size() < kMaxOpenedNames &&
        std::find(opened_names_.begin(), opened_names_.end(), name) == opened_names_.end())
      opened_names_.push_back(name);
  }
  std::filesystem::path data_dir_;
  int data_fd_ = -1;                              // the data folder, open for the machine's life
  std::vector<std::unique_ptr<OpenFile>> files_;  // by handle; empty slots are null
  struct MemoryFile {
    std::string upper_name;
    const uint8_t* bytes;
    size_t size;
  };
  std::vector<MemoryFile> memory_files_;
  uint16_t current_psp_ = 0x0060;  // DOS itself owns what it allocates before EXEC
};

}  // namespace quavel::platform
