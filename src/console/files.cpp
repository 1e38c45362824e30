#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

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

int Descriptor(int handle) {
  auto it = Handles().find(handle);
  return it == Handles().end() ? -1 : it->second;
}

int lastError = 0;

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
bool UsableName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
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

// Names of the regular files of the current directory that pass the filter, in byte
// order. Only the names that pass are looked at more closely.
template <class Filter>
std::vector<std::string> DirectoryFiles(Filter&& accept) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !accept(name)) continue;
    if (RegularFile(name)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The existing regular file a name stands for: the exact name when it is one, else the
// first in byte order of the names that differ from it only in case.
std::optional<std::string> Resolve(std::string_view name) {
  if (!UsableName(name)) return std::nullopt;
  std::string exact(name);
  if (RegularFile(exact)) return exact;
  auto found = DirectoryFiles([name](const std::string& n) { return SameIgnoringCase(n, name); });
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
    if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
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
    if (auto name = Resolve(pattern)) found.push_back(*name);
    return found;
  }
  return DirectoryFiles([pattern](const std::string& n) { return Matches(pattern, n); });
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
  std::string shown = name.substr(0, 13);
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
  int fd;
  do {
    fd = ::open(resolved->c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail();
    return kNoFile;
  }
  struct stat st;
  const bool statOk = ::fstat(fd, &st) == 0;
  const int refusal = !statOk ? (errno != 0 ? errno : EIO)
                      : !S_ISREG(st.st_mode) ? EISDIR
                      : Unreadable(st) ? EACCES
                      : ((flags & O_ACCMODE) == O_RDWR && ReadOnly(st)) ? EACCES
                                                                           : 0;
  if (refusal != 0) {
    ::close(fd);
    Fail(refusal);
    return kNoFile;
  }
  const int handle = NewHandle(fd);
  if (handle == kNoFile) {
    ::close(fd);
    Fail(EMFILE);
  }
  return handle;
}

}  // namespace

int OpenFile(std::string_view name) { return OpenResolved(name, O_RDWR); }

int OpenFileForReading(std::string_view name) { return OpenResolved(name, O_RDONLY); }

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

bool CreateEmptyFile(std::string_view name) {
  if (!UsableName(name)) return Fail(EINVAL);
  const auto existing = Resolve(name);
  struct stat st;
  if (existing && RegularFile(*existing, &st) && ReadOnly(st)) return Fail(EACCES);
  const std::string path = existing ? *existing : std::string(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail();
  if (::close(fd) != 0) return Fail();
  if (!existing) {
    // The new name must outlast a power cut like the data written into the file.
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

bool DeleteFile(std::string_view name) {
  const auto existing = Resolve(name);
  return existing && ::unlink(existing->c_str()) == 0;
}

std::vector<std::string> FileNames(std::string_view pattern) { return MatchingFiles(pattern); }

int CountFiles(std::string_view pattern) { return static_cast<int>(MatchingFiles(pattern).size()); }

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
  const int f = ::open(kFolderLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (f < 0) {
    lock.error = errno;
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

// Writes contents to a new file of the open folder dir and renames it over target with
// the given permissions, then syncs the folder so that the rename itself is durable.
// The bytes go out in pieces (a fault planned for the nth write falls half-way through
// a large file). On any failure the new file is removed and target is untouched.
bool ReplaceInFolder(int dir, const std::string& target, std::string_view contents, mode_t mode) {
  static unsigned serial = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = ".kalmira-new-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    fd = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail();
  const int handle = NewHandle(fd);
  if (handle == kNoFile) {
    ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    return Fail(EMFILE);
  }
  bool ok = ::fchmod(fd, mode) == 0 || Fail();
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t done = 0; ok && done < contents.size(); done += kChunk) {
    const int n = static_cast<int>(std::min(kChunk, contents.size() - done));
    ok = WriteAt(handle, static_cast<std::int64_t>(done), contents.data() + done, n);
  }
  ok = ok && SyncFile(handle);
  CloseFile(handle);
  ok = ok && (::renameat(dir, temp.c_str(), dir, target.c_str()) == 0 || Fail());
  if (!ok) {
    const int why = lastError;
    ::unlinkat(dir, temp.c_str(), 0);
    lastError = why;
    return false;
  }
  ::fsync(dir);  // some file systems cannot sync a folder; the rename is done either way
  return true;
}

// The permissions a new file gets from the process's file mode mask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct FolderHandle {
  int fd;
  explicit FolderHandle(const char* path) : fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderHandle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool ReplaceFile(std::string_view name, std::string_view contents) {
  if (!UsableName(name)) return Fail(EINVAL);
  const auto existing = Resolve(name);
  struct stat st;
  const bool hadFile = existing && RegularFile(*existing, &st);
  if (hadFile && ReadOnly(st)) return Fail(EACCES);
  const FolderHandle dir(".");
  if (dir.fd < 0) return Fail();
  return ReplaceInFolder(dir.fd, existing ? *existing : std::string(name), contents,
                         hadFile ? st.st_mode & 07777 : NewFileMode());
}

bool ReplaceFileInFolder(const std::string& folder, std::string_view name, std::string_view contents) {
  if (!UsableName(name)) return Fail(EINVAL);
  const FolderHandle dir(folder.c_str());
  if (dir.fd < 0) return Fail();
  const std::string target(name);
  struct stat st;
  const bool hadFile = ::fstatat(dir.fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  if (hadFile && ReadOnly(st)) return Fail(EACCES);
  return ReplaceInFolder(dir.fd, target, contents, hadFile ? st.st_mode & 07777 : NewFileMode());
}

}  // namespace kalmira::console
