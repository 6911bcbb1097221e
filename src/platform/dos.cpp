#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/bus.h"

namespace quavel::platform {

namespace fs = std::filesystem;

struct Dos::OpenFile {
  int fd = -1;
  const uint8_t* bytes = nullptr;  // a file served from memory, when fd is -1
  uint32_t pos = 0;
  uint32_t size = 0;
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {
constexpr uint16_t kPspSize = 0x10;  // paragraphs

// What service 59h tells of an error besides its code: its class, the action DOS suggests and
// where it happened.
struct ErrorInfo {
  uint8_t error_class, action, locus;
};

ErrorInfo InfoFor(uint16_t code) {
  namespace e = dos_error;
  switch (code) {
    case e::kFileNotFound:
    case e::kPathNotFound:
      return {e::kClassNotFound, e::kActionPromptUser, e::kLocusDisk};
    case e::kTooManyFiles:
      return {e::kClassOutOfResource, e::kActionAbort, e::kLocusUnknown};
    case e::kAccessDenied:
    case e::kLinkNotFollowed:
    case e::kHostPermission:
      return {e::kClassAuthorization, e::kActionPromptUser, e::kLocusDisk};
    case e::kFifo:
    case e::kSocket:
    case e::kDevice:
      return {e::kClassBadFormat, e::kActionPromptUser, e::kLocusDisk};
    case e::kMcbDestroyed:
      return {e::kClassApplication, e::kActionAbortNow, e::kLocusMemory};
    case e::kNoMemory:
      return {e::kClassOutOfResource, e::kActionAbort, e::kLocusMemory};
    case e::kInvalidBlock:
      return {e::kClassApplication, e::kActionAbort, e::kLocusMemory};
    case e::kReadFault:
    case e::kGeneralFailure:
      return {e::kClassHardware, e::kActionRetry, e::kLocusDisk};
    default:  // an invalid function or handle: the caller's own fault
      return {e::kClassApplication, e::kActionAbort, e::kLocusUnknown};
  }
}

// The punctuation a DOS file name may hold besides letters and digits.
constexpr std::string_view kNamePunctuation = "!#$%&'()-@^_`{}~";

bool FitsDos83(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.find('.');
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (char c : name) {
    if (c == '.') continue;
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && kNamePunctuation.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Characters a short name may keep; everything else (spaces, '+', ',', ';', '=', '[', ']', a
// second dot, non-ASCII) is left out, as the short-name generator does.
std::string Usable(const std::string& s) {
  std::string out;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) || kNamePunctuation.find(c) != std::string_view::npos))
      out.push_back(static_cast<char>(std::toupper(u)));
  }
  return out;
}
}  // namespace

std::string Dos::ShortName(const std::string& name) {
  if (FitsDos83(name)) return Upper(name);
  std::string stem = name;
  while (!stem.empty() && stem.front() == '.') stem.erase(stem.begin());
  std::string ext;
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos) {
    ext = Usable(stem.substr(dot + 1)).substr(0, 3);
    stem = stem.substr(0, dot);
  }
  std::string base = Usable(stem).substr(0, 6);
  if (base.empty()) base.push_back('_');
  std::string out = base;
  out += "~1";
  if (!ext.empty()) {
    out += '.';
    out += ext;
  }
  return out;
}

std::string Dos::DosPathFor(const fs::path& exe_dir) {
  std::error_code ec;
  fs::path abs = fs::weakly_canonical(fs::absolute(exe_dir, ec), ec);
  if (ec) abs = exe_dir;
  std::vector<std::string> folders;
  for (const auto& part : abs.relative_path()) {
    std::string s = part.string();
    if (!s.empty()) folders.push_back(ShortName(s));
  }
  // From the innermost folder outwards, as many as DOS's directory length takes.
  std::string dir;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (dir.size() + 1 + it->size() > kMaxDirectory) break;
    dir.insert(0, *it).insert(0, 1, '\\');
  }
  return "C:" + dir + "\\QUAVEL.EXE";
}

