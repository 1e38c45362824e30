// The terminal platform on ncursesw. ncurses draws the cells and sends only what
// changed; keys and mouse reports are read from the terminal directly, so that the
// escape delay, Esc + digit and the SGR mouse reports are under our control.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <langinfo.h>
#include <limits>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "console/printer.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace kalmira::console {

namespace {

// What the signal handlers need to give the terminal back; set while a platform is up.
volatile sig_atomic_t gActive = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
int gInFd = -1, gOutFd = -1, gWakeFd = -1;
termios gSavedTermios{}, gRawTermios{};
char gLeave[512];
std::size_t gLeaveLength = 0;
char gEnter[512];
std::size_t gEnterLength = 0;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void Wake() {
  if (gWakeFd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gWakeFd, &byte, 1);
  }
}

// Async-signal-safe: fixed bytes and tcsetattr only.
void LeaveTerminalNow() {
  if (!gActive) return;
  WriteAll(gOutFd, gLeave, gLeaveLength);
  tcsetattr(gInFd, TCSADRAIN, &gSavedTermios);
}

void EnterTerminalNow() {
  if (!gActive) return;
  tcsetattr(gInFd, TCSADRAIN, &gRawTermios);
  WriteAll(gOutFd, gEnter, gEnterLength);
}

void OnFatalSignal(int sig) {
  LeaveTerminalNow();
  EndPrintCommandsNow();
  gActive = 0;
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnStopSignal(int) {
  const int savedErrno = errno;
  LeaveTerminalNow();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT (an orphaned process group does not stop)
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  EnterTerminalNow();
  gContinued = 1;
  Wake();
  errno = savedErrno;
}

void OnContinueSignal(int) {
  const int savedErrno = errno;
  EnterTerminalNow();
  gContinued = 1;
  Wake();
  errno = savedErrno;
}

void OnResizeSignal(int) {
  const int savedErrno = errno;
  gResized = 1;
  Wake();
  errno = savedErrno;
}

std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// A capability as bytes to send: without the "$<n>" padding delays, which only the
// terminfo output routine understands.
std::string CapabilityBytes(const char* name) {
  std::string value = Capability(name);
  for (std::size_t at = value.find("$<"); at != std::string::npos; at = value.find("$<", at)) {
    const std::size_t end = value.find('>', at);
    if (end == std::string::npos) break;
    value.erase(at, end - at + 1);
  }
  return value;
}

std::int64_t Micros(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// PC palette colour k (0-15) in the 256-colour palette, close to the PC's own values.
constexpr short kXterm256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
// PC colour order (blue 1, red 4, brown 6) to the ANSI order (red 1, blue 4, yellow 3).
constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::size_t kMaxQueuedDuringSleep = 1024;

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

}  // namespace

void WrapWords(std::string_view text, int width, std::vector<std::string>& lines) {
  if (width < 1) width = 1;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    if (word.empty()) break;
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(width)) {
      lines.push_back(line);
      line.clear();
    }
    // A word longer than the width is cut into pieces of the width.
    while (word.size() > static_cast<std::size_t>(width)) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.emplace_back(word.substr(0, static_cast<std::size_t>(width)));
      word.remove_prefix(static_cast<std::size_t>(width));
    }
    if (word.empty()) continue;
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
}

std::int64_t AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream fields(line.substr(13));
      long long kilobytes = -1;
      if (fields >> kilobytes && kilobytes >= 0) return kilobytes * 1024;
    }
  }
  return -1;
}

struct TerminalPlatform::State {
  enum class ColourMode { Mono, Eight, Sixteen, Palette256 };

  TerminalOptions options;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  WINDOW* window = nullptr;
  int wakeRead = -1, wakeWrite = -1;
  std::vector<pollfd> pollFds;  // the input, the wake pipe and the descriptors watched
  bool signalsInstalled = false;
  struct sigaction oldFatal[std::size(kFatalSignals)]{};
  struct sigaction oldStop{}, oldCont{}, oldWinch{};

