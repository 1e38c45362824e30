// The screen image compiler: turns a readable image source into the run-length byte
// table that ShowImage draws. Header-only so that the build tool and the tests share it.
//
// Source format, one statement a line ('#' at the start of a line begins a comment;
// ROWS and COLS are "n" or "n-m", 1-based and inclusive):
//   image Id "name"            enumerator of ImageId and the image's catalogue name
//   rect ROWS COLS             the rectangle the image covers
//   base ATTR                  attribute of every cell no area or shadow changes
//   fill shade|blank           shade: cells outside every frame and every attribute
//                              area show the shade character; blank: all blanks
//   frame ROWS COLS            double-line frame on the rectangle's border
//   divider ROW COLS           divider across a frame: left tee, double line, right tee
//   shadow ROWS COLS           attribute 8 there, characters unchanged
//   attr ATTR ROWS COLS        attribute area: blanks where no frame or text stands
//   text ROW COL "text"        text from ROW, COL; the text is everything between the
//                              first and the last double quote of the line (UTF-8)
// The cells are composed in this order: fill, frames, dividers, attributes, texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../src/console/cp437.h"

namespace kalmira::imgc {

inline constexpr std::uint8_t kShade = 177;        // ▒
inline constexpr std::uint8_t kButtonLeft = 221;   // ▌
inline constexpr std::uint8_t kButtonRight = 222;  // ▐
inline constexpr std::uint8_t kShadowAttr = 8;
inline constexpr std::uint8_t kButtonAttr = 112;

struct ImageCell {
  std::uint8_t ch = 32;
  std::uint8_t attr = 0;
  // Character and attribute count together: EncodeImage joins neighbours by this comparison, so
  // two blanks of different attributes end a run.
  bool operator==(const ImageCell&) const = default;
};

struct Image {
  std::string id;    // ImageId enumerator
  std::string name;  // catalogue name
  int top = 0, left = 0, bottom = 0, right = 0;
  std::vector<ImageCell> cells;  // the rectangle, row by row
  // row and col are screen positions, not offsets, and must lie in the rectangle. With rows 5-10
  // and columns 10-19 a row holds 10 cells, so At(6, 12) is cell 1 * 10 + 2 = 12.
  ImageCell& At(int row, int col) { return cells[(row - top) * (right - left + 1) + (col - left)]; }
  const ImageCell& At(int row, int col) const {
    return cells[(row - top) * (right - left + 1) + (col - left)];
  }
};

// One of the two is set: a successful compile leaves error empty, and the first error found ends
// the work without an image.
struct CompileResult {
  std::optional<Image> image;
  std::string error;  // "file:line: message" when image is empty
};

namespace detail {

// A rectangle with all four edges included. line is the source line of its statement, kept so that
// a later check can name both parties of a conflict.
struct Area {
  int top, left, bottom, right;
  int line;
  bool Contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
  // Because the edges are included, sharing one row or column is enough: rows 1-3 and 3-5 meet,
  // rows 1-3 and 4-5 do not.
  bool Overlaps(const Area& o) const {
    return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
  }
  bool Inside(const Area& o) const {
    return top >= o.top && bottom <= o.bottom && left >= o.left && right <= o.right;
  }
};

struct AttrArea {
  Area area;
  int attr;
};

struct TextItem {
  int row, col;
  // One code page 437 byte for each character, so the size is the width in cells. "▌OK▐" takes 8
  // bytes in UTF-8 but 4 here.
  std::vector<std::uint8_t> chars;
  int line;
};

// Carries an error out of the inRect lambda, which cannot itself return from CompileImage.
struct Failure {
  int line;
  std::string message;
};

// Strips carriage returns too, so sources with CR LF line ends compile alike; Words would
// otherwise keep the CR as part of the last word. The result is a view into the caller's text.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

inline std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Digits only, so signs and blanks fail. The limit of four characters keeps the value at 9999 or
// below, which cannot overflow; out is untouched on failure.
inline bool ParseInt(std::string_view s, int& out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  out = v;
  return true;
}

// "n" or "n-m" with n <= m.
inline bool ParseRange(std::string_view s, int& lo, int& hi) {
  auto dash = s.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseInt(s, lo)) return false;
    hi = lo;
    return true;
  }
  // ParseInt also refuses malformed ranges: "5-" leaves an empty second number and "1-2-3" leaves
  // "2-3". lo and hi may already be changed when the result is false, so callers must drop them.
  return ParseInt(s.substr(0, dash), lo) && ParseInt(s.substr(dash + 1), hi) && lo <= hi;
}

