// The scripted platform: script steps are handed over one at a time when the program
// asks for input, on a virtual clock.
#include "console/scripted_platform.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "console/cp437.h"

namespace kalmira::console {

namespace {

// One clock tick is 1/18.2 s = 10^7 / 182 microseconds.
std::int64_t TicksToMicros(int ticks) { return (static_cast<std::int64_t>(ticks) * 10000000 + 181) / 182; }

}  // namespace

ScriptedPlatform::ScriptedPlatform() = default;

ScriptedPlatform& ScriptedPlatform::Event(const InputEvent& event) {
  Step step{Step::Kind::Event, event, 0, -1, {}};
  script_.push_back(std::move(step));
  return *this;
}

ScriptedPlatform& ScriptedPlatform::Key(int code) {
  InputEvent e;
  e.type = InputEvent::Type::Key;
  e.code = code;
  return Event(e);
}

// Codes go through unsigned char, so bytes from 128 up become positive codes and cannot be taken
// for negative ones such as -59.
ScriptedPlatform& ScriptedPlatform::Keys(std::string_view text) {
  for (char c : text) Key(static_cast<unsigned char>(c));
  return *this;
}

ScriptedPlatform& ScriptedPlatform::TypedAhead(int code) {
  Key(code);
  // Key has just appended its step, so back() is that very key; the flag is what lets
  // DiscardTypeAhead drop it.
  script_.back().typedAhead = true;
  return *this;
}

ScriptedPlatform& ScriptedPlatform::TypedAhead(std::string_view text) {
  for (char c : text) TypedAhead(static_cast<unsigned char>(c));
  return *this;
}

ScriptedPlatform& ScriptedPlatform::Press(int row, int col, int button) {
  return Event(InputEvent{InputEvent::Type::ButtonDown, button, row, col});
}

ScriptedPlatform& ScriptedPlatform::Release(int row, int col, int button) {
  return Event(InputEvent{InputEvent::Type::ButtonUp, button, row, col});
}

ScriptedPlatform& ScriptedPlatform::Move(int row, int col) {
  return Event(InputEvent{InputEvent::Type::MouseMove, 0, row, col});
}

ScriptedPlatform& ScriptedPlatform::Click(int row, int col, int button) {
  return Press(row, col, button).Release(row, col, button);
}

ScriptedPlatform& ScriptedPlatform::Wait(int ticks) {
  // Negative ticks count as 0. The conversion rounds up, so 1 tick is 54946 microseconds.
  Step step{Step::Kind::Wait, {}, TicksToMicros(std::max(ticks, 0)), -1, {}};
  script_.push_back(std::move(step));
  return *this;
}

ScriptedPlatform& ScriptedPlatform::Check(std::function<void()> check) {
  Step step{Step::Kind::Check, {}, 0, -1, std::move(check)};
  script_.push_back(std::move(step));
  return *this;
}

void ScriptedPlatform::Present(const VideoMemory& video) {
  shown_ = video;
  presented_ = true;
  ++presents_;
}

// Check steps run and waits that end by the deadline elapse until an event turns up, which is
// handed over whatever the deadline, without moving the clock. False means the deadline came
// first, or that a poll met an empty script.
bool ScriptedPlatform::NextEvent(InputEvent& event, std::int64_t deadlineMicros) {
  for (;;) {
    if (script_.empty()) {
      // A poll that finds nothing is fine; waiting for input that will never come is not.
      if (deadlineMicros > now_) throw ScriptExhausted();
      return false;
    }
    Step& step = script_.front();
    switch (step.kind) {
      case Step::Kind::Check: {
        // The check is moved out and its step removed before it runs: step dangles after
        // pop_front, and a check that calls Exhausted or adds steps sees the script without
        // itself.
        std::function<void()> check = std::move(step.check);
        script_.pop_front();
        if (check) check();
        continue;
      }
      case Step::Kind::Event:
        event = step.event;
        script_.pop_front();
        return true;
      case Step::Kind::Wait:
        // The end is fixed once, so a wait can span several calls. With the clock at 0, a wait of
        // 1 tick ends at 54946; a call with deadline 20000 returns false at 20000 and keeps the
        // step, and a later call with deadline 100000 moves the clock to 54946 and goes on to the
        // next step.
        if (step.until < 0) step.until = now_ + step.micros;
        if (step.until <= deadlineMicros) {
          // SleepUntil may already have passed the wait's end, and the clock must not run
          // backwards.
          now_ = std::max(now_, step.until);
          script_.pop_front();
          continue;
        }
        now_ = std::max(now_, deadlineMicros);
        return false;
    }
  }
}

// Only the clock moves: no step is consumed and no check runs until the next NextEvent.
void ScriptedPlatform::SleepUntil(std::int64_t deadlineMicros) { now_ = std::max(now_, deadlineMicros); }

void ScriptedPlatform::DiscardTypeAhead() {
  // Stops at the first step not marked typed ahead, so keys scripted behind a wait, a check or a
  // plain Key survive.
  while (!script_.empty() && script_.front().kind == Step::Kind::Event && script_.front().typedAhead)
    script_.pop_front();
}

std::string ScriptedPlatform::RowText(int row) const { return Text(row, 1, kCols); }

std::string ScriptedPlatform::RowUtf8(int row) const {
  std::string out;
  for (unsigned char c : RowText(row)) out += Cp437ToUtf8(c);
  return out;
}

std::string ScriptedPlatform::Text(int row, int col, int length) const {
  const VideoMemory& video = presented_ ? shown_ : Video();
  std::string out;
  if (row < 1 || row > kRows) return out;
  // Columns off the screen are cut but still count towards length: column 79 with length 5 gives
  // two characters, column 0 with length 3 gives columns 1 and 2.
  for (int c = std::max(col, 1); c < col + length && c <= kCols; ++c)
    out += static_cast<char>(CellChar(video.cells[(row - 1) * kCols + (c - 1)]));
  return out;
}

int ScriptedPlatform::AttrOf(int row, int col) const {
  const VideoMemory& video = presented_ ? shown_ : Video();
  if (row < 1 || row > kRows || col < 1 || col > kCols) return -1;
  return CellAttr(video.cells[(row - 1) * kCols + (col - 1)]);
}

std::string ScriptedPlatform::ScreenDump() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1) out += '\n';
    out += RowUtf8(row);
  }
  return out;
}

std::string Cp437ToUtf8(unsigned char c) { return cp437::ToUtf8(c); }

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // DecodeUtf8 advances pos, which is what ends the loop.
    int code = cp437::FromUnicode(cp437::DecodeUtf8(utf8, pos));
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

}  // namespace kalmira::console
