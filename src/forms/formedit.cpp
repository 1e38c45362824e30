// The form editor: starting a form, one step per call (entering a field, one key or
// click, cursor bounds, leaving and validating the field, page changes), the pick list
// of list-choice fields and a small line editor for notes fields.
#include "forms/formedit.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "console/dates.h"
#include "console/input.h"
#include "console/numtext.h"
#include "console/platform.h"
#include "forms/formmsg.h"
#include "forms/qscalc.h"
#include "forms/recordio.h"
#include "forms/vertmenu.h"

namespace kalmira::forms {

namespace {

constexpr int kCellWidth = 8;
// The screen has 25 rows, so a text cell is always 8 pixels high.
constexpr int kCellHeight = 8;
constexpr std::string_view kNoHelp = "No help for this field.";

// Working values kept between the steps (one form is edited at a time).
struct Editor {
  bool started = false;
  std::string savedText;    // the text the current field had when it was entered
  std::string mask;         // input mask of the current field, "" for none
  int prevCursor = 1;       // cursor position of the previous step
  bool replaceFirst = false;
  int effType = 0;          // type of the current field, 11 replaced by Aux
  int leftCol = 1;
  int lastField = 0;        // last field of the current page
  int highRow = 0, lowRow = 60;
  char choice1 = ' ', choice2 = ' ';
  bool returnRequest = false;
  int screenRows = console::kRows;
  int cursorBottom = 7;

  // The pick list of a list-choice field.
  std::vector<std::string> listItems;
  int listCurrent = 1, listWidth = 1, listMaxRow = 0, listMode = kPickClosed;