  ColourMode mode = ColourMode::Mono;
  bool colour = false;
  bool mouse = false;
  std::string cursorShapeFormat;  // Ss: DECSCUSR, when the terminal has it
  std::string cursorShapeReset;   // Se
  std::string clearOnLeave;       // sgr0 + clear when there is no alternate screen

  int termRows = 0, termCols = 0, offRow = 0, offCol = 0;
  bool tooSmall = false;

  VideoMemory latest{};
  bool haveLatest = false;
  Cell shown[kRows * kCols] = {};
  bool shownValid = false;
  int shownCursorRow = -1, shownCursorCol = -1, shownCursorVisible = -1, shownShape = -1;

  std::string pending;  // input bytes not yet parsed
  std::int64_t escapeDeadline = 0;
  std::deque<InputEvent> events;  // parsed, not yet handed over

  void SetUp();
  void TearDown();
  void InstallSignals();
  void RemoveSignals();
  void InitColours();
  void Resize();
  void ShowTooSmall();
  void Draw(const VideoMemory& video, bool full);
  void Style(std::uint8_t attr, attr_t& attrs, short& pair, bool& invisible) const;
  void HandleSignalFlags();
  void TakeBytes(bool flush);
  bool ReadInput();
};

void TerminalPlatform::State::InstallSignals() {
  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnFatalSignal;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &oldFatal[i]);
  action.sa_handler = OnStopSignal;
  sigaction(SIGTSTP, &action, &oldStop);
  action.sa_handler = OnContinueSignal;
  sigaction(SIGCONT, &action, &oldCont);
  action.sa_handler = OnResizeSignal;
  sigaction(SIGWINCH, &action, &oldWinch);
  signalsInstalled = true;
}

void TerminalPlatform::State::RemoveSignals() {
  if (!signalsInstalled) return;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &oldFatal[i], nullptr);
  sigaction(SIGTSTP, &oldStop, nullptr);
  sigaction(SIGCONT, &oldCont, nullptr);
  sigaction(SIGWINCH, &oldWinch, nullptr);
  signalsInstalled = false;
}

void TerminalPlatform::State::InitColours() {
  const char* noColour = std::getenv("NO_COLOR");
  mode = ColourMode::Mono;
  if ((noColour != nullptr && *noColour != '\0') || !has_colors() || start_color() == ERR) {
    colour = false;
    return;
  }
  if (COLORS >= 256 && COLOR_PAIRS >= 129) {
    mode = ColourMode::Palette256;
  } else if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    mode = ColourMode::Sixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    mode = ColourMode::Eight;
  }
  colour = mode != ColourMode::Mono;
  if (mode == ColourMode::Eight) {
    // Pair 0 is fixed as grey on black; black on black takes its slot 7.
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        int pair = bg * 8 + fg;
        if (pair == 7) continue;
        if (pair == 0) pair = 7;
        init_pair(static_cast<short>(pair), kAnsi[fg], kAnsi[bg]);
      }
  } else if (colour) {
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        const short f = mode == ColourMode::Palette256 ? kXterm256[fg] : static_cast<short>(kAnsi[fg & 7] + (fg & 8));
        const short b = mode == ColourMode::Palette256 ? kXterm256[bg] : kAnsi[bg];
        init_pair(static_cast<short>(1 + bg * 16 + fg), f, b);
      }
  }
}

