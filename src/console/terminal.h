// The terminal platform: the 80x25 video memory on an ncursesw terminal, keys and
// xterm mouse reports read from the terminal, the real clock and the terminal bell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace kalmira::console {

// How long a lone Esc waits for the rest of an escape sequence (or for a digit that
// turns it into a function key) before it counts as the Esc key.
inline constexpr std::int64_t kEscapeDelayMicros = 100000;

// Turns terminal input bytes into events: keys as input codes, mouse reports with the
// terminal's own 1-based cell. Parses the complete sequences at the start of bytes and
// returns how many bytes it used; an incomplete sequence at the end is left for more
// bytes, unless flush is set (the escape delay has passed), when a lone Esc is the Esc
// key. Sequences it does not know are swallowed whole.
std::size_t ParseTerminalInput(std::string_view bytes, bool flush, std::vector<InputEvent>& events);

// The terminal went away under the program (hang-up, end of input): no key can come.
struct TerminalLost : std::runtime_error {
  TerminalLost() : std::runtime_error("the terminal was closed") {}
};

struct TerminalOptions {
  int inFd = 0;
  int outFd = 1;
  bool handleSignals = true;  // restore on SIGTERM/SIGHUP/SIGINT and crashes, suspend on SIGTSTP
};

// Takes over the terminal on construction (alternate screen, raw keys, mouse reports)
// and gives it back as it was on destruction, on termination signals and on crashes.
// Throws std::runtime_error when the descriptors are not a usable terminal.
class TerminalPlatform : public Platform {
 public:
  explicit TerminalPlatform(TerminalOptions options = {});
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  void Present(const VideoMemory& video) override;
  bool NextEvent(InputEvent& event, std::int64_t deadlineMicros) override;
  bool NextEventOrReady(InputEvent& event, std::int64_t deadlineMicros, std::span<WatchedFd> watched) override;
  void SleepUntil(std::int64_t deadlineMicros) override;
  void DiscardTypeAhead() override;
  std::int64_t NowMicros() override;
  std::int64_t MicrosSinceMidnight() override;
  void Today(int& year, int& month, int& day) override;
  bool HasMouse() override;
  bool HasColour() override;
  void Bell() override;
  std::int64_t FreeMemoryBytes() override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Appends the words of text to lines, wrapped at width columns (a longer word is cut).
void WrapWords(std::string_view text, int width, std::vector<std::string>& lines);

// MemAvailable of /proc/meminfo in bytes, or -1 when it cannot be read.
std::int64_t AvailableMemoryBytes();

}  // namespace kalmira::console
