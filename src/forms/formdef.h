// Form definitions: the field table, its string table (FormText), the field type
// codes, the editing state shared by a module and the form editor, and the reader of
// form definition text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::forms {

// Field type codes (FieldDef::FieldType).
inline constexpr int kPageHeader = 0;
inline constexpr int kText = 1;
inline constexpr int kUpperText = 2;
inline constexpr int kInteger = 3;
inline constexpr int kSingle = 4;
inline constexpr int kDouble = 5;
inline constexpr int kDate = 6;          // month first, MM-DD-YYYY
inline constexpr int kTelephone = 7;     // (###) ###-####
inline constexpr int kNineDigit = 8;     // ###-##-####
inline constexpr int kPostalCode = 9;    // #####-####
inline constexpr int kMoney = 10;
inline constexpr int kAlias = 11;        // governed by the type in Aux
inline constexpr int kChoice = 14;       // two-letter choice
inline constexpr int kNumericText = 16;
inline constexpr int kNotes = 17;
inline constexpr int kLongInteger = 18;
inline constexpr int kDateDmy = 19;      // day first, DD-MM-YYYY
inline constexpr int kListChoice = 22;
inline constexpr int kProperText = 23;
inline constexpr int kButton = 24;

// A fixed 8-character member, blank padded; longer texts are cut to 8.
struct Char8 {
  std::array<char, 8> c{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

  Char8() = default;
  Char8(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
  Char8(const char* s) { Assign(s); }       // NOLINT
  Char8(const std::string& s) { Assign(s); }  // NOLINT
  void Assign(std::string_view s) {
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = i < s.size() ? s[i] : ' ';
  }
  std::string_view View() const { return {c.data(), c.size()}; }
  std::string Str() const { return std::string(View()); }
  // Without trailing blanks (and NULs).
  std::string Trimmed() const {
    std::size_t n = c.size();
    while (n > 0 && (c[n - 1] == ' ' || c[n - 1] == '\0')) --n;
    return std::string(c.data(), n);
  }
  // 1-based character, blank beyond the end.
  char At(int pos) const { return pos >= 1 && pos <= 8 ? c[pos - 1] : ' '; }
  bool operator==(const Char8& o) const { return c == o.c; }
};

// One element of the field table: a field, or (FieldType 0) a page header.
struct FieldDef {
  std::int16_t Position = 0;   // field: 1-based byte position in the record buffer; header: field count
  std::int16_t Row = 0;        // field: screen row; header: record length
  std::int16_t LeftCol = 0;
  std::int16_t RightCol = 0;
  std::int16_t StoreLen = 0;   // bytes of a text field in the record buffer; 0 = not stored
  std::int16_t FieldType = 0;
  Char8 Choices;               // type 14: the two letters at positions 1 and 3
  std::int16_t Reserved1 = 0;
  std::int16_t Reserved2 = 0;
  Char8 FieldName;
  std::int16_t Decimals = 0;   // negative: free format
  std::int16_t FileNum = 0;    // header: number of the open data file
  std::int16_t Protected = 0;  // -1: the cursor never stops here
  std::int16_t Aux = 0;        // button key code, notes bottom row, alias type; header: notes file
  double MinValue = 0;
  double MaxValue = 0;
  Char8 Currency;              // type 10: sign shown in place of "$"

  int Width() const { return RightCol - LeftCol + 1; }
};

using FieldTable = std::vector<FieldDef>;

// A two-dimensional table of texts, rows 0 .. UpperRow(), columns 0 .. Columns() - 1.
struct TextTable {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> cells;

  TextTable() = default;
  TextTable(int upperRow, int columns) { Dim(upperRow, columns); }
  // Re-dimensions to (0 .. upperRow, 0 .. columns - 1), all texts empty.
  void Dim(int upperRow, int columns) {
    rows = upperRow + 1;
    cols = columns;
    cells.assign(static_cast<std::size_t>(rows) * cols, std::string());
  }
  int UpperRow() const { return rows - 1; }
  int Columns() const { return cols; }
  bool Has(int i, int k) const { return i >= 0 && i < rows && k >= 0 && k < cols; }
  std::string& operator()(int i, int k) { return cells[static_cast<std::size_t>(i) * cols + k]; }
  const std::string& operator()(int i, int k) const {
    return cells[static_cast<std::size_t>(i) * cols + k];
  }
};

// The form's string table (0 .. n, 0 .. 2): column 0 the field texts with the record
// buffer in (0, 0), column 1 the help texts, column 2 the prepared formulas.
using FormText = TextTable;

inline constexpr int kTextColumn = 0;
inline constexpr int kHelpColumn = 1;
inline constexpr int kFormulaColumn = 2;

// The editing state shared by a module and the form editor (twelve int16 members).
struct FormState {
  std::int16_t PageStart = 0;
  std::int16_t CurField = 0;
  std::int16_t PrevField = 0;
  std::int16_t FieldChanged = 0;
  std::int16_t KeyCode = 0;
  std::int16_t CursorPos = 1;
  std::int16_t InsertMode = 0;
  std::int16_t MouseClicks = 0;
  std::int16_t MouseRow = 0;
  std::int16_t MouseCol = 0;
  std::int16_t ListOpen = 0;
  std::int16_t FormChanged = 0;
};

// The system-wide choice table of list-choice fields (0 .. r, 0 .. c): column k holds in
// row 0 a comma-separated list of field numbers and in rows 1 .. r the entries of list k.
// It starts as a single empty cell.
TextTable& ChoiceTable();

// Type that governs typing, storing, unpacking, formatting and formulas (11 -> Aux).
inline int EffectiveType(const FieldDef& f) { return f.FieldType == kAlias ? f.Aux : f.FieldType; }

// Table elements for forms built in code; the members not named stay 0 or blank.
FieldDef MakePageHeader(int fieldCount, int recordLength);
FieldDef MakeField(int position, int row, int leftCol, int rightCol, int storeLen, int fieldType,
                   std::string_view name, int decimals = 0, double minValue = 0, double maxValue = 0);

// Index of the last field of the page whose header is at pageStart.
int LastFieldOfPage(const FieldTable& fields, int pageStart);
// True when element i is a page header that continues the chain of pages.
bool IsPageHeader(const FieldTable& fields, int i);

// Reads a one-page form definition text: header, n fields, n + 1 help strings and
// n + 1 formula strings. Single quotes in help and formula strings become double
// quotes; every non-empty formula is prepared against the whole field table.
// False (tables left as far as they were read) when the text is malformed.
bool ReadFormDefinition(std::string_view text, FieldTable& fields, FormText& texts);

// Prepares every non-empty formula of column 2 (for forms built in code).
void PrepareFormulas(const FieldTable& fields, FormText& texts);

}  // namespace kalmira::forms