void TerminalPlatform::State::Style(std::uint8_t attr, attr_t& attrs, short& pair, bool& invisible) const {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  attrs = (attr & 128) ? A_BLINK : A_NORMAL;
  invisible = false;
  pair = 0;
  switch (mode) {
    case ColourMode::Palette256:
    case ColourMode::Sixteen:
      pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case ColourMode::Eight: {
      int p = bg * 8 + (fg & 7);
      pair = static_cast<short>(p == 7 ? 0 : p == 0 ? 7 : p);
      if (fg & 8) attrs |= A_BOLD;
      break;
    }
    case ColourMode::Mono:
      // The monochrome display: black on black shows nothing, a grey background is
      // reverse video, blue alone underlines, intensity is bold.
      if ((fg & 7) == 0 && bg == 0) {
        invisible = true;
      } else if (bg != 0 && (fg & 7) == 0) {
        attrs |= A_REVERSE;
      } else if ((fg & 7) == 1 && bg == 0) {
        attrs |= A_UNDERLINE;
      }
      if ((fg & 8) && !invisible) attrs |= A_BOLD;
      break;
  }
}

void TerminalPlatform::State::SetUp() {
  const int inFd = options.inFd, outFd = options.outFd;
  if (!isatty(inFd) || !isatty(outFd)) throw std::runtime_error("KALMIRA needs a terminal to run in.");
  if (tcgetattr(inFd, &gSavedTermios) != 0) throw std::runtime_error("cannot read the terminal settings");

  // Only the character type comes from the user's locale (for the terminal's
  // encoding): numbers are written and read with a decimal point whatever it says.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
  wakeRead = wake[0];
  wakeWrite = wake[1];

  const int outCopy = dup(outFd), inCopy = dup(inFd);
  out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (out == nullptr || in == nullptr) {
    if (out == nullptr && outCopy >= 0) close(outCopy);
    if (in == nullptr && inCopy >= 0) close(inCopy);
    throw std::runtime_error("cannot open the terminal");
  }
  // Our handlers go in first: ncurses then leaves the signals to us.
  gInFd = inFd;
  gOutFd = outFd;
  gWakeFd = wakeWrite;
  if (options.handleSignals) InstallSignals();

  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw std::runtime_error("the TERM environment variable is not set");
  screen = newterm(nullptr, out, in);
  if (screen == nullptr) throw std::runtime_error(std::string("unknown terminal type \"") + term + "\"");
  if (Capability("cup").empty())
    throw std::runtime_error(std::string("the terminal type \"") + term + "\" cannot place the cursor");
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  curs_set(0);
  InitColours();

  mouse = !Capability("kmous").empty();
  cursorShapeFormat = Capability("Ss");
  cursorShapeReset = Capability("Se");
  if (cursorShapeFormat.empty()) {
    // Many terminal descriptions leave out the cursor-shape capability although the
    // terminals all take the xterm sequence.
    static constexpr std::string_view kFamilies[] = {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "vte", "wezterm"};
    const std::string_view type = term;
    for (std::string_view family : kFamilies)
      if (type.substr(0, family.size()) == family) {
        cursorShapeFormat = "\x1b[%p1%d q";
        cursorShapeReset = "\x1b[0 q";
      }
  }

  // Without an alternate screen the program's last screen would stay behind: the way
  // out then clears the terminal in its default colours (grey on black).
  clearOnLeave =
      Capability("rmcup").empty() ? CapabilityBytes("sgr0") + CapabilityBytes("clear") : std::string();
  std::string leave;
  if (mouse) leave += kMouseOff;
  leave += cursorShapeReset + Capability("sgr0") + Capability("rmcup") + clearOnLeave + Capability("cnorm");
  std::string enter = Capability("smcup");
  if (mouse) enter += kMouseOn;
  gLeaveLength = std::min(leave.size(), sizeof gLeave);
  std::memcpy(gLeave, leave.data(), gLeaveLength);
  gEnterLength = std::min(enter.size(), sizeof gEnter);
  std::memcpy(gEnter, enter.data(), gEnterLength);

  refresh();  // enters the alternate screen and clears it
  if (mouse) WriteAll(outFd, kMouseOn, std::strlen(kMouseOn));
  tcgetattr(inFd, &gRawTermios);
  gActive = 1;
  Resize();
}