std::string Dos::EnvironmentFolder(const std::string& folder) {
  std::string out = folder;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';  // the message stays one line
  }
  if (out.size() <= dos_error::kMaxDataFolder) return out;
  size_t from = out.size() - (dos_error::kMaxDataFolder - 3);
  // Not inside a character: a UTF-8 continuation byte is 10xxxxxx.
  while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xC0) == 0x80) ++from;
  return "..." + out.substr(from);
}

Dos::Dos(Bus& bus) : bus_(bus), files_(kMaxHandles) {
  std::error_code ec;
  data_dir_ = fs::weakly_canonical(fs::absolute(bus.config().data_dir, ec), ec);
  data_folder_ = EnvironmentFolder(
      bus.config().data_folder_name.empty() ? data_dir_.string() : bus.config().data_folder_name);
  // The data folder stays open for the machine's life, and every name opens relative to it
  // in one step (OpenInFolder): a folder that is not there opens no file at all.
  data_fd_ = ::open(data_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  path_ = DosPathFor(bus.config().exe_dir);
  bus.SetVector(0x21, bus.RegisterHandler(kSegment, "dos", [this](Regs& r) { Service(r); }));
  // The names opened before the last retrace have been seen by that retrace's listeners.
  bus.AddRetraceListener([this](uint64_t) {
    opened_.erase(opened_.begin(),
                  opened_.begin() + static_cast<std::ptrdiff_t>(opened_at_retrace_));
    opened_at_retrace_ = opened_.size();
  });
  // DOS owns everything up to its first MCB; all above is one free block to 640 KB.
  WriteMcb(kFirstMcb, 'Z', 0, static_cast<uint16_t>(kMemoryTop - kFirstMcb - 1));
}

Dos::~Dos() {
  if (data_fd_ >= 0) ::close(data_fd_);
}

int Dos::OpenInFolder(const std::string& name) const {
  // One step, with no check before it that the file system could answer differently by the
  // time of the open: a link (to anywhere) is refused, not followed, and a FIFO does not
  // block the open.
  if (data_fd_ < 0) {
    errno = ENOENT;
    return -1;
  }
  return ::openat(data_fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

RecordView Dos::McbAt(uint16_t seg) {
  return RecordView(bus_.mem(), seg, 0);
}

void Dos::WriteMcb(uint16_t seg, char type, uint16_t owner, uint16_t size) {
  RecordView mcb = McbAt(seg);
  mcb.Set<McbRecord::Type>(static_cast<uint8_t>(type));
  mcb.Set<McbRecord::Owner>(owner);
  mcb.Set<McbRecord::Size>(size);
  // A free block is only its control block; a block with an owner may be written whole.
  block_top_ = std::max(block_top_, seg + 1u + (owner ? size : 0u));
}

template <class F>
void Dos::WalkChain(F f) {
  uint32_t seg = kFirstMcb;
  while (seg < kMemoryTop) {
    const RecordView at = McbAt(static_cast<uint16_t>(seg));
    char type = static_cast<char>(at.Get<McbRecord::Type>());
    if (type != 'M' && type != 'Z') break;
    Mcb mcb{static_cast<uint16_t>(seg), type, at.Get<McbRecord::Owner>(),
            at.Get<McbRecord::Size>()};
    if (!f(mcb) || type == 'Z') break;
    seg += 1u + mcb.size;
  }
}

std::vector<Dos::Mcb> Dos::Chain() {
  std::vector<Mcb> out;
  WalkChain([&](const Mcb& b) {
    out.push_back(b);
    return true;
  });
  return out;
}

// Joins the free blocks that follow a block into it, as DOS does while it searches.
void Dos::Merge(uint16_t mcb) {
  for (;;) {
    char type = static_cast<char>(McbAt(mcb).Get<McbRecord::Type>());
    if (type != 'M') return;
    uint16_t size = McbAt(mcb).Get<McbRecord::Size>();
    uint16_t next = static_cast<uint16_t>(mcb + 1 + size);
    char ntype = static_cast<char>(McbAt(next).Get<McbRecord::Type>());
    if ((ntype != 'M' && ntype != 'Z') || McbAt(next).Get<McbRecord::Owner>() != 0) return;
    WriteMcb(mcb, ntype, McbAt(mcb).Get<McbRecord::Owner>(),
             static_cast<uint16_t>(size + 1 + McbAt(next).Get<McbRecord::Size>()));
  }
}

uint16_t Dos::LargestFree() {
  uint16_t best = 0;
  for (uint32_t seg = kFirstMcb; seg < kMemoryTop;) {
    auto mcb = static_cast<uint16_t>(seg);
    char type = static_cast<char>(McbAt(mcb).Get<McbRecord::Type>());
    if (type != 'M' && type != 'Z') break;
    if (McbAt(mcb).Get<McbRecord::Owner>() == 0) {
      Merge(mcb);
      type = static_cast<char>(McbAt(mcb).Get<McbRecord::Type>());
      best = std::max(best, McbAt(mcb).Get<McbRecord::Size>());
    }
    if (type == 'Z') break;
    seg += 1u + McbAt(mcb).Get<McbRecord::Size>();
  }
  return best;
}

EntryRegs Dos::LoadProgram() {
  auto& mem = bus_.mem();
  // The environment: strings, an empty string, the word 1, then the program's path. Its size
  // follows the folders' names; nothing the program shows or plays depends on where its
  // blocks start.
  std::string env;
  env += "COMSPEC=C:\\COMMAND.COM";
  env.push_back('\0');
  env += "PATH=C:\\DOS";
  env.push_back('\0');
  env += dos_error::kDataFolderVariable;
  env += '=';
  env += data_folder_;
  env.push_back('\0');
  env.push_back('\0');
  env.push_back('\x01');
  env.push_back('\0');
  env += path_;
  env.push_back('\0');
  uint16_t env_paras = static_cast<uint16_t>((env.size() + 15) / 16);

  uint16_t env_mcb = kFirstMcb;
  uint16_t env_seg = static_cast<uint16_t>(env_mcb + 1);
  uint16_t psp_mcb = static_cast<uint16_t>(env_seg + env_paras);
  uint16_t psp = static_cast<uint16_t>(psp_mcb + 1);
  WriteMcb(env_mcb, 'M', psp, env_paras);
  WriteMcb(psp_mcb, 'Z', psp, static_cast<uint16_t>(kMemoryTop - psp));
  // Both blocks carry the owner's name in the MCB's last eight bytes.
  static constexpr uint8_t kOwnerName[8] = {'Q', 'U', 'A', 'V', 'E', 'L', 0, 0};
  mem.CopyIn(env_mcb, McbRecord::kOwnerName, kOwnerName, 8);
  mem.CopyIn(psp_mcb, McbRecord::kOwnerName, kOwnerName, 8);
  mem.Fill(env_seg, 0, 0, env_paras * 16u);
  mem.CopyIn(env_seg, 0, reinterpret_cast<const uint8_t*>(env.data()), env.size());

  // The PSP: int 20h at its start, the top of memory, the environment, an empty command tail.
  mem.Fill(psp, 0, 0, 256);
  mem.Write8(psp, 0x00, 0xCD);
  mem.Write8(psp, 0x01, 0x20);
  RecordView psp_record(mem, psp, 0);
  psp_record.Set<PspRecord::MemoryTop>(kMemoryTop);
  psp_record.Set<PspRecord::Environment>(env_seg);
  mem.Write8(psp, 0x80, 0);
  mem.Write8(psp, 0x81, 0x0D);

  image_.env = env_seg;
  image_.psp = psp;
  image_.code = static_cast<uint16_t>(psp + kPspSize);
  image_.data = static_cast<uint16_t>(image_.code + kCodeParas);
  image_.stack = static_cast<uint16_t>(image_.data + kDataParas);
  image_.stack_bytes = 256;
  current_psp_ = psp;
  return entry();
}

EntryRegs Dos::entry() const {
  EntryRegs r;
  r.es = image_.psp;
  r.cs = image_.code;
  r.ds = image_.data;
  r.ss = image_.stack;
  r.sp = image_.stack_bytes;
  return r;
}

int Dos::open_files() const {
  return static_cast<int>(
      std::count_if(files_.begin(), files_.end(), [](const auto& f) { return f != nullptr; }));
}

void Dos::Service(Regs& r) {
  r.cf = false;
  switch (r.ah()) {
    case 0x09:
      Print(r);
      break;
    case 0x25:
      bus_.SetVector(r.al(), {r.dx, r.ds});
      break;
    case 0x35: {
      FarPtr v = bus_.Vector(r.al());
      r.bx = v.off;
      r.es = v.seg;
      break;
    }
    case 0x3D:
      Open(r);
      break;
    case 0x3E:
      Close(r);
      break;
    case 0x3F:
      Read(r);
      break;
    case 0x42:
      Seek(r);
      break;
    case 0x48:
      Alloc(r);
      break;
    case 0x49:
      Free(r);
      break;
    case 0x4A:
      Resize(r);
      break;
    case 0x4C:
      Terminate(r);
      break;
    case 0x59:
      ExtendedError(r);
      break;
    default:
      Fail(r, kInvalidFunction);
      break;
  }
}

void Dos::Fail(Regs& r, uint16_t code, uint16_t extended) {
  r.ax = code;
  r.cf = true;
  last_error_ = extended ? extended : code;
}

void Dos::ExtendedError(Regs& r) {
  // AX the code, BH the class, BL the suggested action, CH the locus; 0 before any failure.
  // The answer stays until another call fails, as DOS's does.
  const ErrorInfo info = last_error_ ? InfoFor(last_error_) : ErrorInfo{0, 0, 0};
  r.ax = last_error_;
  r.bx = static_cast<uint16_t>(info.error_class << 8 | info.action);
  r.cx = static_cast<uint16_t>(info.locus << 8);
}

uint16_t Dos::WhyNotOpened(int e, const std::string& name) const {
  namespace d = dos_error;
  switch (e) {
    case ENOENT:
      return data_fd_ < 0 ? d::kPathNotFound : d::kFileNotFound;
    case ELOOP:  // with O_NOFOLLOW and a plain name: the name is a link
      return d::kLinkNotFollowed;
    case EACCES:
    case EPERM:
      return d::kHostPermission;
    case EMFILE:
    case ENFILE:
      return d::kTooManyFiles;
    case ENXIO:  // a socket, or a device node with no device behind it
    case ENODEV:
    case EOPNOTSUPP: {
      // Only to word the answer: the open has been refused already, whatever stands there now.
      struct stat st {};
      if (::fstatat(data_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISSOCK(st.st_mode)) return d::kSocket;
        if (S_ISFIFO(st.st_mode)) return d::kFifo;
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return d::kDevice;
      }
      return d::kGeneralFailure;
    }
    default:
      return d::kGeneralFailure;
  }
}

void Dos::Alloc(Regs& r) {
  uint16_t want = r.bx;
  // First fit, walking the chain as it stands (free neighbours are joined on the way).
  for (uint32_t seg = kFirstMcb; seg < kMemoryTop;) {
    auto mcb = static_cast<uint16_t>(seg);
    char type = static_cast<char>(McbAt(mcb).Get<McbRecord::Type>());
    if (type != 'M' && type != 'Z') break;
    if (McbAt(mcb).Get<McbRecord::Owner>() == 0) {
      Merge(mcb);
      type = static_cast<char>(McbAt(mcb).Get<McbRecord::Type>());
      uint16_t size = McbAt(mcb).Get<McbRecord::Size>();
      if (size >= want) {
        if (size > want) {
          auto rest = static_cast<uint16_t>(mcb + 1 + want);
          WriteMcb(rest, type, 0, static_cast<uint16_t>(size - want - 1));
          type = 'M';
        }
        WriteMcb(mcb, type, current_psp_, want);
        r.ax = static_cast<uint16_t>(mcb + 1);
        NoteBlockPeak();
        return;
      }
    }
    if (type == 'Z') break;
    seg += 1u + McbAt(mcb).Get<McbRecord::Size>();
  }
  Fail(r, kNoMemory);
  r.bx = LargestFree();
}

// A block that DOS handed out: its MCB is one of the chain's and has an owner.
bool Dos::IsTakenBlock(uint16_t mcb) {
  bool taken = false;
  WalkChain([&](const Mcb& b) {
    if (b.seg != mcb) return true;
    taken = b.owner != 0;
    return false;
  });
  return taken;
}

void Dos::Free(Regs& r) {
  uint16_t mcb = static_cast<uint16_t>(r.es - 1);
  if (!IsTakenBlock(mcb)) return Fail(r, kInvalidBlock);
  McbAt(mcb).Set<McbRecord::Owner>(0);
}

void Dos::NoteBlockPeak() {
  // The program's own blocks are its environment and its PSP block; the rest it asked for.
  BlockPeak now;
  WalkChain([&](const Mcb& b) {
    const auto block = static_cast<uint16_t>(b.seg + 1);
    if (b.owner == 0)
      now.free += b.size;
    else if (block != image_.env && block != image_.psp)
      now.used += b.size + 1u;
    return true;
  });
  now.at = bus_.Now();
  if (now.used > peak_.used) peak_ = now;
}

void Dos::Resize(Regs& r) {
  uint16_t mcb = static_cast<uint16_t>(r.es - 1);
  if (!IsTakenBlock(mcb)) return Fail(r, kInvalidBlock);
  uint16_t before = McbAt(mcb).Get<McbRecord::Size>();
  Merge(mcb);  // the free blocks that follow count towards the new size
  char type = static_cast<char>(McbAt(mcb).Get<McbRecord::Type>());
  uint16_t owner = McbAt(mcb).Get<McbRecord::Owner>();
  uint16_t size = McbAt(mcb).Get<McbRecord::Size>();
  uint16_t want = r.bx;
  if (want > size) {
    // Too large: the block keeps its size and DOS names the most it could have.
    want = before;
    Fail(r, kNoMemory);
    r.bx = size;
  }
  if (want < size) {
    auto rest = static_cast<uint16_t>(mcb + 1 + want);
    WriteMcb(rest, type, 0, static_cast<uint16_t>(size - want - 1));
    WriteMcb(mcb, 'M', owner, want);
    Merge(rest);
  }
}

std::string Dos::ReadName(uint16_t seg, uint16_t off) {
  std::string s;
  for (int i = 0; i < 128; ++i) {
    uint8_t c = bus_.mem().Read8(seg, static_cast<uint16_t>(off + i));
    if (!c) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

void Dos::ServeFromMemory(const std::string& name, const uint8_t* bytes, size_t size) {
  std::string upper = Upper(name);
  memory_files_.erase(std::remove_if(memory_files_.begin(), memory_files_.end(),
                                     [&](const MemoryFile& f) { return f.upper_name == upper; }),
                      memory_files_.end());
  if (bytes) memory_files_.push_back({upper, bytes, size});
}

int Dos::FreeHandle() const {
  for (int h = 5; h < kMaxHandles; ++h)
    if (!files_[h]) return h;
  return -1;
}

void Dos::Open(Regs& r) {
  if ((r.al() & 0x07) != 0) return Fail(r, kAccessDenied);  // the data folder is read-only
  std::string name = ReadName(r.ds, r.dx);
  if (!memory_files_.empty()) {
    const std::string upper = Upper(name);
    for (const MemoryFile& mf : memory_files_) {
      if (mf.upper_name != upper) continue;
      int slot = FreeHandle();
      if (slot < 0) return Fail(r, kTooManyFiles);
      auto f = std::make_unique<OpenFile>();
      f->bytes = mf.bytes;
      f->size = static_cast<uint32_t>(std::min<uint64_t>(mf.size, 0xFFFFFFFFu));
      files_[slot] = std::move(f);
      NoteOpened(name);
      r.ax = static_cast<uint16_t>(slot);
      return;
    }
  }
  // Only plain names inside the data folder: no folder part, no drive, no way up.
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos ||
      name.find("..") != std::string::npos)
    return Fail(r, kFileNotFound);
  int slot = FreeHandle();
  if (slot < 0) return Fail(r, kTooManyFiles);
  // Service 3Dh answers with the codes DOS 2 has: a name that is there but is no file the
  // program may read is "access denied" (as DOS says of a folder); 59h tells what it is.
  auto refuse = [&](uint16_t extended) {
    Fail(r, extended <= kAccessDenied ? extended : kAccessDenied, extended);
  };
  std::string host_name = name;
  int fd = OpenInFolder(host_name);
  int err = errno;
  if (fd < 0 && err == ENOENT) {
    // DOS names are case-blind: look for the name in any case, then open what was found the
    // same way (the search only names a file; the open alone decides what is opened).
    std::error_code ec;
    const std::string want = Upper(name);
    for (const auto& e : fs::directory_iterator(data_dir_, ec)) {
      const std::string found = e.path().filename().string();
      if (Upper(found) == want) {
        host_name = found;
        fd = OpenInFolder(host_name);
        err = errno;
        break;
      }
    }
  }
  if (fd < 0) return refuse(WhyNotOpened(err, host_name));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // A file whose bytes come on the first look (the web page's) and could not be had.
    err = errno;
    ::close(fd);
    return refuse(err == ENOENT ? dos_error::kFileNotFound : dos_error::kGeneralFailure);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return refuse(kAccessDenied);
    if (S_ISFIFO(st.st_mode)) return refuse(dos_error::kFifo);
    if (S_ISSOCK(st.st_mode)) return refuse(dos_error::kSocket);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return refuse(dos_error::kDevice);
    return refuse(dos_error::kGeneralFailure);
  }
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->size =
      static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
  files_[slot] = std::move(f);
  NoteOpened(name);
  r.ax = static_cast<uint16_t>(slot);
}

Dos::OpenFile* Dos::Handle(uint16_t h) {
  return h < kMaxHandles ? files_[h].get() : nullptr;
}

void Dos::Read(Regs& r) {
  OpenFile* f = Handle(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  uint32_t want = r.cx;
  uint32_t avail = f->pos < f->size ? f->size - f->pos : 0;
  uint32_t n = std::min(want, avail);
  if (f->bytes) {
    bus_.mem().CopyIn(r.ds, r.dx, f->bytes + f->pos, n);
    f->pos += n;
    r.ax = static_cast<uint16_t>(n);
    return;
  }
  std::vector<uint8_t> buf(n);
  ssize_t got = n ? ::pread(f->fd, buf.data(), n, static_cast<off_t>(f->pos)) : 0;
  if (got < 0) return Fail(r, kAccessDenied, dos_error::kReadFault);
  bus_.mem().CopyIn(r.ds, r.dx, buf.data(), static_cast<size_t>(got));
  f->pos += static_cast<uint32_t>(got);
  r.ax = static_cast<uint16_t>(got);
}

void Dos::Seek(Regs& r) {
  OpenFile* f = Handle(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  if (r.al() > 2) return Fail(r, kInvalidFunction);
  // The distance is CX:DX, signed; the position is a 32-bit count that simply wraps.
  int32_t dist = static_cast<int32_t>((static_cast<uint32_t>(r.cx) << 16) | r.dx);
  uint32_t origin = r.al() == 0 ? 0 : r.al() == 1 ? f->pos : f->size;
  f->pos = origin + static_cast<uint32_t>(dist);
  r.ax = f->pos & 0xFFFF;
  r.dx = static_cast<uint16_t>(f->pos >> 16);
}

void Dos::Close(Regs& r) {
  OpenFile* f = Handle(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  files_[r.bx].reset();
}

void Dos::Print(Regs& r) {
  for (uint32_t i = 0; i < 0x10000; ++i) {
    uint8_t c = bus_.mem().Read8(r.ds, static_cast<uint16_t>(r.dx + i));
    if (c == '$') break;
    printed_.push_back(static_cast<char>(c));
    Regs t;
    t.ax = static_cast<uint16_t>(0x0E00 | c);
    t.bx = 0x0007;
    bus_.cpu().Int(0x10, t);  // the BIOS teletype writes it at the cursor
  }
  r.set_al('$');
}

void Dos::Terminate(Regs& r) {
  // Files the program left open are closed and its memory goes back to the free pool.
  for (auto& f : files_) f.reset();
  for (const Mcb& b : Chain())
    if (b.owner == image_.psp && image_.psp != 0) McbAt(b.seg).Set<McbRecord::Owner>(0);
  throw ProgramExit{r.al()};
}

}  // namespace quavel::platform