  // Notes editing: the lines of the box and the cursor in it (line 0-based, col 1-based).
  bool notesActive = false;
  std::vector<std::string> notesLines;
  int notesLine = 0, notesCol = 1;
};

Editor ed;

int FieldCount(const FieldTable& fields) { return static_cast<int>(fields.size()); }

bool IsNumericType(int t) { return t == kInteger || t == kLongInteger || t == kSingle || t == kDouble || t == kMoney; }

std::string MaskOf(int type) {
  switch (type) {
    case kDate:
    case kDateDmy: return "##-##-####";
    case kTelephone: return "(###) ###-####";
    case kNineDigit: return "###-##-####";
    case kPostalCode: return "#####-####";
    default: return "";
  }
}

bool IsSeparatorPos(int pos) {
  return !ed.mask.empty() && pos >= 1 && pos <= static_cast<int>(ed.mask.size()) &&
         ed.mask[static_cast<std::size_t>(pos - 1)] != '#';
}

// Last position of the segment that starts at pos: up to the next separator or the end.
int SegmentEnd(int pos, int length) {
  for (int p = pos + 1; p <= length; ++p)
    if (IsSeparatorPos(p)) return p - 1;
  return length;
}

void FitWidth(std::string& text, int width) { text.resize(static_cast<std::size_t>(std::max(width, 0)), ' '); }

bool IsBlankChar(char c) { return c == ' ' || c == '\0'; }

std::string& TextOf(FormText& texts, int i) { return texts(i, kTextColumn); }

void ShowText(const FieldDef& f, const std::string& text, int from = 1) {
  if (from < 1 || from > static_cast<int>(text.size())) return;
  console::PrintAt(std::string_view(text).substr(static_cast<std::size_t>(from - 1)), f.Row, f.LeftCol + from - 1,
                   255);
}

void SetCursorShape(const FormState& state) {
  if (state.InsertMode != 0)
    console::SetCursorShape(ed.cursorBottom / 2, ed.cursorBottom);
  else
    console::SetCursorShape(ed.cursorBottom - 1, ed.cursorBottom);
}

// ---- Notes fields ----------------------------------------------------------------

int NotesHeight(const FieldDef& f) { return std::max(f.Aux - f.Row + 1, 1); }

std::vector<std::string> SplitNotes(const std::string& text, const FieldDef& f) {
  const int height = NotesHeight(f), width = std::max(f.Width(), 1);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
      line.clear();
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  lines.resize(static_cast<std::size_t>(height));
  return lines;
}

std::string JoinNotes(const std::vector<std::string>& lines) {
  std::size_t used = lines.size();
  auto blank = [](const std::string& s) { return std::all_of(s.begin(), s.end(), IsBlankChar); };
  while (used > 0 && blank(lines[used - 1])) --used;
  std::string text;
  for (std::size_t i = 0; i < used; ++i) {
    if (i > 0) text += "\r\n";
    std::string line = lines[i];
    while (!line.empty() && IsBlankChar(line.back())) line.pop_back();
    text += line;
  }
  return text;
}

void ShowNotesBox(const FieldDef& f, const std::string& text) {
  std::vector<std::string> lines = SplitNotes(text, f);
  for (int k = 0; k < NotesHeight(f); ++k) {
    std::string line = lines[static_cast<std::size_t>(k)];
    FitWidth(line, f.Width());
    console::PrintAt(line, f.Row + k, f.LeftCol, 255);
  }
}

void ShowNotesBoxes(const FormText& texts, const FieldTable& fields, int first, int last) {
  for (int i = first; i <= last && i < FieldCount(fields); ++i)
    if (fields[i].FieldType == kNotes) ShowNotesBox(fields[i], texts(i, kTextColumn));
}

void StartNotes(const FieldDef& f, const std::string& text) {
  ed.notesActive = true;
  ed.notesLines = SplitNotes(text, f);
  ed.notesLine = 0;
  ed.notesCol = 1;
}

void NotesChanged(FormText& texts, FormState& state, const FieldDef& f) {
  TextOf(texts, state.CurField) = JoinNotes(ed.notesLines);
  state.FieldChanged = -1;
  ShowNotesBox(f, TextOf(texts, state.CurField));
}

// Keys of the line editor inside a notes box. False when the key is not the editor's
// (it then goes through the form's key table: Tab, Shift-Tab, Ctrl-Home, Ctrl-End, F1,
// Up on the first line, Down on the last, and every key handed back to the caller).
bool NotesKey(int key, FormText& texts, FormState& state, const FieldDef& f) {
  const int width = std::max(f.Width(), 1), height = NotesHeight(f);
  std::vector<std::string>& lines = ed.notesLines;
  std::string& line = lines[static_cast<std::size_t>(ed.notesLine)];
  auto trimmedLength = [](const std::string& s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && IsBlankChar(s[static_cast<std::size_t>(n - 1)])) --n;
    return n;
  };
  switch (key) {
    case console::kUp:
      if (ed.notesLine == 0) return false;
      --ed.notesLine;
      return true;
    case console::kDown:
      if (ed.notesLine >= height - 1) return false;
      ++ed.notesLine;
      return true;
    case console::kLeft:
      if (ed.notesCol > 1) {
        --ed.notesCol;
      } else if (ed.notesLine > 0) {
        --ed.notesLine;
        ed.notesCol = std::min(trimmedLength(lines[static_cast<std::size_t>(ed.notesLine)]) + 1, width);
      }
      return true;
    case console::kRight:
      if (ed.notesCol < width) {
        ++ed.notesCol;
      } else if (ed.notesLine < height - 1) {
        ++ed.notesLine;
        ed.notesCol = 1;
      }
      return true;
    case console::kHome: ed.notesCol = 1; return true;
    case console::kEnd: ed.notesCol = std::min(trimmedLength(line) + 1, width); return true;
    case console::kEnter: {
      // Splits the line at the cursor when the box has a free last line.
      if (ed.notesLine >= height - 1 || trimmedLength(lines.back()) > 0) return true;
      std::string rest = static_cast<int>(line.size()) >= ed.notesCol
                             ? line.substr(static_cast<std::size_t>(ed.notesCol - 1))
                             : std::string();
      line.resize(std::min(line.size(), static_cast<std::size_t>(ed.notesCol - 1)));
      lines.pop_back();
      lines.insert(lines.begin() + ed.notesLine + 1, rest);
      ++ed.notesLine;
      ed.notesCol = 1;
      NotesChanged(texts, state, f);
      return true;
    }
    case console::kBackspace:
      if (ed.notesCol > 1) {
        if (static_cast<int>(line.size()) >= ed.notesCol - 1) line.erase(static_cast<std::size_t>(ed.notesCol - 2), 1);
        --ed.notesCol;
        NotesChanged(texts, state, f);
      } else if (ed.notesLine > 0) {
        std::string& above = lines[static_cast<std::size_t>(ed.notesLine - 1)];
        const int aboveLength = trimmedLength(above);
        if (aboveLength + trimmedLength(line) <= width) {
          above = above.substr(0, static_cast<std::size_t>(aboveLength)) + line;
          lines.erase(lines.begin() + ed.notesLine);
          lines.emplace_back();
          --ed.notesLine;
          ed.notesCol = aboveLength + 1;
          NotesChanged(texts, state, f);
        }
      }
      return true;
    case console::kDel:
      if (ed.notesCol <= trimmedLength(line)) {
        line.erase(static_cast<std::size_t>(ed.notesCol - 1), 1);
        NotesChanged(texts, state, f);
      } else if (ed.notesLine < height - 1) {
        std::string& below = lines[static_cast<std::size_t>(ed.notesLine + 1)];
        if (ed.notesCol - 1 + trimmedLength(below) <= width) {
          FitWidth(line, ed.notesCol - 1);
          line += below;
          lines.erase(lines.begin() + ed.notesLine + 1);
          lines.emplace_back();
          NotesChanged(texts, state, f);
        }
      }
      return true;
    default: break;
  }
  if (key >= 32 && key <= 254) {
    if (static_cast<int>(line.size()) < ed.notesCol - 1) FitWidth(line, ed.notesCol - 1);
    const char ch = static_cast<char>(key);
    if (state.InsertMode != 0) {
      if (trimmedLength(line) >= width) return true;  // the line is full
      line.insert(static_cast<std::size_t>(ed.notesCol - 1), 1, ch);
      if (static_cast<int>(line.size()) > width) line.resize(static_cast<std::size_t>(width));
    } else if (static_cast<int>(line.size()) >= ed.notesCol) {
      line[static_cast<std::size_t>(ed.notesCol - 1)] = ch;
    } else {
      line += ch;
    }
    if (ed.notesCol < width) {
      ++ed.notesCol;
    } else if (ed.notesLine < height - 1) {
      ++ed.notesLine;
      ed.notesCol = 1;
    }
    NotesChanged(texts, state, f);
    return true;
  }
  return false;
}

// ---- Page changes and protected fields ---------------------------------------------

bool HasPreviousPage(const FieldTable& fields, int pageStart, int& header) {
  for (int h = pageStart - 1; h >= 0; --h)
    if (fields[h].FieldType == kPageHeader) {
      header = h;
      return true;
    }
  return false;
}

bool HasNextPage(const FieldTable& fields, int lastField) {
  const int next = lastField + 1;
  return next < FieldCount(fields) - 1 && IsPageHeader(fields, next);
}

int LastOfPage(const FieldTable& fields, int pageStart) {
  return std::clamp(LastFieldOfPage(fields, pageStart), pageStart, FieldCount(fields) - 1);
}

// Skips protected fields from CurField on in direction dir, applying the page rules at
// either end of the page. False when a page change ends the step (action set to 1).
bool SkipProtected(const FieldTable& fields, FormState& state, int& action, int dir) {
  const int start = state.CurField;
  const int limit = 4 * FieldCount(fields) + 8;
  for (int guard = 0; guard < limit; ++guard) {
    if (state.CurField > ed.lastField) {
      if (HasNextPage(fields, ed.lastField)) {
        state.PageStart = static_cast<std::int16_t>(ed.lastField + 1);
        state.CurField = static_cast<std::int16_t>(state.PageStart + 1);
        ed.lastField = LastOfPage(fields, state.PageStart);
        while (state.CurField < ed.lastField && fields[state.CurField].Protected != 0) ++state.CurField;
        action = kFormStart;
        return false;
      }
      state.CurField = static_cast<std::int16_t>(ed.lastField);
      state.PrevField = 0;
      dir = -1;
      continue;
    }
    if (state.CurField <= state.PageStart) {
      int header = 0;
      if (HasPreviousPage(fields, state.PageStart, header)) {
        state.CurField = static_cast<std::int16_t>(state.PageStart - 1);
        state.PageStart = static_cast<std::int16_t>(header);
        ed.lastField = LastOfPage(fields, state.PageStart);
        // The skip is done here, backward: the next call enters the field with
        // PrevField 0, which would skip forward and straight back onto this page.
        while (state.CurField > state.PageStart + 1 && fields[state.CurField].Protected != 0) --state.CurField;
        action = kFormStart;
        return false;
      }
      state.CurField = static_cast<std::int16_t>(state.PageStart + 1);
      dir = 1;
      continue;
    }
    if (fields[state.CurField].Protected == 0) return true;
    state.CurField = static_cast<std::int16_t>(state.CurField + dir);
  }
  state.CurField = static_cast<std::int16_t>(std::clamp(start, state.PageStart + 1, std::max(ed.lastField, state.PageStart + 1)));
  return true;  // a page without an editable field: stay where we are
}

// The page end and start rules after a move. False when the step ends with a page change.
bool ApplyPageEnds(const FieldTable& fields, FormState& state, int& action) {
  if (state.CurField > ed.lastField) {
    if (HasNextPage(fields, ed.lastField)) return SkipProtected(fields, state, action, 1);
    state.CurField = static_cast<std::int16_t>(ed.lastField);
    state.PrevField = 0;
    return SkipProtected(fields, state, action, -1);
  }
  if (state.CurField <= state.PageStart) {
    int header = 0;
    if (HasPreviousPage(fields, state.PageStart, header)) return SkipProtected(fields, state, action, -1);
    state.CurField = static_cast<std::int16_t>(state.PageStart + 1);
    return SkipProtected(fields, state, action, 1);
  }
  return true;
}

// ---- Starting a form ------------------------------------------------------------------

void ShowPage(const FormText& texts, const FieldTable& fields, const FormState& state) {
  ShowFields(state.PageStart + 1, ed.lastField, texts, fields);
  ShowNotesBoxes(texts, fields, state.PageStart + 1, ed.lastField);
}

void PutMaskCharacters(std::string& text, int type) {
  auto put = [&](int col, char c) {
    if (col >= 1 && col <= static_cast<int>(text.size())) text[static_cast<std::size_t>(col - 1)] = c;
  };
  switch (type) {
    case kDate:
    case kDateDmy:
      put(3, '-');
      put(6, '-');
      if (text.size() >= 8 && IsBlankChar(text[6]) && IsBlankChar(text[7])) {
        put(7, '1');
        put(8, '9');
      }
      break;
    case kTelephone:
      put(1, '(');
      put(5, ')');
      put(10, '-');
      break;
    case kNineDigit:
      put(4, '-');
      put(7, '-');
      break;
    case kPostalCode: put(6, '-'); break;
    default: break;
  }
}

void StartForm(FormText& texts, FieldTable& fields, FormState& state) {
  state.FormChanged = 0;
  int mode, page, pageBytes, rows, cols;
  console::VideoState(mode, page, pageBytes, rows, cols);
  ed.screenRows = rows;
  console::MouseLimits(1, 1, rows, 80);

  state.PrevField = 0;
  if (state.CurField <= state.PageStart) state.CurField = static_cast<std::int16_t>(state.PageStart + 1);

  std::string& record = TextOf(texts, 0);
  if (record.empty()) record.assign(static_cast<std::size_t>(std::max<int>(fields[0].Row, 0)), ' ');

  ed.lastField = LastOfPage(fields, state.PageStart);
  ed.highRow = 0;
  ed.lowRow = 60;
  for (int i = 1; i < FieldCount(fields); ++i) {
    const FieldDef& f = fields[i];
    if (f.FieldType == kPageHeader) continue;
    ed.highRow = std::max<int>(ed.highRow, f.Row);
    ed.lowRow = std::min<int>(ed.lowRow, f.Row);
  }
  PackFields(texts, fields);
  ShowPage(texts, fields, state);
  ed.listMode = kPickClosed;
  ed.notesActive = false;
  ed.returnRequest = false;
  ed.started = true;
}

// ---- Pick list of a list-choice field -----------------------------------------------

bool ListHasField(const std::string& numbers, int field) {
  std::size_t pos = 0;
  while (pos <= numbers.size()) {
    std::size_t comma = numbers.find(',', pos);
    if (comma == std::string::npos) comma = numbers.size();
    const std::string part = numbers.substr(pos, comma - pos);
    const bool hasDigit =
        std::any_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (hasDigit && console::TextValue(part) == field) return true;
    pos = comma + 1;
  }
  return false;
}

std::string PadTo(std::string text, int width) {
  FitWidth(text, width);
  return text;
}

void CloseList(FormState& state, const console::ColourSet& colours) {
  if (state.ListOpen != 0) {
    std::string result;
    int mode = kPickClose;
    PickList(ed.listItems, ed.listCurrent, ed.listWidth, ed.listMaxRow, result, mode, colours);
  }
  state.ListOpen = 0;
  ed.listMode = kPickClosed;
}

// Opens the list of the current field; false when the choice table has none for it.
// keepCurrent > 0 highlights that entry instead of the one equal to the field text.
bool OpenList(const FormText& texts, const FieldTable& fields, FormState& state, const console::ColourSet& colours,
              int keepCurrent = 0) {
  const TextTable& table = ChoiceTable();
  const FieldDef& f = fields[state.CurField];
  int column = -1;
  for (int k = 0; k < table.Columns() && column < 0; ++k)
    if (table.Has(0, k) && ListHasField(table(0, k), state.CurField)) column = k;
  if (column < 0) return false;

  ed.listItems.assign(1, std::string());
  for (int r = 1; r <= table.UpperRow(); ++r) {
    if (table(r, column).empty()) break;
    ed.listItems.push_back(table(r, column));
  }
  const int entries = static_cast<int>(ed.listItems.size()) - 1;
  if (entries == 0) return false;

  const int compareWidth = f.StoreLen > 0 ? f.StoreLen : f.Width();
  const std::string fieldText = PadTo(texts(state.CurField, kTextColumn), compareWidth);
  ed.listCurrent = 1;
  int widest = 1;
  for (int i = 1; i <= entries; ++i) {
    const std::string& entry = ed.listItems[static_cast<std::size_t>(i)];
    widest = std::max(widest, static_cast<int>(entry.size()));
    if (PadTo(entry, compareWidth) == fieldText) ed.listCurrent = i;
  }
  if (keepCurrent > 0 && keepCurrent <= entries) ed.listCurrent = keepCurrent;

  int col = f.RightCol + 1, row = f.Row;
  if (75 - widest < f.RightCol + 1) {
    col = 75 - widest;
    row = f.Row + 1;
  }
  if (row > ed.screenRows - 4) row = std::max(std::min(row, ed.screenRows - entries - 2), 1);
  console::Locate(row, std::max(col, 1));

  ed.listWidth = widest;
  ed.listMaxRow = 0;
  ed.listMode = kPickDraw;
  std::string result;
  PickList(ed.listItems, ed.listCurrent, ed.listWidth, ed.listMaxRow, result, ed.listMode, colours);
  state.ListOpen = -1;
  return true;
}


// ---- Leaving a field ------------------------------------------------------------------

std::string RangeMessage(const FieldDef& f, const std::string& rejected, int result) {
  const std::string arrow = std::string("  \xC4\xC4\xC4") + '\x10' + "(" + rejected + ")";
  if (result == kInvalidDate) return "Invalid Date!" + arrow;
  std::string low, high;
  const int type = EffectiveType(f);
  if (type == kDate) {
    low = console::DayToDate(static_cast<int>(f.MinValue));
    high = console::DayToDate(static_cast<int>(f.MaxValue));
  } else if (type == kDateDmy) {
    low = console::DayToDmy(static_cast<int>(f.MinValue));
    high = console::DayToDmy(static_cast<int>(f.MaxValue));
  } else {
    low = console::NumberText(f.MinValue);
    high = console::NumberText(f.MaxValue);
  }
  return "Value out of range!" + arrow + "\r" + low + " .. " + high;
}

// Validates and stores the field that was left. False when it was refused: the previous
// text is back, the message shown and the cursor back in the field.
bool LeaveField(FormText& texts, FieldTable& fields, FormState& state) {
  if (ed.notesActive) {
    ed.notesActive = false;
  }
  if (FormMessageShown()) {
    state.KeyCode = 0;
    ShowFormMessage("");
  }
  const int left = state.PrevField;
  if (state.FieldChanged == 0 || left < 1 || left >= FieldCount(fields)) return true;
  state.FormChanged = -1;
  const int result = StoreField(left, texts, fields);
  const FieldDef& f = fields[left];
  if (result != kStored) {
    // The field gets its previous text back; the saved text stays the valid one, so a
    // second refusal cannot bring back the first rejected text.
    std::string rejected = TextOf(texts, left);
    TextOf(texts, left) = ed.savedText;
    state.FieldChanged = 0;  // it holds its previous text again: no change to store later
    if (f.FieldType != kNotes) ShowFields(left, left, texts, fields);
    ShowFormMessage(RangeMessage(f, rejected, result));
    console::CurrentPlatform().Bell();
    state.CursorPos = 1;
    ed.prevCursor = 1;
    ed.replaceFirst = true;
    state.CurField = static_cast<std::int16_t>(left);
    state.KeyCode = 0;
    ed.returnRequest = false;
    if (f.FieldType == kNotes) StartNotes(f, TextOf(texts, left));
    return false;
  }
  if (f.FieldType != kNotes) ShowFields(left, left, texts, fields);
  if (texts.Columns() > kFormulaColumn) RecalcDependants(state, left, texts, fields);
  return true;
}

// ---- Moving between fields ------------------------------------------------------------

int CursorScreenCol(const FieldDef& f, const FormState& state) {
  if (f.FieldType == kButton) return f.LeftCol + (f.RightCol - f.LeftCol) / 2;
  if (ed.notesActive) return f.LeftCol + ed.notesCol - 1;
  return f.LeftCol + state.CursorPos - 1;
}

// Up and Down: the field on the nearest row above or below with the column rule.
void NeighbourSearch(const FieldTable& fields, FormState& state, int dir) {
  const int first = state.PageStart + 1, last = ed.lastField;
  const FieldDef& cur = fields[state.CurField];
  if (dir > 0 && state.CurField >= last) {
    state.CurField = static_cast<std::int16_t>(last + 1);  // as PgDn
    return;
  }
  if (dir < 0 && state.CurField <= first) {
    state.CurField = state.PageStart;  // previous page
    return;
  }
  const int row = cur.Row, col = CursorScreenCol(cur, state);
  int target = 0;
  for (int i = first; i <= last; ++i) {
    const FieldDef& f = fields[i];
    if (f.Protected != 0 || f.FieldType == kPageHeader) continue;
    if (dir > 0 && f.Row > row && (target == 0 || f.Row < target)) target = f.Row;
    if (dir < 0 && f.Row < row && (target == 0 || f.Row > target)) target = f.Row;
  }
  if (target == 0) {
    state.CurField = static_cast<std::int16_t>(dir > 0 ? last : first);
    return;
  }
  int firstOnRow = 0, pick = 0;
  for (int i = first; i <= last; ++i) {
    const FieldDef& f = fields[i];
    if (f.Protected != 0 || f.FieldType == kPageHeader || f.Row != target) continue;
    if (firstOnRow == 0) firstOnRow = i;
    if (f.LeftCol <= col) pick = i;
  }
  state.CurField = static_cast<std::int16_t>(pick != 0 ? pick : firstOnRow);
}

// ---- Keys -----------------------------------------------------------------------------

// The entry rule of the current field for a typed character; -1 when it is rejected.
int AcceptCharacter(int ch, const std::string& text, int cursorPos, bool& toggle) {
  toggle = false;
  auto oneOf = [ch](std::string_view set) { return set.find(static_cast<char>(ch)) != std::string_view::npos; };
  switch (ed.effType) {
    case kUpperText: return std::toupper(ch);
    case kProperText:
      if (cursorPos == 1 || (cursorPos >= 2 && cursorPos - 2 < static_cast<int>(text.size()) &&
                             text[static_cast<std::size_t>(cursorPos - 2)] == ' '))
        return std::toupper(ch);
      return ch;
    case kInteger:
    case kNumericText:
    case kLongInteger: return oneOf("+- 1234567890") ? ch : -1;
    case kDate:
    case kDateDmy:
    case kTelephone:
    case kNineDigit:
    case kPostalCode: return ch == ' ' || std::isdigit(ch) ? ch : -1;
    case kSingle:
    case kDouble: return oneOf(" +-.1234567890EeDd") ? ch : -1;
    case kMoney: return oneOf(" $+-,.1234567890") ? ch : -1;
    case kChoice: {
      int c = ch < 128 ? std::toupper(ch) : ch;
      if (c == ' ') {
        toggle = true;
        c = !text.empty() && text[0] == ed.choice2 ? ed.choice1 : ed.choice2;
      }
      return c == ed.choice1 || c == ed.choice2 ? c : -1;
    }
    case kButton: return -1;
    default: return ch;
  }
}

// A typed character (32 .. 254). False when the step ends here.
bool CharacterEntry(int ch, FormText& texts, FieldTable& fields, FormState& state) {
  const FieldDef& f = fields[state.CurField];
  std::string& text = TextOf(texts, state.CurField);
  bool toggle = false;
  const int c = AcceptCharacter(ch, text, state.CursorPos, toggle);
  if (c < 0) {
    state.KeyCode = 0;
    return false;  // rejected silently
  }
  if (ed.replaceFirst && IsNumericType(ed.effType)) {
    text.assign(text.size(), ' ');
    state.CursorPos = 1;
  }
  const int length = static_cast<int>(text.size());
  const int pos = state.CursorPos;
  if (pos >= 1 && pos <= length) {
    if (state.InsertMode != 0) {
      const int end = SegmentEnd(pos, length);
      for (int p = end; p > pos; --p) text[static_cast<std::size_t>(p - 1)] = text[static_cast<std::size_t>(p - 2)];
    }
    text[static_cast<std::size_t>(pos - 1)] = static_cast<char>(c);
  }
  ShowText(f, text);
  state.FieldChanged = -1;
  if (ed.effType == kChoice && texts.Columns() > kFormulaColumn) RecalcDependants(state, state.CurField, texts, fields);
  if (!toggle) state.CursorPos = static_cast<std::int16_t>(state.CursorPos + 1);
  return true;
}

// Deletes the character at pos: the rest of its segment moves left, a blank at its end.
void DeleteAt(std::string& text, int pos) {
  const int length = static_cast<int>(text.size());
  if (pos < 1 || pos > length) return;
  const int end = SegmentEnd(pos, length);
  for (int p = pos; p < end; ++p) text[static_cast<std::size_t>(p - 1)] = text[static_cast<std::size_t>(p)];
  text[static_cast<std::size_t>(end - 1)] = ' ';
}

// Step 8: one key by the table. False when the step ends here.
bool HandleKey(FormText& texts, FieldTable& fields, FormState& state, const console::ColourSet& colours) {
  const FieldDef& f = fields[state.CurField];
  std::string& text = TextOf(texts, state.CurField);
  const bool isList = ed.effType == kListChoice, isButton = f.FieldType == kButton;
  const int key = state.KeyCode;

  if (ed.notesActive && NotesKey(key, texts, state, f)) {
    state.KeyCode = 0;
    return true;
  }

  switch (key) {
    case console::kBackspace:
      if (isList || isButton) break;
      state.CursorPos = static_cast<std::int16_t>(state.CursorPos - 1);
      if (state.CursorPos >= 1 && !IsSeparatorPos(state.CursorPos)) {
        if (state.InsertMode != 0)
          DeleteAt(text, state.CursorPos);
        else if (state.CursorPos <= static_cast<int>(text.size()))
          text[static_cast<std::size_t>(state.CursorPos - 1)] = ' ';
        ShowText(f, text, state.CursorPos);
        state.FieldChanged = -1;
      }
      break;
    case console::kLeft: state.CursorPos = static_cast<std::int16_t>(state.CursorPos - 1); break;
    case console::kRight:
      if (isButton)
        state.CurField = static_cast<std::int16_t>(state.CurField + 1);
      else
        state.CursorPos = static_cast<std::int16_t>(state.CursorPos + 1);
      break;
    case console::kHome: state.CursorPos = 1; break;
    case console::kEnd: {
      int after = static_cast<int>(text.size());
      while (after > 0 && IsBlankChar(text[static_cast<std::size_t>(after - 1)])) --after;
      state.CursorPos = static_cast<std::int16_t>(std::min(after + 1, static_cast<int>(text.size())));
      break;
    }
    case console::kIns:
      state.InsertMode = state.InsertMode != 0 ? 0 : -1;
      SetCursorShape(state);
      break;
    case console::kDel:
      if (isList || isButton) break;
      DeleteAt(text, state.CursorPos);
      ShowText(f, text, state.CursorPos);
      state.FieldChanged = -1;
      break;
    case console::kUp: NeighbourSearch(fields, state, -1); break;
    case console::kDown: NeighbourSearch(fields, state, 1); break;
    case console::kEnter:
      if (isList) {
        if (!OpenList(texts, fields, state, colours)) state.CurField = static_cast<std::int16_t>(state.CurField + 1);
      } else {
        state.CurField = static_cast<std::int16_t>(state.CurField + 1);
      }
      break;
    case console::kTab: state.CurField = static_cast<std::int16_t>(state.CurField + 1); break;
    case console::kShiftTab: state.CurField = static_cast<std::int16_t>(state.CurField - 1); break;
    case console::kCtrlHome: state.CurField = static_cast<std::int16_t>(state.PageStart + 1); break;
    case console::kCtrlEnd: state.CurField = static_cast<std::int16_t>(ed.lastField); break;
    case console::kPgUp: state.CurField = state.PageStart; break;
    case console::kPgDn: state.CurField = static_cast<std::int16_t>(ed.lastField + 1); break;
    case console::kF1:
      if (!FormMessageShown()) {
        const std::string help = texts.Columns() > kHelpColumn ? texts(state.CurField, kHelpColumn) : std::string();
        ShowFormMessage(help.empty() ? kNoHelp : std::string_view(help));
      }
      break;
    default:
      if (key >= 32 && key <= 254) {
        if (isList) {
          // The pick list opens and receives the character.
          if (OpenList(texts, fields, state, colours)) {
            console::StuffKeys(std::string(1, static_cast<char>(key)));
          } else {
            state.CurField = static_cast<std::int16_t>(state.CurField + 1);
          }
          state.KeyCode = 0;
          return state.ListOpen == 0;
        }
        if (!CharacterEntry(key, texts, fields, state)) return false;
        break;
      }
      ed.returnRequest = true;  // handed back once the field is completed
      ed.replaceFirst = false;
      return true;
  }
  state.KeyCode = 0;
  ed.replaceFirst = false;
  return true;
}

// Step 9: the cursor leaves the field past either end and never rests on a separator.
void CursorBounds(const FormText& texts, FormState& state) {
  if (ed.notesActive) {
    state.CursorPos = static_cast<std::int16_t>(ed.prevCursor);
    return;
  }
  if (state.CursorPos == ed.prevCursor || state.CurField != state.PrevField) return;
  const int length = static_cast<int>(texts(state.CurField, kTextColumn).size());
  // A cursor on a separator goes on by the distance and direction of the move that
  // brought it there, a step of one key as much as Home, End or a click.
  const int step = state.CursorPos - ed.prevCursor;
  for (int guard = 0; guard <= length + 2; ++guard) {
    if (state.CursorPos > length) {
      state.CurField = static_cast<std::int16_t>(state.CurField + 1);
      state.CursorPos = 1;
      break;
    }
    if (state.CursorPos < 1) {
      state.CurField = static_cast<std::int16_t>(state.CurField - 1);
      state.CursorPos = 1;
      break;
    }
    if (!IsSeparatorPos(state.CursorPos)) break;
    state.CursorPos = static_cast<std::int16_t>(state.CursorPos + step);
  }
  ed.prevCursor = state.CursorPos;
}

// Step 1: the field asked for becomes the current one. False when a page change ends
// the step.
bool EnterField(FormText& texts, FieldTable& fields, FormState& state, const console::ColourSet& colours,
                int& action) {
  const int dir = state.CurField > state.PrevField ? 1 : -1;
  if (!SkipProtected(fields, state, action, dir)) return false;
  if (state.ListOpen != 0) CloseList(state, colours);
  ed.notesActive = false;
  state.ListOpen = 0;
  state.FieldChanged = 0;
  state.PrevField = state.CurField;
  const FieldDef& f = fields[state.CurField];
  std::string& text = TextOf(texts, state.CurField);
  if (f.FieldType != kNotes && f.FieldType != kButton && static_cast<int>(text.size()) != f.Width())
    FitWidth(text, f.Width());
  ed.leftCol = f.LeftCol;
  ed.savedText = text;
  ed.effType = EffectiveType(f);
  ed.mask = MaskOf(ed.effType);
  state.CursorPos = ed.effType == kTelephone ? 2 : 1;
  ed.prevCursor = state.CursorPos;
  ed.replaceFirst = true;
  if (ed.effType == kChoice) {
    ed.choice1 = f.Choices.At(1);
    ed.choice2 = f.Choices.At(3);
  }
  if (f.FieldType == kNotes) StartNotes(f, text);
  return true;
}

// A right click while the list is open: it closes the list as Esc, unless a message is
// shown, which it then only removes. The list was drawn over the window, so it comes off
// first and is drawn again afterwards with the same entry highlighted.
void RightButtonOnList(const FormText& texts, const FieldTable& fields, FormState& state,
                       const console::ColourSet& colours) {
  const int current = ed.listCurrent;
  CloseList(state, colours);
  console::WaitButtonsUp();
  if (FormMessageShown()) {
    ShowFormMessage("");
    OpenList(texts, fields, state, colours, current);
  }
}

// Steps 4 and 5 for a step in which the pick list is open. True when the step goes on
// with a click outside the list.
bool ListStep(FormText& texts, FieldTable& fields, FormState& state, const console::ColourSet& colours) {
  state.KeyCode = 0;
  state.MouseClicks = 0;
  int status = 0, count = 0, x = 0, y = 0;
  console::MousePresses(2, status, count, x, y);
  if (count > 0) {  // the right button: Esc for the list, or it only removes a message
    RightButtonOnList(texts, fields, state, colours);
    return false;
  }
  std::string result;
  PickList(ed.listItems, ed.listCurrent, ed.listWidth, ed.listMaxRow, result, ed.listMode, colours);
  if (result == "\r") {
    std::string& text = TextOf(texts, state.CurField);
    const std::size_t width = text.size();
    text = ed.listItems[static_cast<std::size_t>(std::clamp<int>(ed.listCurrent, 1, static_cast<int>(ed.listItems.size()) - 1))];
    text.resize(width, ' ');
    state.FieldChanged = -1;
    CloseList(state, colours);
    ShowText(fields[state.CurField], text);
    return false;
  }
  if (result == "\x1b") {
    int presses = 0;
    console::MousePresses(2, status, presses, x, y);
    if (presses > 0) {
      RightButtonOnList(texts, fields, state, colours);
    } else {
      CloseList(state, colours);
    }
    return false;
  }
  // A left press outside the list was left unread for us: it closes the list and is
  // handled as a click of this step.
  console::MousePresses(1, status, count, x, y);
  if (count == 0) return false;
  CloseList(state, colours);
  state.MouseClicks = static_cast<std::int16_t>(count);
  state.MouseRow = static_cast<std::int16_t>(y / kCellHeight + 1);
  state.MouseCol = static_cast<std::int16_t>(x / kCellWidth + 1);
  return true;
}

// Step 5: a click on a field of the page, or a click handed back to the caller.
int HandleClick(const FieldTable& fields, FormState& state, int key) {
  int hit = 0;
  for (int i = state.PageStart + 1; i <= ed.lastField; ++i) {
    const FieldDef& g = fields[i];
    if (g.Protected != 0 || g.FieldType == kPageHeader) continue;
    const int bottom = g.FieldType == kNotes ? g.Aux : g.Row;
    if (state.MouseRow >= g.Row && state.MouseRow <= bottom && state.MouseCol >= g.LeftCol &&
        state.MouseCol <= g.RightCol) {
      hit = i;
      break;
    }
  }
  if (hit == 0) {
    ed.returnRequest = true;
    return key;
  }
  if (hit == state.CurField) {
    const FieldDef& f = fields[hit];
    if (ed.effType == kListChoice) {
      key = console::kEnter;
    } else if (ed.effType == kChoice) {
      key = ' ';
    } else if (f.FieldType == kButton) {
      // nothing: the button's code follows
    } else if (ed.notesActive) {
      ed.notesLine = std::clamp(state.MouseRow - f.Row, 0, NotesHeight(f) - 1);
      ed.notesCol = std::clamp(state.MouseCol - f.LeftCol + 1, 1, std::max(f.Width(), 1));
    } else {
      state.CursorPos = static_cast<std::int16_t>(state.MouseCol - f.LeftCol + 1);
    }
    ed.replaceFirst = false;
  } else {
    state.CurField = static_cast<std::int16_t>(hit);
    key = 0;  // a key read in the same step belonged to the field being left
  }
  const FieldDef& now = fields[state.CurField];
  if (now.FieldType == kButton) {
    key = now.Aux;
    PressButton(now);
  }
  return key;
}

void PlaceCursor(const FieldTable& fields, const FormState& state) {
  if (state.ListOpen != 0) return;
  const FieldDef& f = fields[state.CurField];
  if (f.FieldType == kButton)
    console::Locate(f.Row, f.LeftCol + (f.RightCol - f.LeftCol) / 2);
  else if (ed.notesActive)
    console::Locate(f.Row + ed.notesLine, f.LeftCol + ed.notesCol - 1);
  else
    console::Locate(f.Row, f.LeftCol + state.CursorPos - 1);
  console::SetCursorVisible(true);
}

bool TablesUsable(const FormText& texts, const FieldTable& fields) {
  return FieldCount(fields) >= 2 && texts.rows >= FieldCount(fields) && texts.Columns() >= 1;
}

}  // namespace