inline std::string Where(const Area& a) {
  return "rows " + std::to_string(a.top) + "-" + std::to_string(a.bottom) + ", columns " +
         std::to_string(a.left) + "-" + std::to_string(a.right);
}

}  // namespace detail

// Compiles one image source; `file` only names the source in error messages.
inline CompileResult CompileImage(std::string_view source, std::string_view file) {
  using namespace detail;
  // Statements are first only collected, then checked against each other, then drawn. Their order
  // in the source therefore has no effect on the picture, and a frame may come before the rect
  // that must contain it.
  Image img;
  std::optional<Area> rect;
  // Optional, because 0 is a valid attribute and false means a blank fill; only an empty value
  // tells that the statement is missing.
  std::optional<int> base;
  std::optional<bool> shade;
  std::vector<Area> frames, shadows;
  std::vector<std::pair<int, Area>> dividers;  // row, columns as an area
  std::vector<AttrArea> areas;
  std::vector<TextItem> texts;
  int imageLine = 0;

  auto fail = [&](int line, const std::string& message) {
    CompileResult r;
    r.error = std::string(file) + ":" + std::to_string(line) + ": " + message;
    return r;
  };

  int lineNo = 0;
  std::size_t pos = 0;
  // The <= gives the text after the last line feed its own turn, even when it is empty. At the end
  // of the source pos becomes size + 1, which stops the loop.
  while (pos <= source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = Trim(source.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;

    // Quoted part (image name, text) is taken from the first to the last quote.
    std::string_view quoted;
    bool hasQuote = false;
    std::string_view head = line;
    if (auto q1 = line.find('"'); q1 != std::string_view::npos) {
      // Searching from the back lets the text hold quotes itself: "say "hi"" yields say "hi". A
      // single quote is found at the same place by both searches.
      auto q2 = line.rfind('"');
      if (q2 == q1) return fail(lineNo, "unterminated quoted text");
      quoted = line.substr(q1 + 1, q2 - q1 - 1);
      hasQuote = true;
      head = line.substr(0, q1);
      if (!Trim(line.substr(q2 + 1)).empty()) return fail(lineNo, "unexpected words after the quoted text");
    }
    auto w = Words(head);
    if (w.empty()) return fail(lineNo, "statement expected before the quoted text");
    std::string_view kw = w[0];
    // The word count includes the keyword but not the quoted part, so a text statement needs 3
    // words and a quote. A quote on a statement that takes none is refused as well.
    auto need = [&](std::size_t words, bool quote) { return w.size() == words && hasQuote == quote; };
    auto range2 = [&](std::string_view rows, std::string_view cols, Area& a) {
      // The line is stored here for every shape, as the later checks report their errors long
      // after lineNo has moved on.
      a.line = lineNo;
      return ParseRange(rows, a.top, a.bottom) && ParseRange(cols, a.left, a.right);
    };

    if (kw == "image") {
      if (!need(2, true) || quoted.empty()) return fail(lineNo, "expected: image Id \"name\"");
      if (!img.id.empty()) return fail(lineNo, "second image statement");
      img.id = std::string(w[1]);
      img.name = std::string(quoted);
      imageLine = lineNo;
    } else if (kw == "rect") {
      Area a;
      if (!need(3, false) || !range2(w[1], w[2], a)) return fail(lineNo, "expected: rect ROWS COLS");
      if (rect) return fail(lineNo, "second rect statement");
      // These limits also let each edge fit the single byte that EncodeImage gives it, and bound
      // an image to 2000 cells.
      if (a.top < 1 || a.bottom > 25 || a.left < 1 || a.right > 80)
        return fail(lineNo, "rectangle " + Where(a) + " is not on the 80x25 screen");
      rect = a;
    } else if (kw == "base") {
      int v;
      if (!need(2, false) || !ParseInt(w[1], v) || v > 255) return fail(lineNo, "expected: base ATTR (0-255)");
      if (base) return fail(lineNo, "second base statement");
      base = v;
    } else if (kw == "fill") {
      if (!need(2, false) || (w[1] != "shade" && w[1] != "blank"))
        return fail(lineNo, "expected: fill shade|blank");
      if (shade) return fail(lineNo, "second fill statement");
      shade = w[1] == "shade";
    } else if (kw == "frame" || kw == "shadow") {
      Area a;
      if (!need(3, false) || !range2(w[1], w[2], a))
        return fail(lineNo, "expected: " + std::string(kw) + " ROWS COLS");
      (kw == "frame" ? frames : shadows).push_back(a);
    } else if (kw == "divider") {
      Area a;
      int row;
      // ParseInt comes first to refuse a range of rows; range2 then reads the same word again,
      // which makes top and bottom both equal to row.
      if (!need(3, false) || !ParseInt(w[1], row) || !range2(w[1], w[2], a))
        return fail(lineNo, "expected: divider ROW COLS");
      dividers.push_back({row, a});
    } else if (kw == "attr") {
      int v;
      Area a;
      if (!need(4, false) || !ParseInt(w[1], v) || v > 255 || !range2(w[2], w[3], a))
        return fail(lineNo, "expected: attr ATTR ROWS COLS");
      areas.push_back({a, v});
    } else if (kw == "text") {
      TextItem t;
      t.line = lineNo;
      if (!need(3, true) || !ParseInt(w[1], t.row) || !ParseInt(w[2], t.col))
        return fail(lineNo, "expected: text ROW COL \"text\"");
      std::size_t i = 0;
      while (i < quoted.size()) {
        char32_t u = cp437::DecodeUtf8(quoted, i);
        // FromUnicode results of 0 or less count as having no code, and U+FFFD, the replacement
        // character, is refused whatever it maps to.
        int ch = u == 0x20 ? 32 : cp437::FromUnicode(u);
        if (u == 0xFFFD || ch <= 0) {
          std::string glyph;
          cp437::AppendUtf8(glyph, u);
          return fail(lineNo, "character '" + glyph + "' has no code page 437 code");
        }
        t.chars.push_back(static_cast<std::uint8_t>(ch));
      }
      if (t.chars.empty()) return fail(lineNo, "empty text");
      texts.push_back(std::move(t));
    } else {
      return fail(lineNo, "unknown statement '" + std::string(kw) + "'");
    }
  }

  if (img.id.empty()) return fail(1, "missing image statement");
  if (!rect) return fail(imageLine, "missing rect statement");
  if (!base) return fail(imageLine, "missing base statement");
  if (!shade) return fail(imageLine, "missing fill statement");

  const Area& R = *rect;
  auto inRect = [&](const Area& a, const char* what) -> std::optional<Failure> {
    // Drawing relies on this check, since At does plain index arithmetic. It also catches row or
    // column 0, which the parser lets through but which lies before the rectangle's first possible
    // cell.
    if (!a.Inside(R))
      return Failure{a.line, std::string(what) + " at " + Where(a) + " lies outside the image rectangle " + Where(R)};
    return std::nullopt;
  };

  // Geometry checks.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Area& f = frames[i];
    if (auto e = inRect(f, "frame")) return fail(e->line, e->message);
    // At least three rows and three columns are needed: rows 2-4 leave row 3 inside, rows 2-3
    // leave nothing between the borders.
    if (f.bottom - f.top < 2 || f.right - f.left < 2)
      return fail(f.line, "frame at " + Where(f) + " has no inside");
    // Nested frames count as overlapping too. Each pair is compared once, and the message is
    // placed at the frame that comes later in the source.
    for (std::size_t j = 0; j < i; ++j)
      if (f.Overlaps(frames[j])) return fail(f.line, "frame overlaps the frame of line " + std::to_string(frames[j].line));
  }
  for (std::size_t i = 0; i < dividers.size(); ++i) {
    const auto& [row, d] = dividers[i];
    // Since frames never overlap, at most one can match. The row must lie strictly between the
    // borders so that the tees never replace a corner, and lying within a checked frame also
    // places the divider inside the image rectangle.
    const Area* owner = nullptr;
    for (const Area& f : frames)
      if (row > f.top && row < f.bottom && d.left == f.left && d.right <= f.right) owner = &f;
    if (!owner)
      return fail(d.line, "divider on row " + std::to_string(row) + " does not start on the left side of a frame");
    // Leaves room for at least one line character between the two tees.
    if (d.right - d.left < 2) return fail(d.line, "divider is too short");
    // Only the row is compared, so one row takes one divider even when two frames stand side by
    // side.
    for (std::size_t j = 0; j < i; ++j)
      if (dividers[j].first == row) return fail(d.line, "second divider on row " + std::to_string(row));
  }
  std::vector<Area> painted;  // shadows and attribute areas never overlap
  for (const Area& s : shadows) {
    if (auto e = inRect(s, "shadow")) return fail(e->line, e->message);
    for (const Area& f : frames)
      if (s.Overlaps(f)) return fail(s.line, "shadow overlaps the frame of line " + std::to_string(f.line));
    painted.push_back(s);
  }
  for (const AttrArea& a : areas) {
    if (auto e = inRect(a.area, "attribute area")) return fail(e->line, e->message);
    // Each attribute area is compared with all shadows and with the areas before it, so no cell
    // gets its attribute from two of these. Frames are not compared here: an area may lie across a
    // frame and colour it.
    for (const Area& p : painted)
      if (a.area.Overlaps(p))
        return fail(a.area.line, "attribute area overlaps the area of line " + std::to_string(p.line));
    painted.push_back(a.area);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextItem& t = texts[i];
    // The last column is included, hence the - 1: four characters from column 10 cover columns
    // 10-13. Texts may not share a cell with each other, but may stand on frames, shadows and
    // attribute areas.
    Area a{t.row, t.col, t.row, t.col + static_cast<int>(t.chars.size()) - 1, t.line};
    if (auto e = inRect(a, "text")) return fail(e->line, e->message);
    for (std::size_t j = 0; j < i; ++j) {
      const TextItem& o = texts[j];
      Area b{o.row, o.col, o.row, o.col + static_cast<int>(o.chars.size()) - 1, o.line};
      if (a.Overlaps(b)) return fail(t.line, "text overlaps the text of line " + std::to_string(o.line));
    }
  }

  // Composition.
  img.top = R.top;
  img.left = R.left;
  img.bottom = R.bottom;
  img.right = R.right;
  // Every cell starts as a blank in the base attribute; the steps below change characters and
  // attributes separately, so neither disturbs the other.
  img.cells.assign(static_cast<std::size_t>((R.bottom - R.top + 1) * (R.right - R.left + 1)),
                   ImageCell{32, static_cast<std::uint8_t>(*base)});
  for (int r = R.top; r <= R.bottom; ++r)
    for (int c = R.left; c <= R.right; ++c) {
      // A frame covers its whole inside, not just its border. Shadows are left out on purpose of
      // the test's result: under a shade fill their cells keep the shade character and change only
      // in attribute.
      bool covered = false;
      for (const Area& f : frames) covered = covered || f.Contains(r, c);
      for (const AttrArea& a : areas) covered = covered || a.area.Contains(r, c);
      if (*shade && !covered) img.At(r, c).ch = kShade;
    }
  for (const Area& f : frames) {
    // The border loops leave out the corners, which get their own characters below.
    for (int c = f.left + 1; c < f.right; ++c) img.At(f.top, c).ch = img.At(f.bottom, c).ch = 205;
    for (int r = f.top + 1; r < f.bottom; ++r) img.At(r, f.left).ch = img.At(r, f.right).ch = 186;
    img.At(f.top, f.left).ch = 201;
    img.At(f.top, f.right).ch = 187;
    img.At(f.bottom, f.left).ch = 200;
    img.At(f.bottom, f.right).ch = 188;
  }
  for (const auto& [row, d] : dividers) {
    // Dividers must follow the frames, because the left tee replaces the side character 186 drawn
    // there.
    img.At(row, d.left).ch = 204;
    for (int c = d.left + 1; c < d.right; ++c) img.At(row, c).ch = 205;
    img.At(row, d.right).ch = 185;
  }
  for (const Area& s : shadows)
    for (int r = s.top; r <= s.bottom; ++r)
      for (int c = s.left; c <= s.right; ++c) img.At(r, c).attr = kShadowAttr;
  for (const AttrArea& a : areas)
    for (int r = a.area.top; r <= a.area.bottom; ++r)
      for (int c = a.area.left; c <= a.area.right; ++c) img.At(r, c).attr = static_cast<std::uint8_t>(a.attr);
  // Texts come last and so win over borders and dividers, as for a title set into a frame's top
  // line. Only the character changes; the cell keeps the attribute it has.
  for (const TextItem& t : texts)
    for (std::size_t i = 0; i < t.chars.size(); ++i) img.At(t.row, t.col + static_cast<int>(i)).ch = t.chars[i];

  // Buttons: every "▌"..."▐" stands exactly on an attribute-112 stretch of its row.
  for (const TextItem& t : texts) {
    // Column of the button half still waiting for its right end, or -1. It starts anew with each
    // text, so a button cannot be split over two text statements.
    int open = -1;
    for (std::size_t i = 0; i < t.chars.size(); ++i) {
      int col = t.col + static_cast<int>(i);
      if (t.chars[i] == kButtonLeft) {
        if (open >= 0) return fail(t.line, "button opened at column " + std::to_string(open) + " is not closed");
        open = col;
      } else if (t.chars[i] == kButtonRight) {
        if (open < 0) return fail(t.line, "button closed at column " + std::to_string(col) + " was not opened");
        // Looks at the finished cells, so it has to run after all attributes are painted. A button
        // on columns 10-13 needs attribute 112 in all four, its two end characters included.
        for (int c = open; c <= col; ++c)
          if (img.At(t.row, c).attr != kButtonAttr)
            return fail(t.line, "button at columns " + std::to_string(open) + "-" + std::to_string(col) +
                                    " is not in attribute 112 at column " + std::to_string(c));
        // The cells on both sides must have another attribute, so two buttons on a row need a gap
        // between them. The comparisons with R.left and R.right come first to keep At within the
        // image when a button touches the edge.
        if ((open > R.left && img.At(t.row, open - 1).attr == kButtonAttr) ||
            (col < R.right && img.At(t.row, col + 1).attr == kButtonAttr))
          return fail(t.line, "attribute-112 area around the button at columns " + std::to_string(open) + "-" +
                                  std::to_string(col) + " is wider than the button");
        open = -1;
      }
    }
    if (open >= 0) return fail(t.line, "button opened at column " + std::to_string(open) + " is not closed");
  }

  CompileResult result;
  result.image = std::move(img);
  return result;
}

