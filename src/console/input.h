// Keyboard and mouse input codes, the mouse driver operations, the clock and the
// error tone, on top of the platform's event stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/video.h"

namespace kalmira::console {

// Input codes.
inline constexpr int kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9;
inline constexpr int kF1 = -59, kF2 = -60, kF3 = -61, kF4 = -62, kF5 = -63, kF6 = -64,
                     kF7 = -65, kF8 = -66, kF9 = -67, kF10 = -68;
inline constexpr int kHome = -71, kUp = -72, kPgUp = -73, kLeft = -75, kRight = -77,
                     kEnd = -79, kDown = -80, kPgDn = -81, kIns = -82, kDel = -83,
                     kShiftTab = -15, kCtrlHome = -119, kCtrlEnd = -117;
inline constexpr int kLeftButton = 1000, kRightButton = 1001, kMiddleButton = 1002;

// Type-ahead is every key that has arrived and has not been read: typed during a pause,
// while a screen was being drawn, or in one burst with the key before it. This is the
// one rule for it:
//  - WaitKeyOrClick discards it when it starts, so a question, a menu, a notice or a
//    list is answered only by a key typed after it is on the screen ("F4 y" typed in
//    one go does not answer the delete question);
//  - every other read keeps it and takes it in order: ReadKeyNoWait, the read of the
//    form editor's steps and of the pick list, so keys typed while a form shows
//    "Stock item saved." go on into the form;
//  - pauses (PauseTicks, FlashButton, ErrorTone) keep it for whichever read comes next;
//  - StuffKeys replaces it.
// Mouse presses are not type-ahead: a press that arrived before a wait still counts.
int WaitKeyOrClick(int& row, int& col);

// Keyboard without waiting: 0 when no key is pending, else its input code. When nothing
// is pending it waits until input arrives or the next clock tick; called again after
// such an empty wait (the caller had nothing else to do) it waits for the next input
// event however long, except while a mouse button is held (repeats run by the clock).
// It returns 0 after an event that is no key, so the caller then looks at the mouse.
int ReadKeyNoWait();
bool KeyPending();          // a key waits in the type-ahead (takes in pending events, no wait)
void DiscardTypeAhead();    // drops the type-ahead, as WaitKeyOrClick does first; the next
                            // empty ReadKeyNoWait then ends at the next tick again
void StuffKeys(std::string_view keys);

// For waits on a device: shows the screen and waits until input arrives (taken in as by
// every read, true), one of the watched descriptors is ready or the deadline (platform
// clock) has passed (false).
bool WaitInputOrReady(std::span<WatchedFd> watched, std::int64_t deadlineMicros);
// True when an Esc key or a right button press has been taken in and not read yet: it
// is taken, with the keys typed before the Esc.
bool TakeCancelRequest();

int MouseReset();           // -1 with a mouse, 0 without
bool MousePresent();
void MouseShow();
void MouseHide();
void MouseState(int& x, int& y, int& buttons);
void MouseCellState(int& col, int& row, int& buttons);
void MousePresses(int button, int& status, int& count, int& x, int& y);
void MouseLimits(int top, int left, int bottom, int right);
void MouseTextPointer(int fgRule, int bgRule);
void WaitButtonsUp();
int MouseStateSize();
int SaveMouseState(std::string& buffer);
int RestoreMouseState(const std::string& buffer);

void PauseTicks(int n);
std::int32_t TickCount();
void FlashButton(int row, int left, int right);
// A button cell as it looks while pressed: the left edge lights up, the right edge
// darkens, the label shows in reverse.
Cell PressedButtonCell(Cell cell);
void ErrorTone();

}  // namespace kalmira::console
