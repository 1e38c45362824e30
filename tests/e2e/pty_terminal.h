// Runs a program in a pseudo-terminal with a terminal emulator (libvterm) in front of
// it: type bytes as a terminal sends them, read back the screen as a user sees it, and
// check the terminal the program leaves behind.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kalmira::e2e {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct ScreenCell {
  std::string glyph;  // UTF-8, " " for an empty cell
  Rgb fg, bg;
  bool bold = false, underline = false, blink = false, reverse = false;
  bool defaultColours = false;  // neither colour was set by the program
  int fgIndex = -1, bgIndex = -1;  // palette entries when the colours are indexed
};

// The PC palette colour k (0-15) as it should look.
Rgb PcColour(int k);
// Colours within a small distance of each other (terminals approximate the palette).
bool Near(const Rgb& a, const Rgb& b);

class PtyTerminal {
 public:
  PtyTerminal(int rows = 25, int cols = 80);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts program with args in dir; env entries ("NAME=value") are added or replace.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
             const std::vector<std::string>& env = {"TERM=xterm-256color"});
  void Send(std::string_view bytes);
  void Pump(int milliseconds);  // takes in the program's output for a while
  // Waits until condition holds once the output has paused for a moment.
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
  bool WaitForText(std::string_view utf8, int timeoutMs = 10000);
  bool WaitForGone(std::string_view utf8, int timeoutMs = 10000);
  // Resizes the terminal; shownMeanwhile is fed to the emulator before the program
  // hears of the new size, as a terminal that keeps or moves old content shows it.
  void Resize(int rows, int cols, std::string_view shownMeanwhile = {});
  // Feeds bytes to the emulator as if someone else had written to the terminal.
  void Scribble(std::string_view bytes);

  std::string Row(int row) const;  // 1-based, UTF-8
  std::string Text(int row, int col, int length) const;
  std::string Screen() const;      // all rows joined by '\n'
  ScreenCell Cell(int row, int col) const;
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // What the program set in the terminal.
  bool AltScreen() const { return altScreen_; }
  int MouseMode() const { return mouseMode_; }
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // 1 block, 2 underline, 3 bar
  termios Modes() const;             // the terminal's line settings now
  const termios& ModesAtStart() const { return startModes_; }

  pid_t Pid() const { return pid_; }
  bool WaitExit(int timeoutMs = 10000);  // true once the program has ended
  bool Exited() const { return exited_; }
  int ExitStatus() const { return exitStatus_; }  // -1 unless it exited normally
  int ExitSignal() const { return exitSignal_; }  // 0 unless a signal ended it

 private:
 public:
  static int OnTermPropThunk(int prop, void* value, void* user);  // libvterm callback

 private:
  bool ReadOutput(int timeoutMs);

  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitStatus_ = -1, exitSignal_ = 0;
  bool altScreen_ = false, cursorVisible_ = true;
  int mouseMode_ = 0;
  int cursorShape_ = 1;
  termios startModes_{};
};

// Bytes a terminal sends.
namespace keys {
inline constexpr std::string_view kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
inline constexpr std::string_view kUpApp = "\x1bOA", kDownApp = "\x1bOB";
inline constexpr std::string_view kHome = "\x1b[H", kEnd = "\x1b[F", kPgUp = "\x1b[5~", kPgDn = "\x1b[6~";
inline constexpr std::string_view kF1 = "\x1bOP", kF2 = "\x1bOQ", kF3 = "\x1bOR", kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~", kF6 = "\x1b[17~", kF7 = "\x1b[18~", kF8 = "\x1b[19~",
                                 kF10 = "\x1b[21~";
inline constexpr std::string_view kEsc = "\x1b", kEnter = "\r", kTab = "\t", kShiftTab = "\x1b[Z";
}  // namespace keys

// SGR mouse reports (button 0 left, 1 middle, 2 right) at a 1-based terminal cell.
std::string MousePress(int row, int col, int button = 0);
std::string MouseRelease(int row, int col, int button = 0);
std::string MouseDrag(int row, int col, int button = 0);
std::string MouseClick(int row, int col, int button = 0);

// A fresh empty directory under the system's temporary directory.
std::string MakeTempDir();
void RemoveTree(const std::string& dir);

}  // namespace kalmira::e2e