// Run-length encoding: equal neighbours (also across rows) become runs of up to 256
// cells when that saves bytes; a cell holding character 7 is always a run.
inline std::vector<std::uint8_t> EncodeImage(const Image& img) {
  // The table begins with the rectangle in the order top, left, bottom, right; the cells follow
  // without row marks, so a reader must work out the row ends from the width.
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(img.top), static_cast<std::uint8_t>(img.left),
                                   static_cast<std::uint8_t>(img.bottom), static_cast<std::uint8_t>(img.right)};
  const auto& cells = img.cells;
  std::size_t i = 0;
  while (i < cells.size()) {
    // Counts the cells equal to the one at i, itself included. The limit of 256 keeps n - 1 within
    // a byte: 300 equal cells become a run of 256, stored as 255, and a run of 44, stored as 43.
    std::size_t n = 1;
    while (i + n < cells.size() && n < 256 && cells[i + n] == cells[i]) ++n;
    // A run costs 4 bytes and a plain cell 2, so three equal cells save 2 bytes and two save none.
    // As 7 also marks a run, a plain cell with that character would be misread; even a single one
    // is written as 7, 0, 7, attribute.
    if (n >= 3 || cells[i].ch == 7) {
      out.insert(out.end(), {7, static_cast<std::uint8_t>(n - 1), cells[i].ch, cells[i].attr});
    } else {
      for (std::size_t k = 0; k < n; ++k) out.insert(out.end(), {cells[i].ch, cells[i].attr});
    }
    i += n;
  }
  return out;
}

}  // namespace kalmira::imgc