void PackFields(FormText& texts, const FieldTable& fields) {
  for (int i = 1; i < FieldCount(fields); ++i) {
    const FieldDef& f = fields[i];
    if (f.FieldType == kPageHeader || f.FieldType == kNotes || f.FieldType == kButton) continue;
    std::string& text = TextOf(texts, i);
    FitWidth(text, f.Width());
    PutMaskCharacters(text, EffectiveType(f));
    // A number too wide for its field shows "%" and only its last digits: read back, it
    // would store those digits as the value. The buffer keeps the value it shows.
    if (IsNumericType(EffectiveType(f)) && text.find('%') != std::string::npos) continue;
    StoreField(i, texts, fields);  // storing errors are ignored here
  }
}

void FormEdit(FormText& texts, FieldTable& fields, FormState& state, const console::ColourSet& colours,
              int& action) {
  if (!TablesUsable(texts, fields)) {
    state.KeyCode = static_cast<std::int16_t>(console::ReadKeyNoWait());  // a caller can still leave
    return;
  }
  if (state.PageStart < 0 || state.PageStart >= FieldCount(fields) - 1 ||
      fields[state.PageStart].FieldType != kPageHeader)
    state.PageStart = 0;
  ed.cursorBottom = console::MonochromeController() ? 12 : 7;

  if (action <= kFormStart || !ed.started) {
    StartForm(texts, fields, state);
  } else {
    ed.lastField = LastOfPage(fields, state.PageStart);
  }
  if (action != kFormStep) {
    state.PrevField = 0;
    action = kFormStep;
    SetCursorShape(state);
  }
  if (state.CurField < 0 || state.CurField >= FieldCount(fields)) state.CurField = static_cast<std::int16_t>(state.PageStart + 1);

  // 1. Entering a field.
  if (state.CurField != state.PrevField || ed.returnRequest) {
    if (!EnterField(texts, fields, state, colours, action)) return;
  }
  // 2. Cursor.
  ed.returnRequest = false;
  PlaceCursor(fields, state);

  int key = 0;
  if (state.ListOpen != 0) {
    if (!ListStep(texts, fields, state, colours)) return;
  } else {
    // 3. The keyboard, once, without waiting beyond the next clock tick.
    key = console::ReadKeyNoWait();
    // 4. The mouse: right presses, then left presses.
    int status = 0, count = 0, x = 0, y = 0;
    console::MousePresses(2, status, count, x, y);
    if (count > 0) {
      if (FormMessageShown()) {
        ShowFormMessage("");
      } else {
        key = console::kEsc;
        console::WaitButtonsUp();
      }
    }
    console::MousePresses(1, status, count, x, y);
    state.MouseClicks = static_cast<std::int16_t>(count);
    if (count > 0) {
      state.MouseRow = static_cast<std::int16_t>(y / kCellHeight + 1);
      state.MouseCol = static_cast<std::int16_t>(x / kCellWidth + 1);
    }
  }
  // 5. Clicks.
  if (state.MouseClicks != 0) key = HandleClick(fields, state, key);

  // 6. The key of this step; Enter on a button stands for the button's key.
  state.KeyCode = static_cast<std::int16_t>(key);
  {
    const FieldDef& f = fields[state.CurField];
    if (state.KeyCode == console::kEnter && f.FieldType == kButton && state.CurField == state.PrevField) {
      state.KeyCode = f.Aux;
      PressButton(f);
    }
  }

  // 8. The key table (a click on another field already chose the next field).
  if (state.KeyCode != 0 && state.CurField == state.PrevField) {
    if (!HandleKey(texts, fields, state, colours)) return;
  } else if (state.KeyCode != 0) {
    ed.returnRequest = true;  // a button's key, handed back after the field left is stored
  }

  // 9. Cursor bounds.
  CursorBounds(texts, state);

  // 10. Leaving a field.
  if (state.CurField != state.PrevField || ed.returnRequest) {
    if (!LeaveField(texts, fields, state)) return;
  }

  // 11. Page ends.
  ApplyPageEnds(fields, state, action);
}

}  // namespace kalmira::forms
