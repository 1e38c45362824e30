#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "console/cairo_library.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/input.h"
#include "console/platform.h"

namespace kalmira::console {
namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// While it lives, a write to a pipe or FIFO whose reader went away fails with EPIPE
// instead of ending the program with SIGPIPE, and a write beyond the file size limit
// fails like a full disk instead of ending it with SIGXFSZ.
struct QuietWrites {
  sigset_t previous{};
  bool pipeWasBlocked = true;
  struct sigaction oldFileSize {};
  bool fileSizeSet = false;

  QuietWrites() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    if (::sigprocmask(SIG_BLOCK, &pipe, &previous) == 0) pipeWasBlocked = sigismember(&previous, SIGPIPE) == 1;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    fileSizeSet = ::sigaction(SIGXFSZ, &ignore, &oldFileSize) == 0;
  }
  ~QuietWrites() {
    if (!pipeWasBlocked) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      timespec none{0, 0};
      while (::sigtimedwait(&pipe, nullptr, &none) > 0) {
      }
      ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    if (fileSizeSet) ::sigaction(SIGXFSZ, &oldFileSize, nullptr);
  }
  QuietWrites(const QuietWrites&) = delete;
  QuietWrites& operator=(const QuietWrites&) = delete;
};

// Writes as much as the descriptor takes within waitMs; returns the count written.
// failed: the descriptor gave an error (a full disk, a reader gone), not just no room.
std::size_t WriteSome(int fd, std::string_view bytes, int waitMs, bool* failed = nullptr) {
  const QuietWrites quiet;
  std::size_t done = 0;
  const std::int64_t deadline = NowMs() + waitMs;
  if (failed != nullptr) *failed = false;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        if (failed != nullptr) *failed = true;
        break;
      }
      continue;
    }
    if (failed != nullptr) *failed = true;
    break;
  }
  return done;
}

// Writes all of bytes to a regular file; false on any error.
bool WriteAll(int fd, std::string_view bytes) {
  bool failed = false;
  return WriteSome(fd, bytes, 0, &failed) == bytes.size();
}

// A spool file, a device or a file named by path. A regular file is written in large
// blocks (bytes are held until a block is full or the printout ends, and a text of a
// block or more is written as it stands); a device takes each text as it comes. The
// spool file is never opened through a symbolic link.
class FileDevice : public PrinterDevice {
 public:
  FileDevice(std::string path, bool spool) : path_(std::move(path)), spool_(spool) {}
  ~FileDevice() override { Close(); }

  std::size_t Accept(std::string_view bytes, bool quick) override {
    if (!Open()) return 0;
    if (!regular_) {
      bool failed = false;
      const std::size_t n = WriteSome(fd_, bytes, quick ? kQuickWaitMs : kDeviceWaitMs, &failed);
      if (failed) Close();  // a reader gone or a device unplugged: opened afresh on resume
      return n;
    }
    std::size_t taken = 0;
    while (taken < bytes.size()) {
      if (held_.size() >= kBlock && !Flush()) break;
      const std::string_view rest = bytes.substr(taken);
      if (held_.empty() && rest.size() >= kBlock) {
        // A large text goes to the file as it stands, not copied into blocks first.
        // When the file stops taking it, the next block is held as a block would be,
        // and the rest refused.
        const std::size_t n = WriteSome(fd_, rest, 0);
        taken += n;
        if (n < rest.size()) {
          const std::size_t hold = std::min(rest.size() - n, kBlock);
          held_.append(rest.substr(n, hold));
          taken += hold;
          break;
        }
        continue;
      }
      const std::size_t take = std::min(rest.size(), kBlock - held_.size());
      held_.append(rest.substr(0, take));
      taken += take;
    }
    return taken;
  }

  JobEnd EndJob(const PrintJob&) override {
    if (held_.empty()) {
      Close();
      return JobEnd::Printed;
    }
    if (!Open() || !Flush()) return JobEnd::NotReady;
    Close();
    return JobEnd::Printed;
  }

  // What was accepted has been sent: held bytes still go to the file if it takes them.
  void AbandonJob() override {
    if (fd_ >= 0) Flush();
    held_.clear();
    Close();
  }