void TerminalPlatform::State::TearDown() {
  if (screen != nullptr) {
    gActive = 0;
    if (window != nullptr) delwin(window);
    window = nullptr;
    if (mouse) WriteAll(options.outFd, kMouseOff, std::strlen(kMouseOff));
    if (!cursorShapeReset.empty()) WriteAll(options.outFd, cursorShapeReset.data(), cursorShapeReset.size());
    endwin();
    if (!clearOnLeave.empty()) WriteAll(options.outFd, clearOnLeave.data(), clearOnLeave.size());
    delscreen(screen);
    screen = nullptr;
  }
  gActive = 0;
  if (gInFd >= 0) tcsetattr(gInFd, TCSADRAIN, &gSavedTermios);
  RemoveSignals();
  if (out != nullptr) std::fclose(out);
  if (in != nullptr) std::fclose(in);
  out = in = nullptr;
  gWakeFd = -1;
  if (wakeRead >= 0) close(wakeRead);
  if (wakeWrite >= 0) close(wakeWrite);
  wakeRead = wakeWrite = -1;
  gInFd = gOutFd = -1;
}

void TerminalPlatform::State::ShowTooSmall() {
  werase(stdscr);
  const std::string paragraphs[] = {
      "KALMIRA needs a terminal of 80 columns and 25 rows.",
      "This one has " + std::to_string(termCols) + " columns and " + std::to_string(termRows) + " rows.",
      "Please make the window larger.",
  };
  std::vector<std::string> lines;
  for (const std::string& text : paragraphs) WrapWords(text, std::max(termCols, 1), lines);
  const int count = static_cast<int>(lines.size());
  const int top = std::max(0, (termRows - count) / 2);
  for (int i = 0; i < count && top + i < termRows; ++i) {
    const int length = std::min<int>(static_cast<int>(lines[i].size()), termCols);
    mvwaddnstr(stdscr, top + i, std::max(0, (termCols - length) / 2), lines[i].c_str(), length);
  }
  leaveok(stdscr, TRUE);
  curs_set(0);
  shownCursorVisible = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalPlatform::State::Resize() {
  winsize size{};
  if (ioctl(options.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  // A terminal keeps or moves its old picture when it is resized, out of ncurses' sight:
  // after a change of size the next update clears the whole terminal first.
  if (LINES != termRows || COLS != termCols) clearok(curscr, TRUE);
  termRows = LINES;
  termCols = COLS;
  tooSmall = termRows < kRows || termCols < kCols;
  if (window != nullptr) delwin(window);
  window = nullptr;
  shownValid = false;
  shownCursorRow = shownCursorCol = shownCursorVisible = shownShape = -1;
  if (tooSmall) {
    ShowTooSmall();
    return;
  }
  offRow = (termRows - kRows) / 2;
  offCol = (termCols - kCols) / 2;
  werase(stdscr);
  wnoutrefresh(stdscr);
  window = newwin(kRows, kCols, offRow, offCol);
  Draw(haveLatest ? latest : VideoMemory{}, true);
}

void TerminalPlatform::State::Draw(const VideoMemory& video, bool full) {
  latest = video;
  haveLatest = true;
  if (tooSmall || window == nullptr) return;
  bool changed = false;
  for (int i = 0; i < kRows * kCols; ++i) {
    const Cell cell = video.cells[i];
    if (!full && shownValid && shown[i] == cell) continue;
    shown[i] = cell;
    changed = true;
    attr_t attrs;
    short pair;
    bool invisible;
    Style(CellAttr(cell), attrs, pair, invisible);
    wchar_t text[2] = {invisible ? L' ' : static_cast<wchar_t>(cp437::kGlyph[CellChar(cell)]), 0};
    cchar_t wide;
    setcchar(&wide, text, attrs, pair, nullptr);
    mvwadd_wchnstr(window, i / kCols, i % kCols, &wide, 1);
  }
  shownValid = true;
  const bool visible = video.cursorVisible;
  const int row = std::clamp(video.cursorRow, 1, kRows), col = std::clamp(video.cursorCol, 1, kCols);
  // A cursor of half the cell or more shows as a block, a lower one as an underline.
  const int height = video.cursorStop - video.cursorStart + 1;
  const int shape = height * 2 >= video.cursorStop + 1 ? 1 : 3;
  const bool shapeChanged = visible && shape != shownShape && !cursorShapeFormat.empty();
  if (!changed && !full && !shapeChanged && visible == (shownCursorVisible == 1) &&
      (!visible || (row == shownCursorRow && col == shownCursorCol)))
    return;
  if (visible) wmove(window, row - 1, col - 1);
  leaveok(window, visible ? FALSE : TRUE);
  if (visible != (shownCursorVisible == 1)) curs_set(visible ? 1 : 0);
  wnoutrefresh(window);
  doupdate();
  shownCursorVisible = visible ? 1 : 0;
  shownCursorRow = row;
  shownCursorCol = col;
  if (shapeChanged) {
    const char* sequence = tiparm(cursorShapeFormat.c_str(), shape);
    if (sequence != nullptr) WriteAll(options.outFd, sequence, std::strlen(sequence));
    shownShape = shape;
  }
}

void TerminalPlatform::State::HandleSignalFlags() {
  if (gContinued) {
    gContinued = 0;
    // The terminal was someone else's meanwhile: repaint everything.
    clearok(curscr, TRUE);
    curs_set(1);
    curs_set(0);
    Resize();
  }
  if (gResized) {
    gResized = 0;
    Resize();
  }
}

void TerminalPlatform::State::TakeBytes(bool flush) {
  std::vector<InputEvent> parsed;
  const std::size_t used = ParseTerminalInput(pending, flush, parsed);
  pending.erase(0, used);
  for (InputEvent event : parsed) {
    // Nothing of the program can be seen while the terminal is too small: input would be
    // blind and is dropped, all but a button's release, so that no button stays held.
    if (tooSmall && event.type != InputEvent::Type::ButtonUp) continue;
    if (event.type != InputEvent::Type::Key) {
      if (!mouse) continue;
      event.row -= offRow;
      event.col -= offCol;
      const bool inside = event.row >= 1 && event.row <= kRows && event.col >= 1 && event.col <= kCols;
      if (!inside && event.type == InputEvent::Type::ButtonDown) continue;
      event.row = std::clamp(event.row, 1, kRows);
      event.col = std::clamp(event.col, 1, kCols);
    }
    events.push_back(event);
  }
}

// Reads what the terminal sent and parses it; false when the terminal is gone.
bool TerminalPlatform::State::ReadInput() {
  char buffer[4096];
  const ssize_t n = read(options.inFd, buffer, sizeof buffer);
  if (n > 0) {
    pending.append(buffer, static_cast<std::size_t>(n));
    escapeDeadline = Micros(CLOCK_MONOTONIC) + kEscapeDelayMicros;
    TakeBytes(false);
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

TerminalPlatform::TerminalPlatform(TerminalOptions options) : state_(std::make_unique<State>()) {
  state_->options = options;
  try {
    state_->SetUp();
  } catch (...) {
    state_->TearDown();
    throw;
  }
}

TerminalPlatform::~TerminalPlatform() { state_->TearDown(); }

void TerminalPlatform::Present(const VideoMemory& video) {
  state_->HandleSignalFlags();
  state_->Draw(video, false);
}

bool TerminalPlatform::NextEvent(InputEvent& event, std::int64_t deadlineMicros) {
  return NextEventOrReady(event, deadlineMicros, {});
}

bool TerminalPlatform::NextEventOrReady(InputEvent& event, std::int64_t deadlineMicros,
                                        std::span<WatchedFd> watched) {
  State& s = *state_;
  for (WatchedFd& w : watched) w.revents = 0;
  std::vector<pollfd>& fds = s.pollFds;
  for (;;) {
    s.HandleSignalFlags();
    if (!s.events.empty()) {
      event = s.events.front();
      s.events.pop_front();
      return true;
    }
    std::int64_t now = NowMicros();
    if (!s.pending.empty() && now >= s.escapeDeadline) {
      s.TakeBytes(true);
      continue;
    }
    std::int64_t wake = deadlineMicros;
    if (!s.pending.empty()) wake = std::min(wake, s.escapeDeadline);
    int timeout = -1;
    if (wake != std::numeric_limits<std::int64_t>::max()) {
      const std::int64_t ms = wake <= now ? 0 : (wake - now + 999) / 1000;
      timeout = static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
    }
    fds.assign({{s.options.inFd, POLLIN, 0}, {s.wakeRead, POLLIN, 0}});
    for (const WatchedFd& w : watched) fds.push_back({w.fd, w.events, 0});
    const int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) throw TerminalLost();
    bool watchedReady = false;
    for (std::size_t i = 0; ready > 0 && i < watched.size(); ++i) {
      watched[i].revents = fds[i + 2].revents;
      watchedReady = watchedReady || watched[i].revents != 0;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(s.wakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      if (!s.ReadInput()) throw TerminalLost();
      continue;
    } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      throw TerminalLost();
    }
    if (!s.events.empty()) continue;
    if (watchedReady) return false;
    now = NowMicros();
    if (now >= deadlineMicros && (s.pending.empty() || now < s.escapeDeadline)) return false;
  }
}

// What is typed meanwhile is read as it comes, as the keyboard fills its buffer during a
// pause, and kept as type-ahead for the next read.
void TerminalPlatform::SleepUntil(std::int64_t deadlineMicros) {
  State& s = *state_;
  bool watchInput = true;  // a lost terminal is left for the next read to report
  for (;;) {
    s.HandleSignalFlags();
    const std::int64_t now = NowMicros();
    if (!s.pending.empty() && now >= s.escapeDeadline) s.TakeBytes(true);
    if (now >= deadlineMicros) return;
    std::int64_t wake = deadlineMicros;
    if (!s.pending.empty()) wake = std::min(wake, s.escapeDeadline);
    const std::int64_t ms = wake <= now ? 0 : (wake - now + 999) / 1000;
    // Past a generous buffer a flood (a long paste) waits in the terminal instead.
    const bool watch = watchInput && s.events.size() < kMaxQueuedDuringSleep;
    pollfd fds[2] = {{s.wakeRead, POLLIN, 0}, {watch ? s.options.inFd : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(std::min<std::int64_t>(ms, INT_MAX))) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (read(s.wakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (fds[1].revents & POLLIN) {
      if (!s.ReadInput()) watchInput = false;
    } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      watchInput = false;
    }
  }
}

// Keys the terminal has sent and nobody has read are type-ahead, whether they were read
// during a pause, parsed along with an earlier key, or still wait in the terminal. An
// escape sequence not yet complete stays for the next read.
void TerminalPlatform::DiscardTypeAhead() {
  State& s = *state_;
  for (int reads = 0; reads < 64; ++reads) {
    pollfd fd{s.options.inFd, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0 || !s.ReadInput()) break;
  }
  std::erase_if(s.events, [](const InputEvent& e) { return e.type == InputEvent::Type::Key; });
}

std::int64_t TerminalPlatform::NowMicros() { return Micros(CLOCK_MONOTONIC); }

std::int64_t TerminalPlatform::MicrosSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return (static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000000 +
         ts.tv_nsec / 1000;
}

void TerminalPlatform::Today(int& year, int& month, int& day) {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

bool TerminalPlatform::HasMouse() { return state_->mouse; }

bool TerminalPlatform::HasColour() { return state_->colour; }

void TerminalPlatform::Bell() { WriteAll(state_->options.outFd, "\a", 1); }

std::int64_t TerminalPlatform::FreeMemoryBytes() {
  const std::int64_t available = AvailableMemoryBytes();
  if (available >= 0) return available;
  const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::int64_t>(pages) * pageSize : 0;
}

}  // namespace kalmira::console
