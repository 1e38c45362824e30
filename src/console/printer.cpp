#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>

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

// While it lives, a write beyond the file size limit fails like a full disk instead of
// ending the program with SIGXFSZ.
struct FileSizeSignalIgnored {
  struct sigaction previous {};
  bool trapped = false;
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    trapped = ::sigaction(SIGXFSZ, &ignore, &previous) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (trapped) ::sigaction(SIGXFSZ, &previous, nullptr);
  }
};

// Writes as much as the descriptor takes within waitMs; returns the count written.
std::size_t WriteSome(int fd, std::string_view bytes, int waitMs) {
  const FileSizeSignalIgnored trap;
  std::size_t done = 0;
  const std::int64_t deadline = NowMs() + waitMs;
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
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
      continue;
    }
    break;  // a write error or a full disk
  }
  return done;
}

// A spool file, a device or a file named by path. A regular file is written in large
// blocks (bytes are held until a block is full or the printout ends); a device takes
// each text as it comes.
class FileDevice : public PrinterDevice {
 public:
  FileDevice(std::string path, bool create) : path_(std::move(path)), create_(create) {}
  ~FileDevice() override { Close(); }

  std::size_t Accept(std::string_view bytes, bool quick) override {
    if (!Open()) return 0;
    if (!regular_) return WriteSome(fd_, bytes, quick ? kQuickWaitMs : kDeviceWaitMs);
    std::size_t taken = 0;
    while (taken < bytes.size()) {
      if (held_.size() >= kBlock && !Flush()) break;
      const std::size_t take = std::min(bytes.size() - taken, kBlock - held_.size());
      held_.append(bytes.substr(taken, take));
      taken += take;
    }
    return taken;
  }

  bool EndJob() override {
    if (fd_ < 0) return held_.empty();
    if (!Flush()) return false;
    Close();
    return true;
  }

  // What was accepted has been sent: held bytes still go to the file if it takes them.
  void AbandonJob() override {
    if (fd_ >= 0) Flush();
    held_.clear();
    Close();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  bool Open() {
    if (fd_ >= 0) return true;
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (create_) flags |= O_CREAT;
    do {
      fd_ = ::open(path_.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return false;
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
  bool create_;
  int fd_ = -1;
  bool regular_ = false;
  std::string held_;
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

// Runs the program with input on its standard input and its output thrown away. True
// when it read all of the input and ended with status 0 within the time limit; a
// program that stops making progress is killed after timeoutMs.
bool RunWithInput(const std::string& program, const std::vector<std::string>& argv, std::string_view input,
                  int timeoutMs) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // A reader that goes away must not end this program with SIGPIPE: block it while we
  // write and take back any that arrived.
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  ::sigprocmask(SIG_BLOCK, &pipeOnly, &previous);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // away from the terminal's signals and keys
    ::dup2(fds[0], 0);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  if (devnull >= 0) ::close(devnull);
  if (pid < 0) {
    ::close(fds[1]);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return false;
  }
  ::setpgid(pid, pid);

  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  std::size_t done = 0;
  bool stalled = false;
  while (done < input.size()) {
    const std::size_t n = WriteSome(fds[1], input.substr(done), timeoutMs);
    if (n == 0) {
      stalled = true;
      break;
    }
    done += n;
  }
  ::close(fds[1]);

  int status = 0;
  bool ended = false;
  const std::int64_t deadline = NowMs() + (stalled ? 0 : timeoutMs);
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ended = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    if (NowMs() >= deadline) break;
    SleepMs(10);
  }
  if (!ended) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  timespec none{0, 0};
  while (::sigtimedwait(&pipeOnly, nullptr, &none) > 0) {
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ended && done == input.size() && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A print command: the printout is collected and handed to the command when it ends.
// A command that cannot be found refuses every character.
class CommandDevice : public PrinterDevice {
 public:
  CommandDevice(std::vector<std::string> argv, int timeoutMs) : argv_(std::move(argv)), timeoutMs_(timeoutMs) {}

  std::size_t Accept(std::string_view bytes, bool) override {
    if (job_.empty() && ProgramPath(Name()).empty()) return 0;
    job_.append(bytes);
    return bytes.size();
  }

  bool EndJob() override {
    if (job_.empty()) return true;
    const std::string program = ProgramPath(Name());
    if (program.empty() || !RunWithInput(program, argv_, job_, timeoutMs_)) return false;
    job_.clear();
    return true;
  }

  void AbandonJob() override { job_.clear(); }

 private:
  std::string Name() const { return argv_.empty() ? std::string() : argv_[0]; }

  std::vector<std::string> argv_;
  int timeoutMs_;
  std::string job_;
};

// Refuses everything: a port that names nothing usable.
class NoDevice : public PrinterDevice {
 public:
  std::size_t Accept(std::string_view, bool) override { return 0; }
  bool EndJob() override { return true; }
  void AbandonJob() override {}
};

struct PortState {
  PrinterDevice* chosen = nullptr;
  std::unique_ptr<PrinterDevice> own;
  bool quick = false;
};

std::array<PortState, kPrinterPorts>& Ports() {
  static std::array<PortState, kPrinterPorts> ports;
  return ports;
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

}  // namespace

PortSetting ParsePortSetting(int port, std::string_view value) {
  PortSetting s;
  std::vector<std::string> words = SplitWords(value);
  if (words.empty()) {
    s.kind = PortSetting::Kind::Spool;
    s.path = "LPT" + std::to_string(port) + ".PRN";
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
  }
  return std::make_unique<NoDevice>();
}

void SetPrinterDevice(int port, PrinterDevice* device) {
  if (port < 1 || port > kPrinterPorts) return;
  Ports()[static_cast<std::size_t>(port - 1)].chosen = device;
}

PrinterDevice* PortDevice(int port) {
  if (port < 1 || port > kPrinterPorts) return nullptr;
  PortState& p = Ports()[static_cast<std::size_t>(port - 1)];
  if (p.chosen != nullptr) return p.chosen;
  if (!p.own) p.own = MakePrinterDevice(PortSettingFromEnvironment(port));
  return p.own.get();
}

void PrintToPort(int port, std::string_view text, int& status) {
  status = -1;
  if (text.empty()) return;
  PrinterDevice* device = PortDevice(port);
  if (device == nullptr) {
    status = 0;
    return;
  }
  const bool quick = Ports()[static_cast<std::size_t>(port - 1)].quick;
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
  if (port < 1 || port > kPrinterPorts) return 0;
  bool& quick = Ports()[static_cast<std::size_t>(port - 1)].quick;
  const bool was = quick;
  quick = true;
  const int ready = PrinterReady(port);
  quick = was;
  return ready;
}

bool EndPrintJob(int port) {
  PrinterDevice* device = PortDevice(port);
  return device == nullptr || device->EndJob();
}

void AbandonPrintJob(int port) {
  if (PrinterDevice* device = PortDevice(port)) device->AbandonJob();
}

}  // namespace kalmira::console
