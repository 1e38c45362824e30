// Test helpers for screens driven through the scripted platform.
#pragma once

#include <string>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/video.h"

namespace kalmira::testing {

// Installs a scripted platform with a mouse for the life of the object.
struct ScriptedScreen {
  console::ScriptedPlatform platform;
  ScriptedScreen() {
    console::SetPlatform(&platform);
    console::MouseReset();
    console::DiscardTypeAhead();
    console::ClearScreen(0x1F);
  }
  ~ScriptedScreen() { console::SetPlatform(nullptr); }
  ScriptedScreen(const ScriptedScreen&) = delete;
  ScriptedScreen& operator=(const ScriptedScreen&) = delete;
};

// Characters of the live video memory.
inline std::string Chars(int row, int col, int length) {
  std::string s;
  for (int c = col; c < col + length && c <= console::kCols; ++c)
    s += static_cast<char>(console::CellChar(console::CellAt(row, c)));
  return s;
}

inline int Attr(int row, int col) { return console::CellAttr(console::CellAt(row, col)); }

// Fills the screen with a pattern so that saved and restored areas can be checked.
inline void FillPattern() {
  for (int r = 1; r <= console::kRows; ++r) {
    std::string line;
    for (int c = 1; c <= console::kCols; ++c) line += static_cast<char>('a' + (r + c) % 26);
    console::PrintAt(line, r, 1, 0x1E);
  }
}

}  // namespace kalmira::testing
