// Terminal input bytes to events: keys as the input codes of the program (PC scan
// codes for keys without a character), xterm mouse reports as button and move events.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/terminal.h"

namespace kalmira::console {

namespace {

enum Modifier { kPlain = 0, kShift = 1, kAlt = 2, kCtrl = 4 };

// Keys without a character, with their scan codes plain and with Shift, Ctrl, Alt.
enum class Named { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
                   Home, End, PgUp, PgDn, Up, Down, Left, Right, Ins, Del };

struct Codes {
  int plain, shift, ctrl, alt;
};

Codes CodesOf(Named key) {
  const int k = static_cast<int>(key);
  if (key <= Named::F10) return {-(59 + k), -(84 + k), -(94 + k), -(104 + k)};
  switch (key) {
    case Named::F11: return {-133, -135, -137, -139};
    case Named::F12: return {-134, -136, -138, -140};
    case Named::Home: return {-71, -71, -119, -151};
    case Named::End: return {-79, -79, -117, -159};
    case Named::PgUp: return {-73, -73, -132, -153};
    case Named::PgDn: return {-81, -81, -118, -161};
    case Named::Up: return {-72, -72, -141, -152};
    case Named::Down: return {-80, -80, -145, -160};
    case Named::Left: return {-75, -75, -115, -155};
    case Named::Right: return {-77, -77, -116, -157};
    case Named::Ins: return {-82, -82, -146, -162};
    default: return {-83, -83, -147, -163};  // Del
  }
}

int CodeWith(Named key, int modifiers) {
  const Codes c = CodesOf(key);
  if (modifiers & kCtrl) return c.ctrl;
  if (modifiers & kAlt) return c.alt;
  if (modifiers & kShift) return c.shift;
  return c.plain;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
int ModifiersOf(int param) { return param > 1 ? (param - 1) & 7 : kPlain; }

// Alt with a letter: the scan code of the letter's key.
int AltLetter(char c) {
  static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int first[] = {16, 30, 44};
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (int r = 0; r < 3; ++r) {
    const std::size_t at = rows[r].find(lower);
    if (at != std::string_view::npos) return -(first[r] + static_cast<int>(at));
  }
  return 0;
}

void AddKey(std::vector<InputEvent>& events, int code) {
  if (code == 0) return;
  InputEvent e;
  e.type = InputEvent::Type::Key;
  e.code = code;
  events.push_back(e);
}

void AddMouse(std::vector<InputEvent>& events, InputEvent::Type type, int button, int row, int col) {
  InputEvent e;
  e.type = type;
  e.code = button;
  e.row = row;
  e.col = col;
  events.push_back(e);
}

// Mouse report button field (SGR and X10 alike) to events.
void AddMouseReport(std::vector<InputEvent>& events, int b, bool release, int row, int col) {
  if (b & (64 | 128)) return;  // wheel and extra buttons: the PC mouse had none
  // A damaged report names no cell: it stays in the first row or column, so that a
  // release still counts.
  row = std::max(row, 1);
  col = std::max(col, 1);
  const int low = b & 3;
  static constexpr int kButtonOf[3] = {1, 3, 2};  // terminal: 0 left, 1 middle, 2 right
  if (b & 32) {
    AddMouse(events, InputEvent::Type::MouseMove, 0, row, col);
  } else if (low == 3) {  // X10 release: which button is not told
    for (int button = 1; button <= 3; ++button)
      AddMouse(events, InputEvent::Type::ButtonUp, button, row, col);
  } else {
    AddMouse(events, release ? InputEvent::Type::ButtonUp : InputEvent::Type::ButtonDown,
             kButtonOf[low], row, col);
  }
}

std::vector<int> Params(std::string_view text) {
  std::vector<int> params(1, 0);
  for (char c : text) {
    if (c == ';' || c == ':') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (params.back() < 100000) params.back() = params.back() * 10 + (c - '0');
    }
  }
  return params;
}

std::optional<Named> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Named::Home;
    case 2: return Named::Ins;
    case 3: return Named::Del;
    case 4: case 8: return Named::End;
    case 5: return Named::PgUp;
    case 6: return Named::PgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<Named>(static_cast<int>(Named::F1) + n - 11);
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<Named>(static_cast<int>(Named::F6) + n - 17);
    case 23: return Named::F11;
    case 24: return Named::F12;
    default: return std::nullopt;
  }
}

std::optional<Named> LetterKey(char final) {
  switch (final) {
    case 'A': return Named::Up;
    case 'B': return Named::Down;
    case 'C': return Named::Right;
    case 'D': return Named::Left;
    case 'H': return Named::Home;
    case 'F': return Named::End;
    case 'P': return Named::F1;
    case 'Q': return Named::F2;
    case 'R': return Named::F3;
    case 'S': return Named::F4;
    default: return std::nullopt;
  }
}

// CSI sequence body: params and final byte (intermediates ignored).
void DecodeCsi(std::string_view params, char final, std::vector<InputEvent>& events) {
  const std::vector<int> p = Params(params);
  if (final == 'Z') return AddKey(events, -15);  // Shift-Tab
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    int modifiers = ModifiersOf(p.size() > 1 ? p[1] : 0);
    if (final == '^') modifiers |= kCtrl;  // rxvt
    if (final == '$') modifiers |= kShift;
    if (final == '@') modifiers |= kCtrl | kShift;
    if (const auto key = TildeKey(p[0])) AddKey(events, CodeWith(*key, modifiers));
    return;
  }
  if (const auto key = LetterKey(final)) {
    AddKey(events, CodeWith(*key, ModifiersOf(p.size() > 1 ? p[1] : 0)));
  }
  // Anything else (focus reports, paste brackets, answers to queries) is dropped.
}

