/*
 * Opens a path, checks what was opened, and reads it whole into memory under a size limit. The
 * type and size checks use fstat on the open descriptor, so they describe the same file the reads
 * come from, even if the path is replaced meanwhile. A separate check compares two paths by file
 * identity.
 */
#include "host_core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quavel::host {

namespace {

std::string Kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

InputFile ReadInputFile(const std::filesystem::path& path, uint64_t max_bytes,
                        const std::string& what) {
  InputFile out;
  // Clears the bytes as well as setting the error, so a read that fails midway hands back no
  // partial content.
  auto fail = [&](const std::string& why) {
    out.error = path.string() + ": " + why;
    out.bytes.clear();
    return out;
  };
  // O_NONBLOCK: opening a FIFO that no one writes to returns at once instead of waiting.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved before close, which may overwrite errno.
    int e = errno;
    ::close(fd);
    return fail(std::string("cannot be read (") + std::strerror(e) + ")");
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("a folder, not " + what);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(Kind(st.st_mode) + ", not " + what);
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > max_bytes) {
    ::close(fd);
    return fail("too large for " + what + " (" + std::to_string(size) + " bytes; at most " +
                std::to_string(max_bytes) + ")");
  }
  // One byte more than the size: a file that grows while it is read is refused too.
  out.bytes.resize(static_cast<size_t>(size) + 1);
  size_t got = 0;
  while (got < out.bytes.size()) {
    ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fail(std::string("cannot be read (") + std::strerror(e) + ")");
    }
    // The end of the file normally arrives here, with the spare byte unfilled; an empty file gets
    // here on its first read.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // With a size and limit of 100 the buffer holds 101 bytes, so a 101st byte read trips this test.
  if (got > max_bytes) return fail("too large for " + what + " (it grew while being read)");
  out.bytes.resize(got);
  return out;
}

bool SameFile(const std::filesystem::path& output, const std::filesystem::path& input) {
  struct stat a {
  }, b{};
  // stat follows links; a path that cannot be examined, such as an output not yet created, counts
  // as different.
  if (::stat(output.c_str(), &a) != 0 || ::stat(input.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace quavel::host
