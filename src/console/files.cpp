#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kalmira::console {
namespace {

constexpr std::size_t kMaxNameLength = 78;
constexpr int kFirstHandle = 5;      // 0 to 4 are the standard devices
constexpr int kLastHandle = 32767;   // handles are signed 16-bit
constexpr int kLineLength = 37;

// Open files: our handle -> the real descriptor.
std::map<int, int>& Handles() {
  static std::map<int, int> handles;
  return handles;
}

// The names the open files were opened by.
std::map<int, std::string>& HandleNames() {
  static std::map<int, std::string> names;
  return names;
}

int Descriptor(int handle) {
  auto it = Handles().find(handle);
  return it == Handles().end() ? -1 : it->second;
}

// Reads of one file in ranges may fail on several threads at once; the last one's
// error is kept.
std::atomic<int> lastError{0};

// Records errno (or the given code) as the last failure; returns false for chaining.
bool Fail(int code = 0) {
  lastError = code != 0 ? code : (errno != 0 ? errno : EIO);
  return false;
}

struct FaultState {
  bool armed = false;
  FaultPlan plan;
  int seen[2] = {0, 0};
  bool tripped = false;  // the planned call has come
};

FaultState& Faults() {
  static FaultState state;
  return state;
}

// Decides the fate of one write or sync call before it is made: 0 to let it run, an
// errno value to fail it, or -1 (writes only) to store half of it.
int PlannedFault(FileCall call, bool grows) {
  FaultState& f = Faults();
  const int number = ++f.seen[static_cast<int>(call)];
  if (!f.armed || f.plan.call != call) return 0;
  const bool first = number == f.plan.nth;
  if (!first && !(f.tripped && f.plan.fromThenOn)) return 0;
  f.tripped = true;
  switch (f.plan.fault) {
    case FileFault::IoError:
      return EIO;
    case FileFault::NoSpace:
      return call == FileCall::Sync || grows ? ENOSPC : 0;
    case FileFault::ShortCount:
      if (call == FileCall::Sync) return EIO;
      if (first) return -1;
      return grows ? ENOSPC : 0;
  }
  return 0;
}

// A name the file system can hold as one entry of the current directory.
bool UsableName(std::string_view name, std::size_t maxLength = kMaxNameLength) {
  if (name.empty() || name.size() > maxLength) return false;
  if (name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (Fold(a[k]) != Fold(b[k])) return false;
  }
  return true;
}

// A file without any write permission is read-only, as the DOS attribute was, also for
// a user whom the permissions would not stop.
bool ReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }
// Likewise a file without any read permission cannot be read by anyone.
bool Unreadable(const struct stat& st) { return (st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0; }

bool RegularFile(const std::string& name, struct stat* info = nullptr) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (info != nullptr) *info = st;
  return true;
}

// A directory entry of any kind (a symlink itself, dangling or not, counts).
bool AnyEntry(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

// What a file that is not a regular one is, for messages.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string lastDetail;

bool FailWith(int code, std::string detail) {
  lastDetail = std::move(detail);
  return Fail(code);
}

// The data folder's own path, as the system resolves it.
std::string FolderPath() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool WithinFolder(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return folder == "/" || path[folder.size()] == '/';
}

// The path of the file an open descriptor refers to, as the system resolved it. Without
// /proc, a name of the folder that is no link and still is the opened file stands in.
std::string OpenedPath(int fd, const std::string& name) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n > 0) return std::string(target, static_cast<std::size_t>(n));
  struct stat opened, named;
  if (name.empty() || ::fstat(fd, &opened) != 0 || ::lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    return {};
  return FolderPath() + "/" + name;
}

// Checks what an open descriptor turned out to be: a regular file within the data
// folder. Fails with kNotRegularFile or kOutsideFolder (LastFileDetail says what or
// where); realPath receives the file's resolved path.
bool CheckOpened(int fd, const std::string& name, struct stat& st, bool mustBeInside,
                 std::string* realPath = nullptr) {
  if (::fstat(fd, &st) != 0) return Fail();
  if (!S_ISREG(st.st_mode)) return FailWith(kNotRegularFile, KindOf(st.st_mode));
  if (!mustBeInside && realPath == nullptr) return true;
  const std::string path = OpenedPath(fd, name);
  if (path.empty()) return Fail(EIO);
  if (mustBeInside && !WithinFolder(path, FolderPath())) return FailWith(kOutsideFolder, path);
  if (realPath != nullptr) *realPath = path;
  return true;
}

