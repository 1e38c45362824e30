// A platform driven by a script, for tests: input events are handed over one at a time
// when the program waits for input, the clock is virtual (a pause costs no real time),
// and the screen is read back as characters and attributes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace kalmira::console {

// Thrown when the program waits for input after the script has run out, so that a
// test whose script is too short fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("script exhausted while the program waits for input") {}
};

class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform();

  // Script steps, in the order the program meets them.
  ScriptedPlatform& Key(int code);                      // one input code (13, -59, 'a' ...)
  ScriptedPlatform& Keys(std::string_view text);        // each byte one key
  // Keys already waiting when the program next asks for input, as if typed in one burst
  // with the step before them: a read takes them in order, a discard of the type-ahead
  // (WaitKeyOrClick) drops them.
  ScriptedPlatform& TypedAhead(std::string_view text);
  ScriptedPlatform& TypedAhead(int code);
  ScriptedPlatform& Press(int row, int col, int button = 1);
  ScriptedPlatform& Release(int row, int col, int button = 1);
  ScriptedPlatform& Move(int row, int col);
  ScriptedPlatform& Click(int row, int col, int button = 1);  // press and release
  ScriptedPlatform& Wait(int ticks);                    // virtual time passes, no input
  ScriptedPlatform& Check(std::function<void()> check); // runs when the program waits here
  ScriptedPlatform& Event(const InputEvent& event);     // any event as the terminal gives it

  bool Exhausted() const { return script_.empty(); }

  // Screen as last presented (or the live video memory when nothing was presented).
  std::string RowText(int row) const;                   // 80 CP437 bytes
  std::string RowUtf8(int row) const;                   // the same as UTF-8 glyphs
  std::string Text(int row, int col, int length) const; // CP437 bytes
  int AttrOf(int row, int col) const;
  std::string ScreenDump() const;                       // 25 UTF-8 rows joined by '\n'

  // Machine set-up.
  void SetMouse(bool present) { mouse_ = present; }
  void SetColour(bool colour) { colour_ = colour; }
  void SetToday(int year, int month, int day) { year_ = year; month_ = month; day_ = day; }
  void SetFreeMemory(std::int64_t bytes) { freeMemory_ = bytes; }
  int Bells() const { return bells_; }
  int Presents() const { return presents_; }

  // Platform
  void Present(const VideoMemory& video) override;
  bool NextEvent(InputEvent& event, std::int64_t deadlineMicros) override;
  void SleepUntil(std::int64_t deadlineMicros) override;
  void DiscardTypeAhead() override;
  std::int64_t NowMicros() override { return now_; }
  std::int64_t MicrosSinceMidnight() override { return midnightOffset_ + now_; }
  void Today(int& year, int& month, int& day) override { year = year_; month = month_; day = day_; }
  bool HasMouse() override { return mouse_; }
  bool HasColour() override { return colour_; }
  void Bell() override { ++bells_; }
  std::int64_t FreeMemoryBytes() override { return freeMemory_; }

 private:
  struct Step {
    enum class Kind { Event, Wait, Check } kind;
    InputEvent event;
    std::int64_t micros = 0;
    std::int64_t until = -1;  // Wait: the virtual time it ends, fixed when first reached
    std::function<void()> check;
    bool typedAhead = false;  // Event: a key that has already arrived
  };
  std::deque<Step> script_;
  std::int64_t now_ = 0;
  std::int64_t midnightOffset_ = 10LL * 3600 * 1000000;  // 10:00 in the morning
  bool mouse_ = true;
  bool colour_ = true;
  int year_ = 2026, month_ = 12, day_ = 22;
  std::int64_t freeMemory_ = 64000000;
  int bells_ = 0;
  int presents_ = 0;
  VideoMemory shown_{};
  bool presented_ = false;
};

// Code-page-437 byte to its Unicode glyph as UTF-8 (0 and 32 are blanks).
std::string Cp437ToUtf8(unsigned char c);
// UTF-8 text to CP437 bytes; characters CP437 lacks become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace kalmira::console