// SS3 sequence: application cursor keys, F1-F4, keypad.
void DecodeSs3(std::string_view params, char final, std::vector<InputEvent>& events) {
  const std::vector<int> p = Params(params);
  const int modifiers = ModifiersOf(p.back());
  if (const auto key = LetterKey(final)) return AddKey(events, CodeWith(*key, modifiers));
  if (final == 'M') return AddKey(events, 13);
  if (final >= 'j' && final <= 'y') {
    static constexpr std::string_view keypad = "*+,-./0123456789";
    return AddKey(events, static_cast<unsigned char>(keypad[final - 'j']));
  }
  if (final == 'X') return AddKey(events, '=');
}

constexpr bool IsParam(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
constexpr bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
constexpr bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// One unit of input at the start of s: returns the bytes used, 0 when incomplete.
std::size_t ParseOne(std::string_view s, bool flush, std::vector<InputEvent>& events) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == 0x1B) {
    if (s.size() == 1) {
      if (!flush) return 0;
      AddKey(events, 27);
      return 1;
    }
    const auto n = static_cast<unsigned char>(s[1]);
    if (n == '[') {
      if (s.size() >= 3 && s[2] == 'M') {  // X10 mouse report: three raw bytes follow
        if (s.size() < 6) {
          if (!flush) return 0;
          return s.size();
        }
        const int b = static_cast<unsigned char>(s[3]) - 32;
        AddMouseReport(events, b, false, static_cast<unsigned char>(s[5]) - 32,
                       static_cast<unsigned char>(s[4]) - 32);
        return 6;
      }
      if (s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (s.size() < 4) {
          if (!flush) return 0;
          AddKey(events, 27);
          return 1;
        }
        if (s[3] >= 'A' && s[3] <= 'E') AddKey(events, -(59 + (s[3] - 'A')));
        return 4;
      }
      std::size_t i = 2;
      while (i < s.size() && IsParam(static_cast<unsigned char>(s[i]))) ++i;
      const std::size_t paramsEnd = i;
      while (i < s.size() && IsIntermediate(static_cast<unsigned char>(s[i]))) ++i;
      if (i == s.size()) {
        if (!flush) return 0;
        AddKey(events, 27);  // an Esc and "[" typed quickly
        return 1;
      }
      const auto final = static_cast<unsigned char>(s[i]);
      if (!IsFinal(final)) return i;  // broken sequence: drop what was read of it
      const std::string_view params = s.substr(2, paramsEnd - 2);
      if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
        const std::vector<int> p = Params(params.substr(1));
        if (p.size() >= 3) AddMouseReport(events, p[0], final == 'm', p[2], p[1]);
      } else if (params.empty() || (params[0] >= '0' && params[0] <= ';')) {
        DecodeCsi(params, static_cast<char>(final), events);
      }
      return i + 1;
    }
    if (n == 'O') {
      std::size_t i = 2;
      while (i < s.size() && (IsParam(static_cast<unsigned char>(s[i])))) ++i;
      if (i == s.size()) {
        if (!flush) return 0;
        if (i == 2) {  // nothing came after the "O": Alt with Shift-O, like the other letters
          AddKey(events, AltLetter('O'));
          return 2;
        }
        AddKey(events, 27);
        return 1;
      }
      const auto final = static_cast<unsigned char>(s[i]);
      if (!IsFinal(final)) return i;
      DecodeSs3(s.substr(2, i - 2), static_cast<char>(final), events);
      return i + 1;
    }
    if (n >= '0' && n <= '9') {  // Esc and a digit: F1..F9, F10 for 0
      AddKey(events, n == '0' ? -68 : -(58 + (n - '0')));
      return 2;
    }
    if (const int alt = AltLetter(static_cast<char>(n))) {
      AddKey(events, alt);
      return 2;
    }
    AddKey(events, 27);  // Esc followed by something else: both count on their own
    return 1;
  }
  if (c == 0x7F) {
    AddKey(events, 8);
    return 1;
  }
  if (c == '\n') {
    AddKey(events, 13);
    return 1;
  }
  if (c == 0) return 1;
  if (c < 0x80) {
    AddKey(events, c);
    return 1;
  }
  // UTF-8: the character's CP437 code when the code page has it. The screen symbols of
  // the control codes (1-31, 127) are characters, not the keys with those codes.
  const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (length == 1) return 1;  // a stray continuation byte
  if (s.size() < length) {
    for (std::size_t i = 1; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;  // broken: drop lead
    return flush ? s.size() : 0;
  }
  std::size_t pos = 0;
  const char32_t u = cp437::DecodeUtf8(s.substr(0, length), pos);
  if (u == 0xFFFD) return pos == 0 ? 1 : pos;
  const int code = cp437::FromUnicode(u);
  if (code >= 0x80) AddKey(events, code);
  return length;
}

}  // namespace

std::size_t ParseTerminalInput(std::string_view bytes, bool flush, std::vector<InputEvent>& events) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    const std::size_t n = ParseOne(bytes.substr(used), flush, events);
    if (n == 0) break;
    used += n;
  }
  return used;
}

}  // namespace kalmira::console