// Names of the directory entries that pass the filter, in byte order.
template <class Filter>
std::vector<std::string> DirectoryEntries(Filter&& accept) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !accept(name)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A regular file of the folder, or a link to one within the folder: what a listing
// offers. A link leading outside is not offered at all.
bool ListableFile(const std::string& name, const std::string& folder) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode) || !RegularFile(name)) return false;
  char* real = ::realpath(name.c_str(), nullptr);
  if (real == nullptr) return false;
  const bool inside = WithinFolder(real, folder);
  std::free(real);
  return inside;
}

// The existing entry a name stands for: the exact name when there is one, else the
// first in byte order of the names that differ from it only in case. Entries of every
// kind count, so that a FIFO or a folder under a data file's name is refused by name
// rather than taken for a missing file and created over.
std::optional<std::string> Resolve(std::string_view name) {
  if (!UsableName(name)) return std::nullopt;
  std::string exact(name);
  if (AnyEntry(exact)) return exact;
  auto found = DirectoryEntries([name](const std::string& n) { return SameIgnoringCase(n, name); });
  if (found.empty()) return std::nullopt;
  return found.front();
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// "*" any run of characters, "?" any one character, letters without regard to case.
bool Glob(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {  // before the literal test: a name may hold "*"
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOS matching: base name and extension (after the last point) are matched apart, so
// "*.mmx" takes MIX1.MMX but not MIX1.MMX.BAK; a pattern without a point is matched
// against the whole name.
bool Matches(std::string_view pattern, std::string_view name) {
  const std::size_t pp = pattern.rfind('.');
  if (pp == std::string_view::npos) return Glob(pattern, name);
  const std::size_t np = name.rfind('.');
  const std::string_view base = np == std::string_view::npos ? name : name.substr(0, np);
  const std::string_view ext = np == std::string_view::npos ? std::string_view() : name.substr(np + 1);
  return Glob(pattern.substr(0, pp), base) && Glob(pattern.substr(pp + 1), ext);
}

// The files matching a name or pattern, in byte order (an exact match first).
std::vector<std::string> MatchingFiles(std::string_view pattern) {
  std::vector<std::string> found;
  if (pattern.empty() || pattern.size() > kMaxNameLength ||
      pattern.find('/') != std::string_view::npos || pattern.find('\0') != std::string_view::npos) {
    return found;
  }
  if (!HasWildcards(pattern)) {
    if (auto name = Resolve(pattern); name && RegularFile(*name)) found.push_back(*name);
    return found;
  }
  const std::string folder = FolderPath();
  found = DirectoryEntries([pattern](const std::string& n) { return Matches(pattern, n); });
  found.erase(std::remove_if(found.begin(), found.end(),
                             [&folder](const std::string& n) { return !ListableFile(n, folder); }),
              found.end());
  return found;
}

int NewHandle(int fd) {
  auto& handles = Handles();
  int handle = kFirstHandle;
  for (const auto& [h, unused] : handles) {
    if (h != handle) break;
    ++handle;
  }
  if (handle > kLastHandle) return kNoFile;
  handles[handle] = fd;
  return handle;
}

std::string DirectoryLine(const std::string& name, const struct stat& st) {
  char line[128];
  const std::string shown = ShownFileName(name, 13);
  const long long size = std::min<long long>(st.st_size, 99999999LL);
  std::tm t{};
  const std::time_t mtime = st.st_mtime;
  if (::localtime_r(&mtime, &t) == nullptr) t = std::tm{};
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  std::snprintf(line, sizeof line, "%-13s%8lld %02d-%02d-%02d %02d:%02d%c", shown.c_str(), size,
                (t.tm_mon + 1) % 100, t.tm_mday % 100, (t.tm_year + 1900) % 100, hour,
                t.tm_min % 100, t.tm_hour < 12 ? 'a' : 'p');
  std::string text(line);
  text.resize(kLineLength, ' ');
  return text;
}

}  // namespace

int FileExists(std::string_view name) { return MatchingFiles(name).empty() ? 0 : -1; }

bool NameInUse(std::string_view name) { return Resolve(name).has_value(); }

std::int32_t FileSize(std::string_view name) {
  const auto found = MatchingFiles(name);
  if (found.empty()) return -1;
  struct stat st;
  if (!RegularFile(found.front(), &st)) return -1;
  if (st.st_size < 0 || st.st_size > 0x7FFFFFFF) return -1;
  return static_cast<std::int32_t>(st.st_size);
}

namespace {

int OpenResolved(std::string_view name, int flags) {
  const auto resolved = Resolve(name);
  if (!resolved) {
    Fail(ENOENT);
    return kNoFile;
  }
  // Anything but a regular file is refused before it is opened: opening a FIFO or a
  // device can block or act on it.
  struct stat before;
  if (::stat(resolved->c_str(), &before) != 0) {
    Fail();
    return kNoFile;
  }
  if (!S_ISREG(before.st_mode)) {
    FailWith(kNotRegularFile, KindOf(before.st_mode));
    return kNoFile;
  }
  const bool forWriting = (flags & O_ACCMODE) != O_RDONLY;
  int fd;
  do {
    fd = ::open(resolved->c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail();
    return kNoFile;
  }
  // What was opened is what counts: the name may have changed since it was looked at.
  struct stat st;
  bool ok = CheckOpened(fd, *resolved, st, forWriting);
  if (ok && Unreadable(st)) ok = Fail(EACCES);
  if (ok && forWriting && ReadOnly(st)) ok = Fail(EACCES);
  if (ok) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  if (!ok) {
    ::close(fd);
    return kNoFile;
  }
  const int handle = NewHandle(fd);
  if (handle == kNoFile) {
    ::close(fd);
    Fail(EMFILE);
  } else {
    HandleNames()[handle] = *resolved;
  }
  return handle;
}

}  // namespace

int OpenFile(std::string_view name) { return OpenResolved(name, O_RDWR); }

int OpenFileForReading(std::string_view name) { return OpenResolved(name, O_RDONLY); }

ImageBuffer::ImageBuffer(std::size_t bytes) {
  if (bytes == 0) return;
  // Whole large pages, so that the system can back all of it with them.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const std::size_t mapped = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* p = ::mmap(nullptr, mapped + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  // Start on a large-page boundary and give back the unused ends.
  const auto base = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (base + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > base) ::munmap(p, aligned - base);
  const std::uintptr_t end = base + mapped + kLargePage;
  if (end > aligned + mapped) ::munmap(reinterpret_cast<void*>(aligned + mapped), end - (aligned + mapped));
  data_ = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(data_, mapped, MADV_HUGEPAGE);
#endif
  size_ = bytes;
  mapped_ = mapped;
}

ImageBuffer::~ImageBuffer() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

int ReadAt(int handle, std::int64_t offset, void* buffer, int count) {
  const int fd = Descriptor(handle);
  if (fd < 0 || buffer == nullptr || count < 0 || offset < 0) {
    Fail(EBADF);
    return -1;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(count)) {
    const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(count) - done,
                                static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail();
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int>(done);
}

bool WriteAt(int handle, std::int64_t offset, const void* buffer, int count) {
  const int fd = Descriptor(handle);
  if (fd < 0 || buffer == nullptr || count <= 0 || offset < 0) return Fail(EBADF);
  const auto* in = static_cast<const unsigned char*>(buffer);
  struct stat st;
  const std::int64_t size = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  // A write beyond the file size limit would end the program with SIGXFSZ; while this
  // write runs the signal is ignored, so that it fails like a full disk instead.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool trapped = ::sigaction(SIGXFSZ, &ignore, &previous) == 0;
  std::size_t done = 0;
  bool ok = true;
  while (done < static_cast<std::size_t>(count)) {
    std::size_t want = static_cast<std::size_t>(count) - done;
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const int fault = PlannedFault(FileCall::Write, size < 0 || at + static_cast<std::int64_t>(want) > size);
    if (fault > 0) {
      ok = Fail(fault);
      break;
    }
    if (fault < 0) want = want / 2;
    ssize_t put = want == 0 ? 0 : ::pwrite(fd, in + done, want, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      ok = Fail();
      break;
    }
    if (put == 0) {
      if (fault < 0) continue;  // half of one byte: nothing stored this time
      ok = Fail(ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (trapped) ::sigaction(SIGXFSZ, &previous, nullptr);
  return ok;
}

std::int64_t HandleSize(int handle) {
  const int fd = Descriptor(handle);
  struct stat st;
  if (fd < 0) {
    Fail(EBADF);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    Fail();
    return -1;
  }
  return st.st_size;
}

bool TruncateFile(int handle, std::int64_t size) {
  const int fd = Descriptor(handle);
  if (fd < 0 || size < 0) return Fail(EBADF);
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || Fail();
}

bool SyncFile(int handle) {
  const int fd = Descriptor(handle);
  if (fd < 0) return Fail(EBADF);
  const int fault = PlannedFault(FileCall::Sync, false);
  if (fault > 0) return Fail(fault);
  int rc;
  do {
    rc = ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || Fail();
}

int LastFileError() { return lastError; }

void InjectFileFault(const FaultPlan& plan) {
  FaultState& f = Faults();
  f = FaultState{};
  f.armed = true;
  f.plan = plan;
}

void ClearFileFaults() { Faults() = FaultState{}; }

int FileCallsSeen(FileCall call) { return Faults().seen[static_cast<int>(call)]; }

void OpenFile(std::string_view name, int& handle) { handle = OpenFile(name); }

void CloseFile(int handle) {
  if (handle < kFirstHandle) return;
  auto it = Handles().find(handle);
  if (it == Handles().end()) return;
  ::close(it->second);
  Handles().erase(it);
  HandleNames().erase(handle);
}

bool ReadRecord(int handle, void* buffer, std::int32_t recordNumber, int len) {
  const int fd = Descriptor(handle);
  if (fd < 0 || buffer == nullptr || len <= 0 || recordNumber < 1) return Fail(EBADF);
  const off_t offset = static_cast<off_t>(recordNumber - 1) * len;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(len)) {
    const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(len) - done,
                                offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail();
    if (got == 0) return Fail(EIO);  // the file ends within the record
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadRecord(int handle, std::string& buffer, std::int32_t recordNumber, int len) {
  if (len <= 0 || buffer.size() < static_cast<std::size_t>(len)) return false;
  return ReadRecord(handle, static_cast<void*>(buffer.data()), recordNumber, len);
}

bool WriteRecord(int handle, const void* buffer, std::int32_t recordNumber, int len) {
  if (Descriptor(handle) < 0 || buffer == nullptr || len <= 0 || recordNumber < 1) return Fail(EBADF);
  return WriteAt(handle, static_cast<std::int64_t>(recordNumber - 1) * len, buffer, len);
}

bool WriteRecord(int handle, std::string_view buffer, std::int32_t recordNumber, int len) {
  if (len <= 0 || buffer.size() < static_cast<std::size_t>(len)) return false;
  return WriteRecord(handle, static_cast<const void*>(buffer.data()), recordNumber, len);
}

namespace {

// A folder without any write permission takes no new, renamed or deleted names, for
// every user, as a read-only file takes no writes.
bool FolderReadOnly(const std::string& folder) {
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && ReadOnly(st);
}

// Makes a change of the folder's entries (a new, renamed or deleted name) durable.
bool SyncFolder(const std::string& folder = ".") {
  const int fault = PlannedFault(FileCall::Sync, false);
  if (fault > 0) return Fail(fault);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail();
  const bool ok = ::fsync(dir) == 0 || Fail();
  ::close(dir);
  return ok;
}

}  // namespace

bool CreateEmptyFile(std::string_view name) {
  if (!UsableName(name)) return Fail(EINVAL);
  if (Resolve(name)) {
    // An existing file is emptied in place, once it is known to be a regular file of
    // the folder that may be written.
    const int handle = OpenResolved(name, O_RDWR);
    if (handle == kNoFile) return false;
    const bool ok = TruncateFile(handle, 0) && SyncFile(handle);
    CloseFile(handle);
    return ok;
  }
  // A new name: never through a link, never over a name that appeared meanwhile.
  if (FolderReadOnly(".")) return Fail(EACCES);
  const std::string path(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail();
  if (::close(fd) != 0) return Fail();
  // The new name must outlast a power cut like the data written into the file.
  if (!SyncFolder()) {
    const int error = lastError;
    ::unlink(path.c_str());
    return Fail(error);
  }
  return true;
}

bool DeleteFile(std::string_view name) {
  const auto existing = Resolve(name);
  if (!existing) return Fail(ENOENT);
  if (FolderReadOnly(".")) return Fail(EACCES);
  if (::unlink(existing->c_str()) != 0) return Fail();
  SyncFolder();  // the name is gone either way; a failed sync only delays that on disk
  return true;
}

int CountFiles(std::string_view pattern) { return static_cast<int>(MatchingFiles(pattern).size()); }

std::string ShownFileName(std::string_view name, std::size_t width) {
  std::string shown;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      shown += '^';
      shown += static_cast<char>(b ^ 0x40);
    } else {
      shown += c;
    }
  }
  if (shown.size() > width) shown = shown.substr(0, width > 3 ? width - 3 : 0) + std::string(std::min<std::size_t>(width, 3), '.');
  return shown;
}

std::vector<DirectoryEntry> ListDirectory(std::string_view pattern) {
  std::vector<DirectoryEntry> entries;
  for (const std::string& name : MatchingFiles(pattern)) {
    struct stat st;
    if (!RegularFile(name, &st)) continue;  // gone since the scan
    entries.push_back({name, DirectoryLine(name, st)});
  }
  return entries;
}

void ListFiles(std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const auto found = MatchingFiles(lines[0]);
  std::size_t k = 1;
  for (const std::string& name : found) {
    if (k >= lines.size() || lines[k].size() < static_cast<std::size_t>(kLineLength)) return;
    struct stat st;
    if (!RegularFile(name, &st)) continue;  // gone since the scan
    lines[k].replace(0, kLineLength, DirectoryLine(name, st));
    ++k;
  }
}

int ValidFileName(std::string_view name) {
  if (name.empty() || name.size() > 64) return 0;
  static constexpr std::string_view kForbidden = "\"/[]*?|<>+=;,";
  bool pointInPart = false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const auto c = static_cast<unsigned char>(name[k]);
    if (c < '!' || kForbidden.find(static_cast<char>(c)) != std::string_view::npos) return 0;
    const char prev = k > 0 ? name[k - 1] : '\0';
    if (c == ':') {
      const auto p = static_cast<unsigned char>(prev);
      const bool letter = (p >= 'A' && p <= 'Z') || (p >= 'a' && p <= 'z');
      if (k != 1 || !letter) return 0;
    } else if (c == '\\') {
      if (prev == '\\') return 0;
      pointInPart = false;
    } else if (c == '.') {
      if (k == 0 || prev == '\\' || prev == ':' || pointInPart) return 0;
      pointInPart = true;
    }
  }
  const char last = name.back();
  return last == ':' || last == '\\' ? 0 : -1;
}

FolderLock LockDataFolder() {
  FolderLock lock;
  // The descriptor stays open (and the lock held) for the rest of the process.
  static int fd = -1;
  if (fd >= 0) {
    lock.held = true;
    return lock;
  }
  // Never through a link, and nothing but a regular file: the lock file is truncated
  // and written below.
  const int f = ::open(kFolderLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (f < 0) {
    lock.error = errno;
    if (errno == ELOOP)
      lock.refusal = std::string(kFolderLockFile) + " is a symbolic link and was left alone";
    else if (errno == ENXIO || errno == EISDIR)
      lock.refusal = std::string(kFolderLockFile) + " is not a regular file and was left alone";
    return lock;
  }
  struct stat st;
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    lock.error = EINVAL;
    lock.refusal = std::string(kFolderLockFile) + " is not a regular file (" +
                   (::fstat(f, &st) == 0 ? KindOf(st.st_mode) : std::string("unknown")) + ") and was left alone";
    ::close(f);
    return lock;
  }
  int rc;
  do {
    rc = ::flock(f, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == EWOULDBLOCK) {
      lock.inUse = true;
      char text[32] = {};
      const ssize_t got = ::pread(f, text, sizeof text - 1, 0);
      if (got > 0) lock.holderPid = std::strtol(text, nullptr, 10);
    } else {
      lock.error = errno;
    }
    ::close(f);
    return lock;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(f, 0) == 0) {
    const ssize_t put = ::pwrite(f, pid.data(), pid.size(), 0);
    (void)put;  // the id is only a courtesy for the message of a second instance
  }
  fd = f;
  lock.held = true;
  return lock;
}

std::int64_t DiskFree(std::string_view drive) {
  if (!drive.empty()) {
    const char c = drive[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  }
  struct statvfs fs;
  if (::statvfs(".", &fs) != 0) return 0;
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

}  // namespace kalmira::console

namespace kalmira::console {

namespace {

// The pieces of a list, one after another.
PieceSource FromPieces(const std::vector<std::string_view>& pieces) {
  return [&pieces, k = std::size_t{0}](std::string_view& piece) mutable {
    if (k == pieces.size()) return PieceStatus::End;
    piece = pieces[k++];
    return PieceStatus::Piece;
  };
}

// The next piece, a source that throws counting as one whose making failed.
PieceStatus NextPiece(const PieceSource& next, std::string_view& piece) {
  try {
    return next(piece);
  } catch (...) {
    return PieceStatus::Failed;
  }
}

// Starts the disk writing the bytes just written, so that the sync at the end finds
// most of the file already on its way (measured: a large STOCK.TXT replaced a few
// milliseconds sooner, and more steadily; files written side by side, which keep the
// disk busy as it is, gained nothing measurable). Only a hint: the sync reports any
// error.
void StartWriteBack(int fd, std::int64_t at, std::size_t n) {
  (void)::sync_file_range(fd, static_cast<off_t>(at), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

// Writes the pieces, one after another as next gives them, to a new file of folder and
// renames it over target (a path) with the given permissions (and the owner of owner,
// when given and allowed), the folder synced after. The bytes go out in chunks, so that
// a fault planned for the nth write falls half-way through a large file. On any failure
// (a making that failed among them) the new file is removed and target is untouched.
bool WriteAndRename(const std::string& folder, const std::string& target, const PieceSource& next, mode_t mode,
                    const struct stat* owner) {
  std::string temp = (folder == "." ? std::string() : folder + "/") + ".kalmira-new-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail();
  if (owner != nullptr && ::fchown(fd, owner->st_uid, owner->st_gid) != 0) {
    // Only a privileged user can give the file back to its owner; ours it stays.
  }
  const int handle = NewHandle(fd);
  if (handle == kNoFile) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(EMFILE);
  }
  bool ok = ::fchmod(fd, mode) == 0 || Fail();
  constexpr std::size_t kChunk = 1 << 20;
  std::int64_t at = 0;
  while (ok) {
    std::string_view contents;
    const PieceStatus status = NextPiece(next, contents);
    if (status == PieceStatus::End) break;
    if (status == PieceStatus::Failed) ok = Fail(ECANCELED);
    for (std::size_t done = 0; ok && done < contents.size(); done += kChunk) {
      const int n = static_cast<int>(std::min(kChunk, contents.size() - done));
      ok = WriteAt(handle, at, contents.data() + done, n);
      if (ok) StartWriteBack(fd, at, static_cast<std::size_t>(n));
      at += n;
    }
  }
  ok = ok && SyncFile(handle);
  CloseFile(handle);
  ok = ok && (::rename(temp.c_str(), target.c_str()) == 0 || Fail());
  if (!ok) {
    const int error = lastError;
    ::unlink(temp.c_str());
    return Fail(error);
  }
  // The new name is in place; a failed folder sync cannot undo that, only delay it on
  // the disk, so the change stands.
  SyncFolder(folder);
  return true;
}

// The permissions a new file gets from the process's file mode mask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool ReplaceFile(std::string_view name, std::string_view contents) {
  return ReplaceFile(name, std::vector<std::string_view>{contents});
}

bool ReplaceFile(std::string_view name, const std::vector<std::string_view>& pieces) {
  return ReplaceFile(name, FromPieces(pieces));
}

bool ReplaceFile(std::string_view name, const PieceSource& next) {
  if (!UsableName(name)) return Fail(EINVAL);
  // The file replaced is the one the name opens: a link within the folder has its
  // target replaced (the link stays), a link leading outside is refused.
  std::string target(name), folder = ".";
  struct stat st;
  bool hadFile = false;
  if (const auto resolved = Resolve(name)) {
    const int old = OpenResolved(*resolved, O_RDONLY);
    if (old == kNoFile) return false;
    std::string real;
    const bool checked = CheckOpened(Descriptor(old), *resolved, st, true, &real);
    CloseFile(old);
    if (!checked) return false;
    if (ReadOnly(st)) return Fail(EACCES);
    hadFile = true;
    target = real;
    folder = real.substr(0, real.rfind('/'));
    if (folder.empty()) folder = "/";
  }
  if (FolderReadOnly(folder)) return Fail(EACCES);
  return WriteAndRename(folder, target, next, hadFile ? st.st_mode & 07777 : NewFileMode(), hadFile ? &st : nullptr);
}

bool ReplaceFileInFolder(const std::string& folder, std::string_view name, std::string_view contents) {
  return ReplaceFileInFolder(folder, name, std::vector<std::string_view>{contents});
}

bool ReplaceFileInFolder(const std::string& folder, std::string_view name, const std::vector<std::string_view>& pieces) {
  return ReplaceFileInFolder(folder, name, FromPieces(pieces));
}

bool ReplaceFileInFolder(const std::string& folder, std::string_view name, const PieceSource& next) {
  // A name of another folder follows the system's length limit, not the data folder's.
  if (!UsableName(name, NAME_MAX)) return Fail(EINVAL);
  if (FolderReadOnly(folder)) return FailWith(kReadOnlyFolder, folder);
  const std::string target = folder + "/" + std::string(name);
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  // A device, FIFO or socket of that name is never renamed over (a directory refuses the
  // rename by itself).
  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
    return FailWith(kNotRegularFile, KindOf(st.st_mode));
  const bool hadFile = exists && S_ISREG(st.st_mode);
  if (hadFile && ReadOnly(st)) return Fail(EACCES);
  return WriteAndRename(folder, target, next, hadFile ? st.st_mode & 07777 : NewFileMode(), hadFile ? &st : nullptr);
}

namespace {

// One file of a batch: its new file, written on a thread of its own.
struct BatchFile {
  std::string target, temp;
  int fd = -1;
  int error = 0;        // of the writing or syncing
  bool refused = false; // refused before anything was written: error and detail say why
  std::string detail;
};

// Writes the pieces at the start of the new file and syncs it; the planned faults are
// drawn one thread at a time.
int WriteBatchFile(int fd, const PieceSource& next, std::mutex& faults) {
  constexpr std::size_t kChunk = 1 << 20;
  off_t at = 0;
  for (;;) {
    std::string_view contents;
    const PieceStatus status = NextPiece(next, contents);
    if (status == PieceStatus::End) break;
    if (status == PieceStatus::Failed) return ECANCELED;
    for (std::size_t done = 0; done < contents.size();) {
      std::size_t want = std::min(kChunk, contents.size() - done);
      int fault;
      {
        const std::lock_guard<std::mutex> hold(faults);
        fault = PlannedFault(FileCall::Write, true);
      }
      if (fault > 0) return fault;
      if (fault < 0) want /= 2;
      const ssize_t put = want == 0 ? 0 : ::pwrite(fd, contents.data() + done, want, at);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno != 0 ? errno : EIO;
      if (put == 0) {
        if (fault < 0) continue;
        return ENOSPC;
      }
      done += static_cast<std::size_t>(put);
      at += put;
    }
  }
  {
    const std::lock_guard<std::mutex> hold(faults);
    if (const int fault = PlannedFault(FileCall::Sync, false); fault > 0) return fault;
  }
  int rc;
  do {
    rc = ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : (errno != 0 ? errno : EIO);
}

}  // namespace

bool ReplaceFilesInFolder(const std::string& folder, const std::vector<FileInPieces>& files, std::size_t& failed) {
  failed = files.size();
  // The checks of ReplaceFileInFolder and the new files, in order: a file refused ends
  // the batch there.
  std::vector<BatchFile> batch(files.size());
  const bool readOnly = FolderReadOnly(folder);
  std::size_t count = 0;
  for (; count < files.size(); ++count) {
    BatchFile& b = batch[count];
    const std::string_view name = files[count].name;
    b.refused = true;
    if (!UsableName(name, NAME_MAX)) {
      b.error = EINVAL;
      break;
    }
    if (readOnly) {
      b.error = kReadOnlyFolder;
      b.detail = folder;
      break;
    }
    b.target = folder + "/" + std::string(name);
    struct stat st;
    const bool exists = ::lstat(b.target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
      b.error = kNotRegularFile;
      b.detail = KindOf(st.st_mode);
      break;
    }
    const bool hadFile = exists && S_ISREG(st.st_mode);
    if (hadFile && ReadOnly(st)) {
      b.error = EACCES;
      break;
    }
    b.temp = (folder == "." ? std::string() : folder + "/") + ".kalmira-new-XXXXXX";
    b.fd = ::mkstemp(b.temp.data());
    if (b.fd < 0) {
      b.error = errno != 0 ? errno : EIO;
      break;
    }
    if (hadFile && ::fchown(b.fd, st.st_uid, st.st_gid) != 0) {
      // Only a privileged user can give the file back to its owner; ours it stays.
    }
    if (::fchmod(b.fd, hadFile ? st.st_mode & 07777 : NewFileMode()) != 0) {
      b.error = errno != 0 ? errno : EIO;
      b.refused = false;  // a new file to remove
      ++count;
      break;
    }
    b.refused = false;
  }
  // The files written side by side. A write beyond the file size limit would end the
  // program with SIGXFSZ; while they run the signal is ignored, so that it fails like a
  // full disk instead.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool trapped = ::sigaction(SIGXFSZ, &ignore, &previous) == 0;
  {
    std::mutex faults;
    std::vector<std::thread> writers;
    for (std::size_t k = 0; k < count; ++k)
      if (batch[k].error == 0)
        writers.emplace_back([&batch, &files, &faults, k] {
          batch[k].error = WriteBatchFile(batch[k].fd, files[k].made ? files[k].made : FromPieces(files[k].pieces), faults);
        });
    for (std::thread& w : writers) w.join();
  }
  if (trapped) ::sigaction(SIGXFSZ, &previous, nullptr);
  // Renamed in order up to the first that failed; that one and those after it removed.
  std::size_t renamed = 0;
  for (; renamed < count; ++renamed) {
    BatchFile& b = batch[renamed];
    ::close(b.fd);
    b.fd = -1;
    if (b.error == 0 && ::rename(b.temp.c_str(), b.target.c_str()) != 0) b.error = errno != 0 ? errno : EIO;
    if (b.error != 0) break;
  }
  for (std::size_t k = renamed; k < count; ++k) {
    if (batch[k].fd >= 0) ::close(batch[k].fd);
    ::unlink(batch[k].temp.c_str());
  }
  // The new names in place; a failed folder sync cannot undo them, only delay them on
  // the disk, so they stand.
  if (renamed > 0) SyncFolder(folder);
  if (renamed == files.size()) return true;
  failed = renamed;
  const BatchFile& b = batch[renamed];
  return b.detail.empty() ? Fail(b.error) : FailWith(b.error, b.detail);
}

std::string LastFileDetail() { return lastDetail; }

std::string RefusalText(std::string_view name, int error, std::string_view detail) {
  if (error == kNotRegularFile) return std::string(name) + " is not a regular file (" + std::string(detail) + ")";
  if (error == kOutsideFolder)
    return std::string(name) + " is a link to " + std::string(detail) + ", outside the data folder";
  if (error == kReadOnlyFolder) return "the folder " + std::string(detail) + " has no write permission";
  return {};
}

std::string FailureText(std::string_view name, int error, std::string_view detail) {
  std::string text = RefusalText(name, error, detail);
  return text.empty() ? std::string(std::strerror(error != 0 ? error : EIO)) : text;
}

std::string LastFailureText(std::string_view name) { return FailureText(name, lastError, lastDetail); }

bool OpenedWithinFolder(int handle, std::string* target) {
  const int fd = Descriptor(handle);
  if (fd < 0) return false;
  const auto named = HandleNames().find(handle);
  const std::string path = OpenedPath(fd, named == HandleNames().end() ? std::string() : named->second);
  if (target != nullptr) *target = path;
  return !path.empty() && WithinFolder(path, FolderPath());
}

PiecesInOrder::PiecesInOrder(std::int64_t count, std::function<std::string_view(std::int64_t)> view, std::int64_t slots)
    : view_(std::move(view)), made_(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 0),
      count_(std::max<std::int64_t>(count, 0)), slots_(std::max<std::int64_t>(slots, 0)) {}

bool PiecesInOrder::WaitForSlot(std::int64_t k) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return slots_ == 0 || k < written_ + slots_ || failed_ || stopped_; });
  return !failed_ && !stopped_;
}

void PiecesInOrder::Made(std::int64_t k) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (k >= 0 && k < count_) made_[static_cast<std::size_t>(k)] = 1;
  }
  changed_.notify_all();
}

void PiecesInOrder::Failed() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
  }
  changed_.notify_all();
}

void PiecesInOrder::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

PieceStatus PiecesInOrder::Next(std::string_view& piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The piece given last has been written: its slot may be made into again.
  written_ = given_;
  changed_.notify_all();
  if (given_ == count_) return PieceStatus::End;
  changed_.wait(lock, [&] { return made_[static_cast<std::size_t>(given_)] != 0 || failed_; });
  if (failed_) return PieceStatus::Failed;
  piece = view_(given_++);
  return PieceStatus::Piece;
}

}  // namespace kalmira::console
