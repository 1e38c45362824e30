// The platform layer: the only code that knows where the program runs. The terminal
// backend and the scripted test platform both implement this interface; everything
// above it (screen routines, input codes, forms, screens) is the same on both.
#pragma once

#include <cstdint>
#include <span>

#include "console/video.h"

namespace kalmira::console {

struct InputEvent {
  enum class Type { Key, ButtonDown, ButtonUp, MouseMove };
  Type type = Type::Key;
  int code = 0;  // Key: input code as WaitKeyOrClick returns it (13, 27, -59 ...);
                 // ButtonDown/ButtonUp: 1 left, 2 right, 3 middle
  int row = 0;   // mouse events: 1-based cell on the 80x25 screen
  int col = 0;
};

// A descriptor watched while waiting for input: events as poll(2) takes them, revents
// as it gives them back.
struct WatchedFd {
  int fd = -1;  // negative: not watched
  short events = 0;
  short revents = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Brings the video memory (and cursor) to the screen, sending only what changed.
  virtual void Present(const VideoMemory& video) = 0;
  // Returns the next input event, waiting at most until deadline (NowMicros clock).
  // A deadline at or before now makes it a poll. False when nothing arrived.
  virtual bool NextEvent(InputEvent& event, std::int64_t deadlineMicros) = 0;
  // NextEvent that also ends, returning false, as soon as one of the watched
  // descriptors is ready (its revents set), so that a wait on a device still answers
  // the keyboard. The base form hands over an event that is already there, else waits
  // on the descriptors alone.
  virtual bool NextEventOrReady(InputEvent& event, std::int64_t deadlineMicros, std::span<WatchedFd> watched);
  // Sleeps until deadline without handing over input (PauseTicks, FlashButton, the tone).
  virtual void SleepUntil(std::int64_t deadlineMicros) = 0;
  // Drops every key that has arrived and that no NextEvent has handed over yet: the
  // type-ahead that WaitKeyOrClick discards (console/input.h). Mouse events stay. A
  // platform whose input only arrives when it is asked for has none.
  virtual void DiscardTypeAhead() {}
  virtual std::int64_t NowMicros() = 0;              // monotonic
  virtual std::int64_t MicrosSinceMidnight() = 0;    // local wall clock, for TickCount
  virtual void Today(int& year, int& month, int& day) = 0;
  virtual bool HasMouse() = 0;
  virtual bool HasColour() = 0;
  virtual void Bell() = 0;
  virtual std::int64_t FreeMemoryBytes() = 0;
};

// The platform in use. Until one is set, a scripted platform with an empty script.
Platform& CurrentPlatform();
void SetPlatform(Platform* platform);  // nullptr returns to the default

}  // namespace kalmira::console