  std::string Problem() const override { return problem_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  bool Open() {
    if (fd_ >= 0) return true;
    problem_.clear();
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (spool_) flags |= O_CREAT | O_NOFOLLOW;
    do {
      fd_ = ::open(path_.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      struct stat st;
      if (spool_ && errno == ELOOP && ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        problem_ = path_ + " is a symbolic link: printouts are not written through it.";
      return false;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
      Close();
      return false;
    }
    regular_ = S_ISREG(st.st_mode);
    return true;
  }

  // Writes the held bytes; what the file did not take stays held.
  bool Flush() {
    const std::size_t n = WriteSome(fd_, held_, 0);
    held_.erase(0, n);
    return held_.empty();
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  bool spool_;
  int fd_ = -1;
  bool regular_ = false;
  std::string held_;
  std::string problem_;
};

// The program file a command names: a name with "/" as it is, else the first
// executable of that name along PATH.
std::string ProgramPath(const std::string& name) {
  auto executable = [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr && *env != '\0' ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (executable(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// The process groups of print commands that may still have members. The program is
// the reaper of everything they start (PR_SET_CHILD_SUBREAPER), so a member that
// outlives its command stays the program's child and the group's number stays taken
// until the program has waited for it.
constexpr int kMaxGroups = 16;
volatile sig_atomic_t gGroups[kMaxGroups] = {};

// Waits for the group's members that have ended; true while any is left.
bool GroupAlive(pid_t group) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(-group, &status, WNOHANG);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    return r == 0;
  }
}

void DropGroup(pid_t group) {
  for (volatile sig_atomic_t& g : gGroups)
    if (g == group) g = 0;
}

// Notes a group; when every place is taken, those whose members have all ended make room.
void AddGroup(pid_t group) {
  for (int pass = 0; pass < 2; ++pass) {
    for (volatile sig_atomic_t& g : gGroups)
      if (g == 0) {
        g = group;
        return;
      }
    for (volatile sig_atomic_t& g : gGroups)
      if (!GroupAlive(g)) g = 0;
  }
}

// TERM to every member, a second for them to go, then KILL to those left.
void EndGroup(pid_t group) {
  if (!GroupAlive(group)) {  // nothing left: the number may no longer be the group's
    DropGroup(group);
    return;
  }
  ::kill(-group, SIGTERM);
  ::kill(-group, SIGCONT);
  const std::int64_t deadline = NowMs() + 1000;
  while (GroupAlive(group) && NowMs() < deadline) SleepMs(20);
  if (GroupAlive(group)) {
    ::kill(-group, SIGKILL);
    int status = 0;
    while (::waitpid(-group, &status, 0) > 0 || errno == EINTR) {
    }
  }
  DropGroup(group);
}

// Ends the groups left when the program ends normally.
struct GroupsAtExit {
  ~GroupsAtExit() { EndPrintCommands(); }
} groupsAtExit;

// Bytes written into the pipe that its reader has not read yet.
std::size_t Unread(int readEnd) {
  int n = 0;
  return ::ioctl(readEnd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Runs the program in a process group of its own with input on its standard input and
// its output thrown away. consumed: how much of the input it read. Printed when it read
// all of it and ended with status 0; NotReady when it failed, ended early or went
// timeoutMs without reading and without ending (then it is ended); Cancelled when the
// user pressed Esc or the right button meanwhile (it is ended too).
JobEnd RunCommand(const std::string& program, const std::vector<std::string>& argv, std::string_view input,
                  int timeoutMs, std::size_t& consumed) {
  consumed = 0;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  static const bool reaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)reaper;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return JobEnd::NotReady;
  const int readEnd = fds[0];  // kept open here too, to count what the command has read
  int writeEnd = fds[1];
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const QuietWrites quiet;

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // away from the terminal's signals and keys
    ::dup2(readEnd, 0);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &quiet.previous, nullptr);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  if (devnull >= 0) ::close(devnull);
  if (pid < 0) {
    ::close(readEnd);
    ::close(writeEnd);
    return JobEnd::NotReady;
  }
  ::setpgid(pid, pid);
  AddGroup(pid);
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);

  std::size_t written = 0, read = 0;
  std::int64_t lastProgress = NowMs();
  int status = 0;
  enum class Outcome { Ended, TimedOut, Cancelled } outcome;
  for (;;) {
    while (writeEnd >= 0 && written < input.size()) {
      const ssize_t n = ::write(writeEnd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      else if (n < 0 && errno == EINTR) continue;
      else break;
    }
    if (writeEnd >= 0 && written == input.size()) {
      ::close(writeEnd);  // the end of its input
      writeEnd = -1;
    }
    const std::int64_t now = NowMs();
    if (written - Unread(readEnd) != read) {
      read = written - Unread(readEnd);
      lastProgress = now;
    }
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (r < 0) status = -1;  // lost: not a success
      outcome = Outcome::Ended;
      break;
    }
    if (now - lastProgress >= timeoutMs) {
      outcome = Outcome::TimedOut;
      break;
    }
    // Wakes when the pipe has room, the command ends, a key or button comes, or the
    // time limit is reached (without a process descriptor: every 50 ms).
    WatchedFd watched[2] = {{writeEnd, POLLOUT, 0}, {pidfd, POLLIN, 0}};
    std::int64_t waitMs = lastProgress + timeoutMs - now;
    if (pidfd < 0) waitMs = std::min<std::int64_t>(waitMs, 50);
    bool cancelled = false;
    try {
      cancelled = WaitInputOrReady(watched, CurrentPlatform().NowMicros() + waitMs * 1000) && TakeCancelRequest();
    } catch (...) {  // the terminal is gone: so is the printout
      if (writeEnd >= 0) ::close(writeEnd);
      EndGroup(pid);
      if (pidfd >= 0) ::close(pidfd);
      ::close(readEnd);
      throw;
    }
    if (cancelled) {
      outcome = Outcome::Cancelled;
      break;
    }
  }
  if (writeEnd >= 0) ::close(writeEnd);
  const bool printed = outcome == Outcome::Ended && written == input.size() && Unread(readEnd) == 0 &&
                       WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (printed) {
    if (!GroupAlive(pid)) DropGroup(pid);  // else ended with the program
  } else {
    EndGroup(pid);
  }
  consumed = written - Unread(readEnd);  // counted once nothing of the group reads any more
  if (pidfd >= 0) ::close(pidfd);
  ::close(readEnd);
  if (printed) return JobEnd::Printed;
  return outcome == Outcome::Cancelled ? JobEnd::Cancelled : JobEnd::NotReady;
}

// A print command: the printout is collected and handed to the command when it ends.
// What a command read before it failed counts as printed: a retry gives the command
// only the rest, which is empty when it had read everything (the command then decides
// whether that printed). A command that cannot be found refuses every character.
class CommandDevice : public PrinterDevice {
 public:
  CommandDevice(std::vector<std::string> argv, int timeoutMs) : argv_(std::move(argv)), timeoutMs_(timeoutMs) {}

  std::size_t Accept(std::string_view bytes, bool) override {
    if (!holding_ && ProgramPath(Name()).empty()) return 0;
    holding_ = true;
    job_.append(bytes);
    return bytes.size();
  }

  JobEnd EndJob(const PrintJob&) override {
    if (!holding_) return JobEnd::Printed;
    const std::string program = ProgramPath(Name());
    if (program.empty()) return JobEnd::NotReady;
    std::size_t consumed = 0;
    const JobEnd end = RunCommand(program, argv_, job_, timeoutMs_, consumed);
    job_.erase(0, consumed);
    if (end != JobEnd::NotReady) AbandonJob();
    return end;
  }

  void AbandonJob() override {
    job_.clear();
    holding_ = false;
  }

 private:
  std::string Name() const { return argv_.empty() ? std::string() : argv_[0]; }

  std::vector<std::string> argv_;
  int timeoutMs_;
  std::string job_;
  bool holding_ = false;  // a printout is under way or waits to be handed on
};

// Writes a whole document: to the first free name when path holds "{n}" (the counter
// from 1), else to a new file in path's folder that then replaces path.
bool WriteDocument(const std::string& path, std::string_view bytes) {
  const std::size_t counter = path.find("{n}");
  if (counter != std::string::npos) {
    for (int n = 1; n < 1000000; ++n) {
      const std::string name = path.substr(0, counter) + std::to_string(n) + path.substr(counter + 3);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return false;
      const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
      ::close(fd);
      if (!ok) ::unlink(name.c_str());
      return ok;
    }
    return false;
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ReplaceFileInFolder(folder, slash == std::string::npos ? path : path.substr(slash + 1), bytes);
}

// A document port: the printout is collected and written as a whole when it ends.
class DocumentDevice : public PrinterDevice {
 public:
  DocumentDevice(std::string path, bool pdf) : path_(std::move(path)), pdf_(pdf) {}

  std::size_t Accept(std::string_view bytes, bool) override {
    job_.append(bytes);
    return bytes.size();
  }

  JobEnd EndJob(const PrintJob& job) override {
    if (pdf_) {
      if (job_.empty() && job.drawn.empty()) return JobEnd::Printed;
      // A cairo library that cannot be loaded is named on the not-ready prompt.
      problem_.clear();
      const std::string document = RenderPrintout(job_, job, DocumentPaper(), &problem_);
      if (!problem_.empty()) problem_ += '.';
      if (document.empty() || !WriteDocument(path_, document)) return JobEnd::NotReady;
      job_.clear();
      return JobEnd::Printed;
    }
    // Text is appended; what went before a failure is not written again.
    if (!job_.empty()) {
      unwritten_ += PrintoutText(job_);
      job_.clear();
    }
    if (unwritten_.empty()) return JobEnd::Printed;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return JobEnd::NotReady;
    unwritten_.erase(0, WriteSome(fd, unwritten_, 0));
    ::close(fd);
    return unwritten_.empty() ? JobEnd::Printed : JobEnd::NotReady;
  }

  void AbandonJob() override {
    job_.clear();
    unwritten_.clear();
    problem_.clear();
  }

  bool DrawsPages() const override { return pdf_; }
  std::string Problem() const override { return problem_; }

 private:
  std::string path_;
  bool pdf_;
  std::string job_;
  std::string unwritten_;
  std::string problem_;
};

// Refuses everything: a port that names nothing usable.
class NoDevice : public PrinterDevice {
 public:
  std::size_t Accept(std::string_view, bool) override { return 0; }
  JobEnd EndJob(const PrintJob&) override { return JobEnd::Printed; }
  void AbandonJob() override {}
};

struct PortState {
  PrinterDevice* chosen = nullptr;
  std::unique_ptr<PrinterDevice> own;
  bool quick = false;
  PrintJob job;
};

std::array<PortState, kPrinterPorts>& Ports() {
  static std::array<PortState, kPrinterPorts> ports;
  return ports;
}

PortState* Port(int port) {
  if (port < 1 || port > kPrinterPorts) return nullptr;
  return &Ports()[static_cast<std::size_t>(port - 1)];
}

// A regular file with an execute permission: a print command, never a file to append to.
bool IsProgram(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::vector<std::string> SplitWords(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : value) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Letters of a word in lower case, for the paper size names.
std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PortSetting ParsePortSetting(int port, std::string_view value) {
  PortSetting s;
  std::vector<std::string> words = SplitWords(value);
  const std::size_t start = value.find_first_not_of(" \t");
  const std::string_view trimmed = start == std::string_view::npos ? std::string_view() : value.substr(start);
  if (words.empty()) {
    s.kind = PortSetting::Kind::Spool;
    s.path = "LPT" + std::to_string(port) + ".PRN";
  } else if (trimmed.starts_with("pdf:") || trimmed.starts_with("text:")) {
    s.kind = trimmed.starts_with("pdf:") ? PortSetting::Kind::Pdf : PortSetting::Kind::Text;
    std::string_view path = trimmed.substr(trimmed.find(':') + 1);
    path = path.substr(0, path.find_last_not_of(" \t") + 1);
    s.path = path;
  } else if (words.size() == 1 && words[0].find('/') != std::string::npos && !IsProgram(words[0])) {
    s.kind = PortSetting::Kind::Path;
    s.path = words[0];
  } else {
    s.kind = PortSetting::Kind::Command;
    s.argv = std::move(words);
  }
  return s;
}

PortSetting PortSettingFromEnvironment(int port) {
  const std::string name = "KALMIRA_LPT" + std::to_string(port);
  const char* value = std::getenv(name.c_str());
  return ParsePortSetting(port, value != nullptr ? value : "");
}

std::unique_ptr<PrinterDevice> MakePrinterDevice(const PortSetting& s, int commandTimeoutMs) {
  switch (s.kind) {
    case PortSetting::Kind::Spool: return std::make_unique<FileDevice>(s.path, true);
    case PortSetting::Kind::Path: return std::make_unique<FileDevice>(s.path, false);
    case PortSetting::Kind::Command: return std::make_unique<CommandDevice>(s.argv, commandTimeoutMs);
    case PortSetting::Kind::Pdf:
    case PortSetting::Kind::Text:
      if (s.path.empty()) break;
      return std::make_unique<DocumentDevice>(s.path, s.kind == PortSetting::Kind::Pdf);
  }
  return std::make_unique<NoDevice>();
}

void SetPrinterDevice(int port, PrinterDevice* device) {
  if (PortState* p = Port(port)) p->chosen = device;
}

PrinterDevice* PortDevice(int port) {
  PortState* p = Port(port);
  if (p == nullptr) return nullptr;
  if (p->chosen != nullptr) return p->chosen;
  if (!p->own) p->own = MakePrinterDevice(PortSettingFromEnvironment(port));
  return p->own.get();
}

void PrintToPort(int port, std::string_view text, int& status) {
  status = -1;
  if (text.empty()) return;
  PrinterDevice* device = PortDevice(port);
  if (device == nullptr) {
    status = 0;
    return;
  }
  const bool quick = Port(port)->quick;
  std::size_t pos = 0;
  int tries = 0;  // refusals of the character at pos
  while (pos < text.size()) {
    const std::size_t taken = device->Accept(text.substr(pos), quick);
    pos += taken;
    if (pos >= text.size()) break;
    tries = taken > 0 ? 1 : tries + 1;
    if (tries >= 2) {
      status = static_cast<int>(pos);
      return;
    }
  }
}

int PrinterReady(int port) {
  int status = 0;
  PrintToPort(port, " \b", status);
  return status == -1 ? -1 : 0;
}

int QuickPrinterReady(int port) {
  PortState* p = Port(port);
  if (p == nullptr) return 0;
  const bool was = p->quick;
  p->quick = true;
  const int ready = PrinterReady(port);
  p->quick = was;
  return ready;
}

JobEnd EndPrintJob(int port) {
  PrinterDevice* device = PortDevice(port);
  if (device == nullptr) return JobEnd::Printed;
  PortState& p = *Port(port);
  const JobEnd end = device->EndJob(p.job);
  if (end != JobEnd::NotReady) p.job = PrintJob{};
  return end;
}

void AbandonPrintJob(int port) {
  if (PrinterDevice* device = PortDevice(port)) {
    device->AbandonJob();
    Port(port)->job = PrintJob{};
  }
}

void SetPrintoutLines(int port, int linesPerPage) {
  if (PortState* p = Port(port)) p->job.linesPerPage = linesPerPage;
}

void AddDrawnPage(int port, DrawPage draw) {
  if (PortDrawsPages(port) && draw) Port(port)->job.drawn.push_back(std::move(draw));
}

bool PortDrawsPages(int port) {
  PrinterDevice* device = PortDevice(port);
  return device != nullptr && device->DrawsPages();
}

std::string PrinterProblem(int port) {
  PrinterDevice* device = PortDevice(port);
  return device != nullptr ? device->Problem() : std::string();
}

void EndPrintCommands() {
  for (volatile sig_atomic_t& g : gGroups) {
    const pid_t group = g;
    if (group == 0) continue;
    if (GroupAlive(group)) EndGroup(group);
    g = 0;
  }
}

void EndPrintCommandsNow() {
  bool any = false;
  for (const volatile sig_atomic_t& g : gGroups)
    if (g != 0) {
      ::kill(-g, SIGTERM);
      ::kill(-g, SIGCONT);
      any = true;
    }
  if (!any) return;
  timespec grace{0, 100000000};
  ::nanosleep(&grace, nullptr);
  for (const volatile sig_atomic_t& g : gGroups)
    if (g != 0) ::kill(-g, SIGKILL);
}

bool PrintedLine::Bold(int col) const {
  const unsigned char last = static_cast<unsigned char>(text[static_cast<std::size_t>(col)]);
  return std::any_of(under.begin(), under.end(), [&](const Strike& s) { return s.col == col && s.ch == last; });
}

std::vector<PrintedPage> SetPrintout(std::string_view bytes) {
  std::vector<PrintedPage> pages(1);
  std::size_t row = 0;
  int col = 0;
  for (unsigned char c : bytes) {
    PrintedPage& page = pages.back();
    switch (c) {
      case '\n':
        ++row;
        if (page.lines.size() < row) page.lines.resize(row);
        break;
      case '\r': col = 0; break;
      case '\b': col = std::max(col - 1, 0); break;
      case '\t': col = (col / 8 + 1) * 8; break;
      case '\f':
        page.fed = true;
        pages.emplace_back();
        row = 0;
        break;
      case ' ':
      case 0: ++col; break;
      default: {
        if (page.lines.size() <= row) page.lines.resize(row + 1);
        PrintedLine& line = page.lines[row];
        const std::size_t at = static_cast<std::size_t>(col);
        if (line.text.size() <= at) line.text.resize(at + 1, ' ');
        if (line.text[at] != ' ') line.under.push_back({col, static_cast<unsigned char>(line.text[at])});
        line.text[at] = static_cast<char>(c);
        ++col;
      }
    }
  }
  if (pages.size() > 1 && pages.back().lines.empty()) pages.pop_back();
  return pages;
}

// Set as SetPrintout sets the pages, one line at a time: a line feed never goes back,
// so each line is complete when the next begins and the text needs no page held whole.
std::string PrintoutText(std::string_view bytes) {
  std::string out, line;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t col = 0;
  // Only a line that holds a printed character is a line of the page before a form
  // feed or at the end; a line feed ends a line whatever it holds.
  const auto printed = [&] { return line.find_last_not_of(' ') != std::string::npos; };
  const auto endLine = [&] {
    const std::size_t end = line.find_last_not_of(' ');
    if (end != std::string::npos) cp437::AppendTextUtf8(out, std::string_view(line).substr(0, end + 1));
    out += '\n';
    line.clear();
  };
  const auto moves = [](unsigned char c) { return c == '\n' || c == '\r' || c == '\b' || c == '\t' || c == '\f' || c == 0; };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (col == line.size() && !moves(c)) {
      // Text after the end of the line so far goes on as it stands, blanks included.
      std::size_t j = i + 1;
      while (j < bytes.size() && !moves(static_cast<unsigned char>(bytes[j]))) ++j;
      line.append(bytes.substr(i, j - i));
      col = line.size();
      i = j;
      continue;
    }
    ++i;
    switch (c) {
      case '\n': endLine(); break;
      case '\r': col = 0; break;
      case '\b': col = col > 0 ? col - 1 : 0; break;
      case '\t': col = (col / 8 + 1) * 8; break;
      case '\f':
        if (printed()) endLine();
        line.clear();
        out += "\f\n";
        break;
      case ' ':
      case 0: ++col; break;
      default:
        if (line.size() <= col) line.resize(col + 1, ' ');
        line[col++] = static_cast<char>(c);
    }
  }
  if (printed()) endLine();
  return out;
}

PaperSize DocumentPaper(const char* papersizeFile) {
  std::string name;
  if (const char* env = std::getenv("PAPERSIZE"); env != nullptr && *env != '\0') {
    name = env;
  } else {
    std::ifstream file(papersizeFile);
    for (std::string line; name.empty() && std::getline(file, line);) {
      const std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == '#') continue;
      name = line.substr(start, line.find_first_of(" \t\r", start) - start);
    }
  }
  const std::string lower = Lower(name.substr(0, name.find_last_not_of(" \t\r\n") + 1));
  if (lower == "a4") return {595.2756, 841.8898};
  return {};
}

std::string RenderPrintout(std::string_view bytes, const PrintJob& job, PaperSize paper, std::string* why) {
  const CairoLibrary& library = Cairo();
  if (library.Functions() == nullptr) {
    if (why != nullptr) *why = library.Missing("PDF printing");
    return {};
  }
  const CairoFunctions& cairo = *library.Functions();
  const std::vector<PrintedPage> pages =
      bytes.empty() ? std::vector<PrintedPage>{} : SetPrintout(bytes);
  std::string out;
  cairo_surface_t* surface = cairo.pdf_surface_create_for_stream(AppendToString, &out, paper.width, paper.height);
  cairo_t* cr = cairo.create(surface);
  cairo_font_face_t* regular =
      cairo.toy_font_face_create("DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_face_t* bold =
      cairo.toy_font_face_create("DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);

  // The font size that fits the widest line and the longest page in the margins.
  constexpr double kMargin = 36;
  std::size_t cols = 80, lines = static_cast<std::size_t>(std::max(job.linesPerPage, 1));
  for (const PrintedPage& page : pages) {
    lines = std::max(lines, page.lines.size());
    for (const PrintedLine& line : page.lines) cols = std::max(cols, line.text.size());
  }
  cairo.set_font_face(cr, regular);
  cairo.set_font_size(cr, 1);
  cairo_font_extents_t unit;
  cairo.font_extents(cr, &unit);
  const double advance1 = unit.max_x_advance > 0 ? unit.max_x_advance : 0.6;
  const double height1 = unit.height > 0 ? unit.height : 1.2;
  const double size = std::min((paper.width - 2 * kMargin) / (static_cast<double>(cols) * advance1),
                               (paper.height - 2 * kMargin) / (static_cast<double>(lines) * height1));
  const double advance = size * advance1, pitch = size * height1, ascent = size * unit.ascent;

  // Each face at the size, with the glyph of every code page 437 byte looked up once;
  // a page is then set in one call per weight, every glyph at its column.
  struct Face {
    cairo_scaled_font_t* font = nullptr;
    std::array<unsigned long, 256> glyph{};
    std::vector<cairo_glyph_t> page;
  };
  Face faces[2];
  for (int f = 0; f < 2; ++f) {
    cairo.set_font_face(cr, f == 0 ? regular : bold);
    cairo.set_font_size(cr, size);
    faces[f].font = cairo.scaled_font_reference(cairo.get_scaled_font(cr));
    for (int b = 1; b < 256; ++b) {
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      if (cairo.scaled_font_text_to_glyphs(faces[f].font, 0, 0, cp437::ToUtf8(static_cast<unsigned char>(b)).c_str(),
                                           -1, &glyphs, &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
          count > 0)
        faces[f].glyph[static_cast<std::size_t>(b)] = glyphs[0].index;
      cairo.glyph_free(glyphs);
    }
  }
  auto strike = [&](Face& face, std::size_t col, double y, unsigned char ch) {
    face.page.push_back({face.glyph[ch], kMargin + static_cast<double>(col) * advance, y});
  };
  for (const PrintedPage& page : pages) {
    cairo.set_source_rgb(cr, 0, 0, 0);
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const PrintedLine& line = page.lines[i];
      const double y = kMargin + ascent + static_cast<double>(i) * pitch;
      for (std::size_t c = 0; c < line.text.size(); ++c) {
        const auto ch = static_cast<unsigned char>(line.text[c]);
        if (ch == ' ') continue;
        const bool heavy = !line.under.empty() && line.Bold(static_cast<int>(c));
        strike(faces[heavy ? 1 : 0], c, y, ch);
      }
      // Other characters struck in the same place show beneath the last one.
      for (const PrintedLine::Strike& s : line.under)
        if (static_cast<unsigned char>(line.text[static_cast<std::size_t>(s.col)]) != s.ch)
          strike(faces[0], static_cast<std::size_t>(s.col), y, s.ch);
    }
    for (Face& face : faces) {
      if (face.page.empty()) continue;
      cairo.set_scaled_font(cr, face.font);
      cairo.show_glyphs(cr, face.page.data(), static_cast<int>(face.page.size()));
      face.page.clear();
    }
    cairo.show_page(cr);
  }
  for (const DrawPage& draw : job.drawn) {
    cairo.save(cr);
    draw(cairo, cr, paper.width, paper.height);
    cairo.restore(cr);
    cairo.show_page(cr);
  }
  for (Face& face : faces) cairo.scaled_font_destroy(face.font);
  cairo.font_face_destroy(regular);
  cairo.font_face_destroy(bold);
  const bool ok = cairo.status(cr) == CAIRO_STATUS_SUCCESS;
  cairo.destroy(cr);
  cairo.surface_finish(surface);
  const bool finished = ok && cairo.surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo.surface_destroy(surface);
  return finished ? out : std::string();
}

}  // namespace kalmira::console
