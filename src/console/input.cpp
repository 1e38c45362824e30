// Keyboard, mouse driver, clock and tone on top of the platform's event stream.
//
// The platform hands over one event at a time; they are taken in only when the
// program reads input, so type-ahead and mouse state change exactly where the
// program looks. A press is latched until a poll of the button state has seen it,
// so a press and its release taken in together still count as a click.
#include "console/input.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

#include "console/platform.h"
#include "console/video.h"

namespace kalmira::console {

namespace {

constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kMaxTypeAhead = 1024;
constexpr int kStateSize = 64;
constexpr unsigned char kStateMagic[3] = {'K', 'M', 1};

struct MouseDriver {
  bool present = false;
  int held = 0;     // button bits now down
  int unseen = 0;   // presses not yet reported by a poll of the button state
  int row = 13, col = 41;
  int presses[3] = {0, 0, 0};
  int pressRow[3] = {1, 1, 1};
  int pressCol[3] = {1, 1, 1};
  int top = 1, left = 1, bottom = kRows, right = kCols;
  int showCount = -1;  // 0 = pointer shown; hides nest below 0
  int fgRule = -1, bgRule = -1;
};

std::deque<int> typeAhead;
MouseDriver mouse;
int emptyPolls = 0;  // empty polls of ReadKeyNoWait since input last arrived

void ClampPosition() {
  mouse.row = std::clamp(mouse.row, mouse.top, mouse.bottom);
  mouse.col = std::clamp(mouse.col, mouse.left, mouse.right);
}

void TakeEvent(const InputEvent& event) {
  if (event.type == InputEvent::Type::Key) {
    if (typeAhead.size() < kMaxTypeAhead) typeAhead.push_back(event.code);
    return;
  }
  if (!mouse.present) return;
  mouse.row = event.row;
  mouse.col = event.col;
  ClampPosition();
  if (event.type == InputEvent::Type::MouseMove) return;
  if (event.code < 1 || event.code > 3) return;
  const int bit = 1 << (event.code - 1);
  if (event.type == InputEvent::Type::ButtonDown) {
    mouse.held |= bit;
    mouse.unseen |= bit;
    ++mouse.presses[event.code - 1];
    mouse.pressRow[event.code - 1] = mouse.row;
    mouse.pressCol[event.code - 1] = mouse.col;
  } else {
    mouse.held &= ~bit;
  }
}

// Takes in at most one event, waiting until deadline; a wait shows the screen first.
bool Pump(std::int64_t deadline) {
  Platform& platform = CurrentPlatform();
  if (deadline > platform.NowMicros()) platform.Present(Video());
  InputEvent event;
  if (!platform.NextEvent(event, deadline)) return false;
  TakeEvent(event);
  return true;
}

bool Poll() { return Pump(CurrentPlatform().NowMicros()); }

// Button bits as a poll sees them: held buttons and presses not yet reported.
int PollButtons() {
  const int buttons = mouse.held | mouse.unseen;
  mouse.unseen = 0;
  return buttons;
}

// Clock ticks: tick k of the day falls at k * 10^7 / 182 microseconds after midnight.
std::int64_t TickTime(std::int64_t tick) { return (tick * 10000000 + 181) / 182; }

std::int64_t TickDeadline(int ticksAhead) {
  Platform& platform = CurrentPlatform();
  const std::int64_t sinceMidnight = platform.MicrosSinceMidnight();
  const std::int64_t tick = sinceMidnight * 182 / 10000000;
  return platform.NowMicros() + (TickTime(tick + ticksAhead) - sinceMidnight);
}

void PutInt(unsigned char* p, int value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int GetInt(const unsigned char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return static_cast<int>(v);
}

}  // namespace

int WaitKeyOrClick(int& row, int& col) {
  DiscardTypeAhead();
  if (mouse.present) WaitButtonsUp();
  for (;;) {
    if (!typeAhead.empty()) {
      const int code = typeAhead.front();
      typeAhead.pop_front();
      return code;
    }
    if (mouse.present) {
      const int buttons = PollButtons();
      if (buttons == 1 || buttons == 2 || buttons == 4) {
        row = mouse.row;
        col = mouse.col;
        return buttons == 1 ? kLeftButton : buttons == 2 ? kRightButton : kMiddleButton;
      }
    }
    Pump(kForever);
  }
}

int ReadKeyNoWait() {
  // A poll that found nothing lets its caller look at the mouse and come back; when it
  // comes back with still nothing to do, the wait lasts until the next event, however
  // long, so that a form or pick list waiting for a key costs nothing. A held button
  // repeats and drags by the clock, so then every wait ends at the next tick.
  // Discarding the type-ahead starts afresh with a wait of one tick.
  if (typeAhead.empty()) {
    const bool took = Pump(mouse.held || emptyPolls == 0 ? TickDeadline(1) : kForever);
    emptyPolls = took ? 0 : emptyPolls + 1;
  }
  if (typeAhead.empty()) return 0;
  const int code = typeAhead.front();
  typeAhead.pop_front();
  return code;
}

bool KeyPending() {
  for (int i = 0; i < 64 && typeAhead.empty(); ++i)
    if (!Poll()) break;
  return !typeAhead.empty();
}

void DiscardTypeAhead() {
  typeAhead.clear();
  emptyPolls = 0;
  CurrentPlatform().DiscardTypeAhead();
}

void StuffKeys(std::string_view keys) {
  typeAhead.clear();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto c = static_cast<unsigned char>(keys[i]);
    if (c != 0) {
      typeAhead.push_back(c);
    } else if (i + 1 < keys.size()) {
      typeAhead.push_back(-static_cast<int>(static_cast<unsigned char>(keys[++i])));
    }
  }
}

int MouseReset() {
  mouse = MouseDriver{};
  mouse.present = CurrentPlatform().HasMouse();
  return mouse.present ? -1 : 0;
}

bool MousePresent() { return mouse.present; }

void MouseShow() {
  if (mouse.present && mouse.showCount < 0) ++mouse.showCount;
}

void MouseHide() {
  if (mouse.present) --mouse.showCount;
}

void MouseState(int& x, int& y, int& buttons) {
  int col = 0, row = 0;
  MouseCellState(col, row, buttons);
  x = mouse.present ? (col - 1) * 8 : 0;
  y = mouse.present ? (row - 1) * 8 : 0;
}

void MouseCellState(int& col, int& row, int& buttons) {
  if (!mouse.present) {
    col = row = buttons = 0;
    return;
  }
  // A caller polling the state while a button is down waits for it to change; take
  // in what arrives (at most until the next tick) so that such a loop never spins.
  if (mouse.held) Pump(TickDeadline(1));
  buttons = PollButtons();
  col = mouse.col;
  row = mouse.row;
}

void MousePresses(int button, int& status, int& count, int& x, int& y) {
  if (!mouse.present || button < 1 || button > 3) {
    status = count = x = y = 0;
    return;
  }
  status = PollButtons();
  count = mouse.presses[button - 1];
  mouse.presses[button - 1] = 0;
  x = (mouse.pressCol[button - 1] - 1) * 8;
  y = (mouse.pressRow[button - 1] - 1) * 8;
}

void MouseLimits(int top, int left, int bottom, int right) {
  if (!mouse.present) return;
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  mouse.top = std::clamp(top, 1, kRows);
  mouse.bottom = std::clamp(bottom, 1, kRows);
  mouse.left = std::clamp(left, 1, kCols);
  mouse.right = std::clamp(right, 1, kCols);
  ClampPosition();
}

// The terminal draws its own pointer; the rules are kept as part of the driver state.
void MouseTextPointer(int fgRule, int bgRule) {
  if (!mouse.present) return;
  mouse.fgRule = fgRule;
  mouse.bgRule = bgRule;
}

void WaitButtonsUp() {
  if (!mouse.present) return;
  while (mouse.held) Pump(kForever);
}

int MouseStateSize() { return kStateSize; }

int SaveMouseState(std::string& buffer) {
  if (!mouse.present || buffer.size() < static_cast<std::size_t>(kStateSize)) return -1;
  unsigned char state[kStateSize] = {};
  std::memcpy(state, kStateMagic, sizeof kStateMagic);
  state[3] = static_cast<unsigned char>(mouse.unseen);
  for (int b = 0; b < 3; ++b) {
    PutInt(state + 4 + 4 * b, mouse.presses[b]);
    state[16 + 2 * b] = static_cast<unsigned char>(mouse.pressRow[b]);
    state[17 + 2 * b] = static_cast<unsigned char>(mouse.pressCol[b]);
  }
  state[22] = static_cast<unsigned char>(mouse.top);
  state[23] = static_cast<unsigned char>(mouse.left);
  state[24] = static_cast<unsigned char>(mouse.bottom);
  state[25] = static_cast<unsigned char>(mouse.right);
  PutInt(state + 26, mouse.showCount);
  PutInt(state + 30, mouse.fgRule);
  PutInt(state + 34, mouse.bgRule);
  std::memcpy(buffer.data(), state, kStateSize);
  return 0;
}

// Gives back press counts, latched presses, limits and pointer settings. Where the
// pointer is and which buttons are down stay as the device last reported them, so a
// release taken in since the save is not undone.
int RestoreMouseState(const std::string& buffer) {
  if (!mouse.present || buffer.size() < static_cast<std::size_t>(kStateSize)) return -1;
  const auto* state = reinterpret_cast<const unsigned char*>(buffer.data());
  if (std::memcmp(state, kStateMagic, sizeof kStateMagic) != 0) return -1;
  mouse.unseen = state[3] & 7;
  for (int b = 0; b < 3; ++b) {
    mouse.presses[b] = std::max(GetInt(state + 4 + 4 * b), 0);
    mouse.pressRow[b] = std::clamp<int>(state[16 + 2 * b], 1, kRows);
    mouse.pressCol[b] = std::clamp<int>(state[17 + 2 * b], 1, kCols);
  }
  MouseLimits(state[22], state[23], state[24], state[25]);
  mouse.showCount = std::min(GetInt(state + 26), 0);
  mouse.fgRule = GetInt(state + 30);
  mouse.bgRule = GetInt(state + 34);
  return 0;
}

bool WaitInputOrReady(std::span<WatchedFd> watched, std::int64_t deadlineMicros) {
  Platform& platform = CurrentPlatform();
  platform.Present(Video());
  InputEvent event;
  if (!platform.NextEventOrReady(event, deadlineMicros, watched)) return false;
  TakeEvent(event);
  emptyPolls = 0;
  return true;
}

bool TakeCancelRequest() {
  const auto esc = std::find(typeAhead.begin(), typeAhead.end(), kEsc);
  if (esc != typeAhead.end()) {
    typeAhead.erase(typeAhead.begin(), esc + 1);
    return true;
  }
  if ((mouse.unseen & 2) != 0) {
    mouse.unseen &= ~2;
    mouse.presses[1] = 0;
    return true;
  }
  return false;
}

void PauseTicks(int n) {
  if (n <= 0) return;
  Platform& platform = CurrentPlatform();
  const std::int64_t deadline = TickDeadline(n);
  platform.Present(Video());
  platform.SleepUntil(deadline);
}

std::int32_t TickCount() {
  return static_cast<std::int32_t>(CurrentPlatform().MicrosSinceMidnight() * 182 / 10000000);
}

void FlashButton(int row, int left, int right) {
  if (row < 1 || row > kRows) return;
  left = std::max(left, 1);
  right = std::min(right, kCols);
  if (left > right) return;
  std::vector<Cell> saved;
  for (int col = left; col <= right; ++col) {
    Cell& cell = CellAt(row, col);
    saved.push_back(cell);
    cell = PressedButtonCell(cell);
  }
  PauseTicks(2);
  WaitButtonsUp();
  for (int col = left; col <= right; ++col) CellAt(row, col) = saved[col - left];
}

Cell PressedButtonCell(Cell cell) {
  const int ch = CellChar(cell);
  int fg, bg;
  AttrToColor(CellAttr(cell), fg, bg);
  if (ch == 221 && fg <= 8) {
    fg = 15;
  } else if (ch == 222 && fg > 8) {
    fg = 8;
  } else {
    if (fg > 7) fg -= 7;
    std::swap(fg, bg);
  }
  return MakeCell(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(ColorToAttr(fg, bg)));
}

void ErrorTone() {
  Platform& platform = CurrentPlatform();
  platform.Present(Video());
  platform.Bell();
  platform.SleepUntil(platform.NowMicros() + 125000);
}

}  // namespace kalmira::console
