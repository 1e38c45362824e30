#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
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

int OpenFile(std::string_view name) {
  const auto resolved = Resolve(name);
  if (!resolved) return kNoFile;
  int fd;
  do {
    fd = ::open(resolved->c_str(), O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ReadOnly(st)) {
    ::close(fd);
    return kNoFile;
  }
  const int handle = NewHandle(fd);
  if (handle == kNoFile) ::close(fd);
  return handle;
}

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
  if (fd < 0 || buffer == nullptr || len <= 0 || recordNumber < 1) return false;
  const off_t offset = static_cast<off_t>(recordNumber - 1) * len;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(len)) {
    const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(len) - done,
                                offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadRecord(int handle, std::string& buffer, std::int32_t recordNumber, int len) {
  if (len <= 0 || buffer.size() < static_cast<std::size_t>(len)) return false;
  return ReadRecord(handle, static_cast<void*>(buffer.data()), recordNumber, len);
}

bool WriteRecord(int handle, const void* buffer, std::int32_t recordNumber, int len) {
  const int fd = Descriptor(handle);
  if (fd < 0 || buffer == nullptr || len <= 0 || recordNumber < 1) return false;
  const off_t offset = static_cast<off_t>(recordNumber - 1) * len;
  const auto* in = static_cast<const unsigned char*>(buffer);
  // A write beyond the file size limit would end the program with SIGXFSZ; while this
  // write runs the signal is ignored, so that it fails like a full disk instead.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool trapped = ::sigaction(SIGXFSZ, &ignore, &previous) == 0;
  std::size_t done = 0;
  bool ok = true;
  while (done < static_cast<std::size_t>(len)) {
    const ssize_t put = ::pwrite(fd, in + done, static_cast<std::size_t>(len) - done,
                                 offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (trapped) ::sigaction(SIGXFSZ, &previous, nullptr);
  return ok;
}

bool WriteRecord(int handle, std::string_view buffer, std::int32_t recordNumber, int len) {
  if (len <= 0 || buffer.size() < static_cast<std::size_t>(len)) return false;
  return WriteRecord(handle, static_cast<const void*>(buffer.data()), recordNumber, len);
}

bool CreateEmptyFile(std::string_view name) {
  if (!UsableName(name)) return false;
  const auto existing = Resolve(name);
  struct stat st;
  if (existing && RegularFile(*existing, &st) && ReadOnly(st)) return false;
  const std::string path = existing ? *existing : std::string(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

bool DeleteFile(std::string_view name) {
  const auto existing = Resolve(name);
  return existing && ::unlink(existing->c_str()) == 0;
}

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
