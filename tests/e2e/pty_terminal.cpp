/*
 * Runs a program on a pseudo-terminal and plays the terminal for it: what the program writes is
 * read from the master side into a libvterm screen, which callers search as text or inspect cell
 * by cell. Start opens the pty and forks the program, so it comes before sending, waiting or
 * reading modes. There is no reader thread: the program's output is taken in only during calls
 * such as Pump, WaitUntil and WaitExit. Keys and the emulator's own replies go back through the
 * same master descriptor.
 */
#include "e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "console/cp437.h"

namespace kalmira::e2e {

namespace {

constexpr Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// Takes a pointer to the descriptor, not its value, because the constructor registers it with
// libvterm before Start has opened the pty. Short writes are continued; an error drops the rest.
void WriteBack(const char* s, size_t len, void* user) {
  const int fd = *static_cast<int*>(user);
  while (len > 0) {
    const ssize_t n = write(fd, s, len);
    if (n <= 0) return;
    s += n;
    len -= static_cast<size_t>(n);
  }
}

int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  return PtyTerminal::OnTermPropThunk(static_cast<int>(prop), value, user);
}

}  // namespace

// Only the low four bits count, so 17 gives colour 1.
Rgb PcColour(int k) { return kPalette[k & 15]; }

// Palette channels are 85 apart (0, 85, 170, 255), so with a tolerance of 40 no colour is near two
// different entries.
bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
}

PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks{};
  // libvterm keeps the pointer to this table, hence static. The instances share it and are told
  // apart by the user pointer, so a terminal must stay at its address once built.
  callbacks.settermprop = SetTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, WriteBack, &master_);
}

PtyTerminal::~PtyTerminal() {
  // A program already reaped by WaitExit is skipped, since its pid may belong to another process
  // by now. Otherwise the kill is followed by a wait, which leaves no zombie.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vt_);
}

int PtyTerminal::OnTermPropThunk(int prop, void* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  switch (static_cast<VTermProp>(prop)) {
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = v->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = v->boolean != 0; break;
    case VTERM_PROP_MOUSE: self->mouseMode_ = v->number; break;
    case VTERM_PROP_CURSORSHAPE: self->cursorShape_ = v->number; break;
    default: break;
  }
  return 1;
}

// True means only that the fork worked. A failed chdir or exec shows up later as exit status 126
// or 127 from WaitExit.
bool PtyTerminal::Start(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                        const std::vector<std::string>& env) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  // The child's copies on 0, 1 and 2 made by dup2 do not inherit this flag, so the program keeps
  // those and loses the two originals at exec.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so the program cannot have changed the modes yet.
  tcgetattr(slave_, &startModes_);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can acquire one, so this precedes
    // TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // A clean terminal environment: sizes come from the pty, colours are on.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("NO_COLOR");
    // Applied after the removals, so a caller can set one of those variables again. putenv keeps
    // the pointer, and the strings live until exec.
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return true;
}

void PtyTerminal::Send(std::string_view bytes) { WriteBack(bytes.data(), bytes.size(), &master_); }

// Does one read at most. False covers a timeout as well as an error, which lets callers loop on a
// zero timeout to empty the pty.
bool PtyTerminal::ReadOutput(int timeoutMs) {
  pollfd fd = {master_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN)) return false;
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  return true;
}

void PtyTerminal::Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    ReadOutput(static_cast<int>(left));
  }
  while (ReadOutput(0)) {
  }
}

// The condition is tested at least once, even with a timeout of 0. It must hold again after 30 ms
// of silence, so text that flashes up in the middle of a redraw does not count.
bool PtyTerminal::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (ReadOutput(0)) {
    }
    if (condition()) {
      // Let the rest of the update arrive: the screen may come in several writes.
      while (ReadOutput(30)) {
      }
      if (condition()) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    ReadOutput(static_cast<int>(std::min<long long>(left, 20)));
  }
}

bool PtyTerminal::WaitForText(std::string_view utf8, int timeoutMs) {
  return WaitUntil([&] { return Screen().find(utf8) != std::string::npos; }, timeoutMs);
}

bool PtyTerminal::WaitForGone(std::string_view utf8, int timeoutMs) {
  return WaitUntil([&] { return Screen().find(utf8) == std::string::npos; }, timeoutMs);
}

void PtyTerminal::Resize(int rows, int cols, std::string_view shownMeanwhile) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the program is told, so the redraw that follows is parsed at
  // the new size.
  vterm_set_size(vt_, rows, cols);
  Scribble(shownMeanwhile);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program (SIGWINCH)
}

void PtyTerminal::Scribble(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

ScreenCell PtyTerminal::Cell(int row, int col) const {
  ScreenCell out;
  VTermScreenCell cell{};
  // Callers count rows and columns from 1, libvterm from 0: cell (1, 1) is position {0, 0}.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) cp437::AppendUtf8(out.glyph, cell.chars[i]);
  if (out.glyph.empty()) out.glyph = " ";
  VTermColor fg = cell.fg, bg = cell.bg;
  // Default and indexed colours must be noted before the conversion below, which overwrites both
  // with plain RGB.
  out.defaultColours = VTERM_COLOR_IS_DEFAULT_FG(&fg) && VTERM_COLOR_IS_DEFAULT_BG(&bg);
  if (VTERM_COLOR_IS_INDEXED(&fg)) out.fgIndex = fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&bg)) out.bgIndex = bg.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  out.fg = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  out.bg = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  out.bold = cell.attrs.bold;
  out.underline = cell.attrs.underline != 0;
  out.blink = cell.attrs.blink;
  out.reverse = cell.attrs.reverse;
  return out;
}

std::string PtyTerminal::Text(int row, int col, int length) const {
  std::string out;
  // Stops at the right edge. Glyphs are UTF-8, so the result can have more bytes than columns.
  for (int c = col; c < col + length && c <= cols_; ++c) out += Cell(row, c).glyph;
  return out;
}

std::string PtyTerminal::Row(int row) const { return Text(row, 1, cols_); }

std::string PtyTerminal::Screen() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    // Text that wraps onto the next row has a newline in it here, so WaitForText does not find it
    // as one string.
    if (r > 1) out += '\n';
    out += Row(r);
  }
  return out;
}

termios PtyTerminal::Modes() const {
  termios modes{};
  // Asked of the slave side, which the parent holds open, so the modes can still be read after the
  // program has exited.
  tcgetattr(slave_, &modes);
  return modes;
}

bool PtyTerminal::WaitExit(int timeoutMs) {
  if (exited_) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Output is drained while waiting, as a program blocked on a full pty would never reach its
    // exit.
    while (ReadOutput(0)) {
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) exitSignal_ = WTERMSIG(status);
      // Collects the last output, such as the sequences that restore the screen.
      Pump(50);
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    ReadOutput(20);
  }
}

std::string MousePress(int row, int col, int button) {
  // SGR mouse report with the column first: row 5, column 10, button 0 gives ESC[<0;10;5M. A
  // release ends in a small m.
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

std::string MouseRelease(int row, int col, int button) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "m";
}

std::string MouseDrag(int row, int col, int button) {
  // Adding 32 marks motion with the button held, so button 0 is sent as 32.
  return "\x1b[<" + std::to_string(button + 32) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

std::string MouseClick(int row, int col, int button) { return MousePress(row, col, button) + MouseRelease(row, col, button); }

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kalmira-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place. Failure gives an empty string, which RemoveTree ignores.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void RemoveTree(const std::string& dir) {
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

}  // namespace kalmira::e2e
