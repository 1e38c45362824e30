/*
 * Turns the formulas of form fields into values and carries a change in one field on to the fields
 * that depend on it. PrepareFormula swaps field names for fixed-length tokens, and the
 * recalculation finds dependants by searching for these tokens, so the formulas in texts must be
 * prepared first. RecalcField puts current values in place of the tokens; for a numeric target the
 * Evaluator then shrinks the text, one operation at a time, to a single number. The result goes
 * back into texts, where the next dependent field reads it.
 */
#include "forms/qscalc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

#include "console/dates.h"
#include "console/numtext.h"
#include "console/textlib.h"
#include "forms/recordio.h"

namespace kalmira::forms {

using console::NumberText;
using console::TextValue;
using console::TrimmedNumberText;

// NumberText puts a blank before the digits, so field 3 gives "F 3", padded to kTokenLength. The
// blank after the digits matters too: Recalc searches for "F 1 " and therefore does not hit field
// 12.
std::string ReferenceToken(int fieldIndex) {
  std::string token(1, 'F');
  token += NumberText(static_cast<double>(fieldIndex));
  token.resize(kTokenLength, ' ');
  return token;
}

namespace {

// Codes 60 to 62, the signs < = >, fall between the two ranges and so end a name, as do blanks,
// brackets and + - * /. Bytes from 128 up count as word characters, which is why callers cast to
// unsigned char.
bool IsWordChar(unsigned char c) { return (c >= 48 && c <= 59) || c >= 63; }

// Position of the first whole-word occurrence of name at or after from, or npos.
std::size_t FindWord(const std::string& text, const std::string& name, std::size_t from) {
  for (std::size_t p = text.find(name, from); p != std::string::npos; p = text.find(name, p + 1)) {
    bool startOk = p == 0 || !IsWordChar(static_cast<unsigned char>(text[p - 1]));
    std::size_t after = p + name.size();
    bool endOk = after >= text.size() || !IsWordChar(static_cast<unsigned char>(text[after]));
    if (startOk && endOk) return p;
  }
  return std::string::npos;
}

}  // namespace

// Names are replaced in index order, each at all its whole-word places before the next is tried,
// so of two fields with the same name the lower index wins. With AGE as field 3, "AGE*2" becomes
// the padded token "F 3" followed by "*2".
std::string PrepareFormula(std::string_view formula, const FieldTable& fields) {
  std::string text(formula);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].FieldType == kPageHeader) continue;
    std::string name = fields[i].FieldName.Trimmed();
    if (name.empty()) continue;
    std::string token = ReferenceToken(static_cast<int>(i));
    // The search goes on after each inserted token, so a name that occurs inside its own
    // token cannot be replaced again.
    std::size_t from = 0;
    for (std::size_t p; (p = FindWord(text, name, from)) != std::string::npos;) {
      text.replace(p, name.size(), token);
      from = p + token.size();
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------
// The text-substituting evaluator.

namespace {

// Half pi rounded to a 32-bit float, about 4.4E-8 above the double value. Results built on it
// carry that difference: ARCCOS of 0 gives exactly this number.
constexpr double kHalfPiSingle = 1.57079637050629;
constexpr int kMaxDepth = 200;        // nesting of parentheses
constexpr long kMaxSteps = 100000;    // substitutions of one evaluation

struct Constant {
  std::string name;
  std::string value;
};

const std::vector<Constant>& ConstantTable() {
  static const std::vector<Constant> table = {
      {"PI", "3.14159265358979323846"},
      {"e", "2.71828182845904523536"},
      // Without the number text's leading blank: blanks are already gone when constants
      // are replaced, and a blank in front of a right operand would cut it off.
      {"@TODAY", TrimmedNumberText(static_cast<double>(console::TodayDay()))},
  };
  return table;
}

// The order matters twice. The index selects the case in Function, and Functions searches for
// plain substrings, so a longer name must stand before the names it contains: ARCSINH before
// ARCSIN and SINH, and those before SIN.
const char* const kFunctions[] = {"ARCSINH", "ARCCOSH", "ARCTANH", "ARCSECH", "ARCCSCH", "ARCCOTH",
                                  "ARCSIN",  "ARCCOS",  "ARCSEC",  "ARCCSC",  "ARCCOT",  "SINH",
                                  "TANH",    "SECH",    "CSCH",    "COTH",    "SEC",     "CSC",
                                  "COT",     "SIN",     "COS",     "TAN",     "ATN",     "LOG",
                                  "EXP",     "SQR",     "CLG",     "ABS",     "NOT"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
double Sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// A text that already is a number: its value written as a trimmed number text gives the
// text back (or the text without its leading "+").
bool IsNumberText(const std::string& s) {
  std::string t = TrimmedNumberText(TextValue(s));
  return s == t || s == "+" + t;
}

// Nearest 32-bit integer (halves to even); false when the value does not fit.
bool ToLong(double v, std::int32_t& out) {
  if (!std::isfinite(v)) return false;
  // The range is tested on the rounded value and before the cast, because casting a double that
  // does not fit is undefined. 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(v);
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<std::int32_t>(r);
  return true;
}

struct Operand {
  std::size_t start = 0;  // first character (left) or one past the last (right)
  double value = 0;
};

// Holds the expression as text in E and reduces it in place. A stage finds an operator, reads the
// numbers around it with Left and Right, and lets Substitute write the result there, so
// intermediate results are only as exact as their number text. After a Substitute the stage must
// return on error or done, because E is then unusable or final.
struct Evaluator {
  std::string E;
  int depth = 0;
  bool error = false;
  // Ends the evaluation at once, so a result such as -5 or 1E+20 is not scanned again for signs,
  // and doneValue keeps the full double instead of its text.
  bool done = false;   // a substitution left only the result
  double doneValue = 0;
  // Counted per Evaluator: a nested one starts again at 0.
  long steps = 0;

  // Left operand of the operator at op: the number that ends right before it.
  Operand Left(std::size_t op) const {
    std::size_t j = op;
    bool expTaken = false, signTaken = false;
    while (j > 0) {
      char c = E[j - 1];
      if (IsDigit(c) || c == '.') {
        --j;
      } else if (c == 'D' || c == 'E') {
        if (expTaken) break;
        expTaken = true;
        signTaken = false;
        --j;
      } else if (c == '+' || c == '-') {
        // A sign after a digit or point is an operator and ends the number; any other sign belongs
        // to it. So the left operand of * is 2 in 3-2*4, but the whole of 1E+20 in 1E+20*2.
        if (j >= 2 && (IsDigit(E[j - 2]) || E[j - 2] == '.')) break;
        if (signTaken) break;
        signTaken = true;
        --j;
      } else {
        break;
      }
    }
    return {j, TextValue(std::string_view(E).substr(j, op - j))};
  }

  // Right operand starting at p: the number at the start of the rest of the text.
  Operand Right(std::size_t p) const {
    std::string_view rest = p < E.size() ? std::string_view(E).substr(p) : std::string_view();
    double v = TextValue(rest);
    if (rest == TrimmedNumberText(v)) return {E.size(), v};
    // TextValue gives the value but not its length, so this scan walks over the same characters to
    // find the end. In 2*-3+1 it passes -3 and stops at the +, which follows neither D nor E.
    std::size_t k = p;
    if (k < E.size() && ((E[k] == '+' && v > 0) || (E[k] == '-' && v < 0))) ++k;
    bool point = false, exponent = false;
    while (k < E.size()) {
      char c = E[k];
      if (IsDigit(c)) {
        ++k;
      } else if (c == '.' && !point) {
        point = true;
        ++k;
      } else if ((c == 'D' || c == 'E') && !exponent) {
        exponent = true;
        ++k;
      } else if ((c == '+' || c == '-') && k > p && (E[k - 1] == 'D' || E[k - 1] == 'E')) {
        ++k;
      } else {
        break;
      }
    }
    return {k, v};
  }

  // Replaces E[from, to) by the number text of value. Non-finite values are errors.
  bool Substitute(std::size_t from, std::size_t to, double value) {
    if (!std::isfinite(value) || ++steps > kMaxSteps) {
      error = true;
      return false;
    }
    std::string result = TrimmedNumberText(value);
    // Replacing 2*4 in 3-2*4 leaves 3-8. When nothing remains on either side, E equals result and
    // the evaluation is done.
    E = E.substr(0, from) + result + (to < E.size() ? E.substr(to) : std::string());
    if (E == result) {
      done = true;
      doneValue = value;
    }
    return true;
  }

  bool Stop() const { return error || done; }

  void Constants() {
    for (const Constant& c : ConstantTable()) {
      for (std::size_t p; (p = E.find(c.name)) != std::string::npos;) {
        std::size_t quotes = 0;
        // An odd number of quotes up to here means the name stands inside a quoted text and must
        // stay as it is.
        for (std::size_t i = 0; i <= p; ++i) quotes += E[i] == '"';
        if (quotes % 2 == 1) break;
        E.replace(p, c.name.size(), c.value);
      }
    }
  }

  // Parentheses: each group evaluated by a nested evaluation, left to right.
  void Parentheses() {
    std::size_t open = 0, close = 0;
    for (char c : E) open += c == '(', close += c == ')';
    // A leading % is the mark EvaluateExpression puts on a failed expression, so a marked text
    // fails again instead of being computed.
    if (open != close || (!E.empty() && E[0] == '%')) {
      error = true;
      return;
    }
    for (std::size_t p; (p = E.find('(')) != std::string::npos;) {
      int m = console::MatchingParen(std::string_view(E).substr(p));
      if (m == 0) {
        error = true;
        return;
      }
      // MatchingParen counts from 1 within the part that starts at p, with 0 for no match, hence
      // the - 1.
      std::size_t q = p + m - 1;  // the matching ")"
      std::string inner = E.substr(p + 1, q - p - 1);
      // Brackets round a plain number are simply dropped with its sign kept: 3-(-2) becomes 3--2,
      // which SignPairs later turns into 3+2.
      if (IsNumberText(inner)) {
        E = E.substr(0, p) + inner + E.substr(q + 1);
        if (++steps > kMaxSteps) {
          error = true;
          return;
        }
        continue;
      }
      if (depth + 1 > kMaxDepth) {
        error = true;
        return;
      }
      // The group runs through all stages in its own Evaluator before the outer text sees its
      // value, and a failure inside fails the whole expression. Each level recurses, which is what
      // kMaxDepth bounds.
      Evaluator nested;
      nested.depth = depth + 1;
      double value = nested.Run(inner);
      if (nested.error) {
        error = true;
        return;
      }
      if (!Substitute(p, q + 1, value) || done) return;
    }
  }

  // Computes function number index of x into y and returns false where x lies outside the domain.
  // A result that overflowed to infinity or became NaN still returns true here; Substitute then
  // refuses it.
  bool Function(int index, double x, double& y) const {
    auto log = [](double v, double& out) {
      if (!(v > 0)) return false;
      out = std::log(v);
      return true;
    };
    auto sqr = [](double v, double& out) {
      if (v < 0) return false;
      out = std::sqrt(v);
      return true;
    };
    double a = 0, b = 0;
    switch (index) {
      case 0:  // ARCSINH
        return sqr(x * x + 1, a) && log(x + a, y);
      case 1:  // ARCCOSH
        return sqr(x * x - 1, a) && log(x + a, y);
      case 2:  // ARCTANH
        // For x = 0.5 this gives ln(3) / 2, about 0.549. x = 1 is refused because of the division;
        // -1 and everything beyond the two limits is refused by log, which gets zero or a negative
        // number.
        if (1 - x == 0) return false;
        if (!log((1 + x) / (1 - x), a)) return false;
        y = a / 2;
        return true;
      case 3:  // ARCSECH
        if (x == 0 || !sqr(1 - x * x, a)) return false;
        return log((a + 1) / x, y);
      case 4:  // ARCCSCH
        if (x == 0 || !sqr(x * x + 1, a)) return false;
        return log((Sgn(x) * a + 1) / x, y);
      case 5:  // ARCCOTH
        if (x - 1 == 0 || !log((x + 1) / (x - 1), a)) return false;
        y = a / 2;
        return true;
      case 6:  // ARCSIN
        // At x = 1 and x = -1 the root is 0 and x / a cannot be formed, so both count as errors;
        // sqr refuses values beyond them.
        if (!sqr(1 - x * x, a) || a == 0) return false;
        y = std::atan(x / a);
        return true;
      case 7:  // ARCCOS
        if (!sqr(1 - x * x, a) || a == 0) return false;
        y = kHalfPiSingle - std::atan(x / a);
        return true;
      case 8:  // ARCSEC
        if (!sqr(x * x - 1, a) || a == 0) return false;
        y = std::atan(x / a) + Sgn(Sgn(x) - 1) * kHalfPiSingle;
        return true;
      case 9:  // ARCCSC
        if (!sqr(x * x - 1, a) || a == 0) return false;
        y = std::atan(x / a) + (Sgn(x) - 1) * kHalfPiSingle;
        return true;
      case 10:  // ARCCOT
        y = std::atan(x) + 2 * std::atan(1.0);
        return true;
      case 11:  // SINH
        y = (std::exp(x) - std::exp(-x)) / 2;
        return true;
      case 12:  // TANH
        a = std::exp(x), b = std::exp(-x);
        // For very large x, exp gives infinity and the quotient is NaN, which ends as an error in
        // Substitute.
        if (a + b == 0) return false;
        y = (a - b) / (a + b);
        return true;
      case 13:  // SECH
        a = std::exp(x), b = std::exp(-x);
        if (a + b == 0) return false;
        y = 2 / (a + b);
        return true;
      case 14:  // CSCH
        a = std::exp(x), b = std::exp(-x);
        if (a - b == 0) return false;
        y = 2 / (a - b);
        return true;
      case 15:  // COTH
        a = std::exp(x), b = std::exp(-x);
        if (a - b == 0) return false;
        y = (a + b) / (a - b);
        return true;
      case 16:  // SEC
        if (std::cos(x) == 0) return false;
        y = 1 / std::cos(x);
        return true;
      case 17:  // CSC
        if (std::sin(x) == 0) return false;
        y = 1 / std::sin(x);
        return true;
      case 18:  // COT
        if (std::tan(x) == 0) return false;
        y = 1 / std::tan(x);
        return true;
      case 19:
        y = std::sin(x);
        return true;
      case 20:
        y = std::cos(x);
        return true;
      case 21:
        y = std::tan(x);
        return true;
      case 22:
        y = std::atan(x);
        return true;
      case 23:  // LOG
        return log(x, y);
      case 24:
        y = std::exp(x);
        return true;
      case 25:  // SQR
        return sqr(x, y);
      case 26:  // CLG
        if (!log(x, a)) return false;
        y = a / std::log(10.0);
        return true;
      case 27:
        y = std::fabs(x);
        return true;
      case 28: {  // NOT
        std::int32_t n = 0;
        if (!ToLong(x, n)) return false;
        // Flips all bits, so NOT 0 is -1, NOT -1 is 0 and NOT 5 is -6.
        y = static_cast<double>(~n);
        return true;
      }
    }
    return false;
  }

  void Functions() {
    for (int f = 0; f < static_cast<int>(std::size(kFunctions)); ++f) {
      const std::string name = kFunctions[f];
      for (std::size_t p; (p = E.find(name)) != std::string::npos;) {
        // Brackets are gone by now, so the argument is the number right behind the name; arg.start
        // is the end of that number.
        Operand arg = Right(p + name.size());
        double y = 0;
        if (!Function(f, arg.value, y)) {
          error = true;
          return;
        }
        if (!Substitute(p, arg.start, y) || done) return;
      }
    }
  }

  void Factorials() {
    for (std::size_t p; (p = E.find('!')) != std::string::npos;) {
      std::size_t j = p;
      while (j > 0 && IsDigit(E[j - 1])) {
        // At most four digits are read, and values above 170 are refused below, because 171! no
        // longer fits a double.
        if (p - j == 4) {  // a fifth digit
          error = true;
          return;
        }
        --j;
      }
      double n = TextValue(std::string_view(E).substr(j, p - j));
      if (n > 170) {
        error = true;
        return;
      }
      double value = console::Factorial(static_cast<int>(n));
      if (value < 0) {
        error = true;
        return;
      }
      if (!Substitute(j, p + 1, value) || done) return;
    }
  }

  void SignPairs() {
    // Replacing one pair can create another that was already searched for in this pass, so passes
    // repeat until nothing changes: 3+--2 becomes 3++2 in the first and 3+2 in the second. The
    // pair +- is left alone, since Right reads the minus as the sign of the operand.
    for (bool again = true; again;) {
      again = false;
      for (const char* pair : {"++", "-+", "--"}) {
        for (std::size_t p; (p = E.find(pair)) != std::string::npos;) {
          E[p] = pair[0] == pair[1] ? '+' : '-';
          E.erase(p + 1, 1);
          again = true;
        }
      }
    }
  }

  void Powers() {
    // The leftmost ^ goes first, so 2^3^2 is 8^2 = 64. pow gives infinity for 0^-1 and NaN for a
    // negative base with a fractional exponent; Substitute turns both into errors.
    for (std::size_t p; (p = E.find('^')) != std::string::npos;) {
      if (p == 0) {
        error = true;
        return;
      }
      Operand l = Left(p), r = Right(p + 1);
      if (!Substitute(l.start, r.start, std::pow(l.value, r.value)) || done) return;
    }
  }

  void Products() {
    for (;;) {
      std::size_t best = std::string::npos, len = 1;
      char op = 0;
      for (const char* o : {"*", "/", "\\", "MOD"}) {
        std::size_t p = E.find(o);
        // The leftmost of the four operators wins, which gives them equal rank from left to right:
        // 8/4*2 is 4. npos is the largest value, so an operator that is absent never wins.
        if (p < best) best = p, op = o[0], len = std::char_traits<char>::length(o);
      }
      if (best == std::string::npos) return;
      if (best == 0) {
        error = true;
        return;
      }
      Operand l = Left(best), r = Right(best + len);
      double value = 0;
      if (op == '*') {
        value = l.value * r.value;
      } else if (op == '/') {
        if (r.value == 0) {
          error = true;
          return;
        }
        value = l.value / r.value;
      } else {
        std::int32_t a = 0, b = 0;
        // Both operands are rounded before the division: 7.5\2 is 8\2 = 4, and 5\0.4 fails because
        // 0.4 rounds to 0. MOD takes the sign of the left operand, so -7 MOD 3 is -1.
        if (!ToLong(l.value, a) || !ToLong(r.value, b) || b == 0) {
          error = true;
          return;
        }
        std::int64_t q = static_cast<std::int64_t>(a) / b;  // 64-bit: -2^31 \ -1 fits
        std::int64_t m = static_cast<std::int64_t>(a) % b;
        if (op == '\\' && (q < INT32_MIN || q > INT32_MAX)) {
          error = true;
          return;
        }
        value = static_cast<double>(op == '\\' ? q : m);
      }
      if (!Substitute(l.start, r.start, value) || done) return;
    }
  }

  void Sums() {
    for (;;) {
      std::size_t found = std::string::npos;
      for (std::size_t i = 0; i < E.size(); ++i) {
        char c = E[i];
        if (c == '+') {
          // A + behind D or E belongs to an exponent, as in 1E+20, and must not split the number.
          if (i >= 1 && E[i - 1] != 'D' && E[i - 1] != 'E') {
            found = i;
            break;
          }
        } else if (c == '-') {
          if (i == 0) {
            // A leading minus is a sign, not an operator. If the number fills the whole text, as
            // in -5, the work is done; in -5+3 the lengths differ and the search goes on to the +.
            double v = TextValue(E);
            if (NumberText(v).size() == E.size()) {
              done = true;
              doneValue = v;
              return;
            }
          } else if (IsDigit(E[i - 1])) {
            found = i;
            break;
          }
        }
      }
      if (found == std::string::npos) return;
      Operand l = Left(found), r = Right(found + 1);
      double value = E[found] == '+' ? l.value + r.value : l.value - r.value;
      if (!Substitute(l.start, r.start, value) || done) return;
    }
  }

  static bool TextLess(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      // Compared as unsigned bytes, so characters from 128 up sort after ASCII. If one text is the
      // start of the other, the shorter is less: AB before ABC.
      auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }

  // Works from left to right on one operator sign at a time. Run has already upper-cased the
  // quoted texts as well, so "abc"="ABC" holds.
  void Comparisons() {
    for (;;) {
      std::size_t p = E.find_first_of("=><");
      if (p == std::string::npos) return;
      if (p == 0) {
        error = true;
        return;
      }
      char op = E[p];
      bool holds = false;
      std::size_t from = 0, to = 0;
      if (E[p - 1] == '"') {
        // Texts: the quoted text ending before the operator and the one starting after it.
        std::size_t open = p >= 2 ? E.rfind('"', p - 2) : std::string::npos;
        from = open == std::string::npos ? 0 : open;
        // In "A"="B" the operator is at 3 and open is 0, so left is the one character at 1. The
        // right text then ends at the quote at 6, and positions 0 to 7, end excluded, are
        // replaced.
        std::size_t leftStart = open == std::string::npos ? 0 : open + 1;
        std::string left = E.substr(leftStart, p - 1 - leftStart);
        std::string right;
        to = p + 1;
        if (to < E.size() && E[to] == '"') {
          std::size_t closeQ = E.find('"', to + 1);
          std::size_t end = closeQ == std::string::npos ? E.size() : closeQ;
          right = E.substr(to + 1, end - to - 1);
          to = closeQ == std::string::npos ? E.size() : closeQ + 1;
        }
        holds = op == '=' ? left == right : (op == '>' ? TextLess(right, left) : TextLess(left, right));
      } else {
        Operand l = Left(p), r = Right(p + 1);
        from = l.start;
        to = r.start;
        holds = op == '=' ? l.value == r.value : (op == '>' ? l.value > r.value : l.value < r.value);
      }
      // True is -1, all bits set, so the bitwise NOT, AND and OR also work as logic on comparison
      // results.
      if (!Substitute(from, to, holds ? -1.0 : 0.0) || done) return;
    }
  }

  void Logical() {
    // All ANDs are done before the first OR. Both work bit by bit on rounded 32-bit integers: 6
    // AND 3 is 2, 6 OR 3 is 7.
    for (const char* name : {"AND", "OR"}) {
      std::size_t len = std::char_traits<char>::length(name);
      for (std::size_t p; (p = E.find(name)) != std::string::npos;) {
        Operand l = Left(p), r = Right(p + len);
        std::int32_t a = 0, b = 0;
        if (!ToLong(l.value, a) || !ToLong(r.value, b)) {
          error = true;
          return;
        }
        double value = static_cast<double>(name[0] == 'A' ? (a & b) : (a | b));
        if (!Substitute(l.start, r.start, value) || done) return;
      }
    }
  }

  // The value of text; error is set when it could not be evaluated.
  double Run(std::string_view text) {
    E = console::SqueezeSpaces(text);
    // Has to run before the upper-casing below: a small e is the constant, while the E in 1E5
    // marks an exponent and must not be replaced.
    Constants();
    for (char& c : E)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    using Stage = void (Evaluator::*)();
    Parentheses();
    if (error) return 0;
    if (done) return doneValue;
    // Catches a text such as (5), where Parentheses only dropped the brackets and did not set
    // done.
    if (IsNumberText(E)) return TextValue(E);
    // The order of the stages is the operator precedence: moving one changes results. Each stage
    // relies on the earlier ones having left plain numbers as its operands.
    for (Stage stage : {&Evaluator::Functions, &Evaluator::Factorials, &Evaluator::SignPairs,
                        &Evaluator::Powers, &Evaluator::Products, &Evaluator::Sums,
                        &Evaluator::Comparisons, &Evaluator::Logical}) {
      (this->*stage)();
      if (error) return 0;
      if (done) return doneValue;
    }
    // Reached by a text that has no operator left but is not in number-text form, such as 007.
    return TextValue(E);
  }
};

}  // namespace

// On failure result is 0 and expr gets a leading %; on success expr stays unchanged.
void EvaluateExpression(std::string& expr, double& result) {
  Evaluator ev;
  double value = ev.Run(expr);
  if (ev.error) {
    result = 0;
    expr.insert(expr.begin(), '%');
    return;
  }
  result = value;
}

// Works on a copy, so the % mark is lost and a failure cannot be told from a true 0.
double Evaluate(std::string_view expr) {
  std::string text(expr);
  double result = 0;
  EvaluateExpression(text, result);
  return result;
}

// ---------------------------------------------------------------------------------------
// Recalculation.

namespace {

bool IsNumericTarget(int t) {
  return t == kInteger || t == kSingle || t == kDouble || t == kDate || t == kMoney ||
         t == kLongInteger || t == kDateDmy;
}

// The 23-character substitution slot; it keeps its last content between uses.
std::string& Slot() {
  thread_local std::string slot(kTokenLength, ' ');  // each thread evaluates its own forms
  return slot;
}

// Cuts or pads to exactly kTokenLength, so a value can overwrite a token without moving the rest
// of the formula.
void SetSlot(std::string_view value) {
  std::string& slot = Slot();
  slot.assign(value.substr(0, kTokenLength));
  slot.resize(kTokenLength, ' ');
}

// The value text a numeric formula gets for a reference to field r.
std::string ReferenceValue(const FormText& texts, const FieldTable& fields, int r,
                           const std::string& work, std::size_t v) {
  const FieldDef& f = fields[r];
  int type = EffectiveType(f);
  bool blank = false;
  switch (type) {
    case kInteger:
    case kDate:
    case kDateDmy:
    case kLongInteger:
    case kDouble:
    case kMoney: {
      double value = ReadStoredNumber(texts, f, blank);
      // A blank field counts as 0, so a formula can be computed before all its fields are filled
      // in.
      return NumberText(blank ? 0.0 : value);
    }
    case kSingle: {
      double value = ReadStoredNumber(texts, f, blank);
      return NumberText(blank ? 0.0f : console::ToSingle(value));
    }
    default:
      break;
  }
  // A text: quoted when it stands next to a comparison.
  const std::string& text = texts(r, kTextColumn);
  auto isCompare = [](char c) { return c == '=' || c == '>' || c == '<'; };
  char before = ' ', after = ' ';
  for (std::size_t i = v; i > 0; --i)
    if (work[i - 1] != ' ') {
      before = work[i - 1];
      break;
    }
  for (std::size_t i = v + kTokenLength; i < work.size(); ++i)
    if (work[i] != ' ') {
      after = work[i];
      break;
    }
  // With Yes in the field, a token before ="YES" becomes "Yes", so Comparisons sees two quoted
  // texts. Elsewhere the bare text goes in and can act as a number.
  if (isCompare(before) || isCompare(after)) return "\"" + text + "\"";
  return text;
}

bool StoredBytesBlank(const FormText& texts, const FieldDef& f) {
  int width = StoredWidth(f);
  if (width <= 0) return true;
  // Row 0 of texts holds the record buffer, and Position counts from 1. NUL bytes and places past
  // the end of the buffer count as blank.
  const std::string& buffer = texts(0, kTextColumn);
  for (int i = 0; i < width; ++i) {
    std::size_t at = static_cast<std::size_t>(f.Position - 1 + i);
    char c = at < buffer.size() ? buffer[at] : '\0';
    if (c != ' ' && c != '\0') return false;
  }
  return true;
}

void RecalcField(const FormState& state, int h, FormText& texts, const FieldTable& fields,
                 std::vector<char>& active);

void Recalc(const FormState& state, int n, FormText& texts, const FieldTable& fields,
            std::vector<char>& active) {
  if (texts.Columns() <= kFormulaColumn) return;
  // Builds the same start as ReferenceToken, closed by a blank so that field 1 is not found in a
  // reference to field 12.
  std::string key(1, 'F');
  key += NumberText(static_cast<double>(n));
  key += ' ';
  const int last = std::min<int>(static_cast<int>(fields.size()) - 1, texts.UpperRow());
  for (int h = 1; h <= last; ++h) {
    if (fields[h].FieldType == kPageHeader) continue;
    if (texts(h, kFormulaColumn).find(key) == std::string::npos) continue;
    if (active[h]) continue;  // already being recalculated further up: a cycle
    active[h] = 1;
    RecalcField(state, h, texts, fields, active);
    // Depth first: h has its new value by now, so the fields that refer to h can be computed from
    // it.
    Recalc(state, h, texts, fields, active);
    // The mark covers only the current path, so a field reached by two paths is computed twice. If
    // fields 2 and 3 use field 1 and 2 also uses 3, field 2 is first computed with the old 3 and
    // again after 3 has changed.
    active[h] = 0;
  }
}

void RecalcField(const FormState& state, int h, FormText& texts, const FieldTable& fields,
                 std::vector<char>& active) {
  (void)active;
  const FieldDef& target = fields[h];
  const int t = EffectiveType(target);
  const int upper = std::min<int>(static_cast<int>(fields.size()) - 1, texts.UpperRow());
  std::string work = texts(h, kFormulaColumn);
  std::string textResult;
  bool joined = false;

  // Each reference token is substituted once; the scan goes on after it, so a
  // substituted text that holds "F " is never taken for another reference.
  for (std::size_t from = 0, v; (v = work.find("F ", from)) != std::string::npos;) {
    double rv = TextValue(std::string_view(work).substr(v + 1));
    // A number outside the table gives -1; a numeric formula then gets blanks in place of the
    // token.
    int r = (rv >= 0 && rv <= upper) ? static_cast<int>(rv) : -1;
    if (IsNumericTarget(t)) {
      SetSlot(r >= 0 ? ReferenceValue(texts, fields, r, work, v) : std::string());
    } else {
      // For a text target each reference adds its field's text without trailing blanks, then the
      // next quoted text to its right. AB and CD with "-" between them give AB-CD, and joined
      // becomes true at the second reference.
      if (!textResult.empty()) joined = true;
      if (r >= 0) textResult += console::TrimRight(texts(r, kTextColumn));
      std::size_t q = work.find('"', v);
      if (q != std::string::npos) {
        std::size_t q2 = work.find('"', q + 1);
        textResult += work.substr(q + 1, (q2 == std::string::npos ? work.size() : q2) - q - 1);
      }
    }
    // The slot overwrites the token (only as far as the text reaches).
    std::size_t count = std::min<std::size_t>(kTokenLength, work.size() - v);
    work.replace(v, count, Slot().substr(0, count));
    from = v + count;
  }

  if (!textResult.empty()) {
    bool replace = false;
    if (t == kDate || t == kDateDmy) {
      bool blank = false;
      ReadStoredNumber(texts, target, blank);
      replace = blank || joined;
    } else {
      // A formula that only copies one field fills an empty target but leaves an existing entry
      // alone; a joined text replaces it each time.
      replace = target.StoreLen == 0 || StoredBytesBlank(texts, target) || joined;
    }
    if (replace) {
      std::string& text = texts(h, kTextColumn);
      text = textResult;
      text.resize(static_cast<std::size_t>(std::max(0, target.Width())), ' ');
    }
    StoreField(h, texts, fields);
  } else {
    double value = 0;
    EvaluateExpression(work, value);
    // A result outside the limits is stored as 0, just like a failed evaluation.
    if (value < target.MinValue || value > target.MaxValue) value = 0;
    // The value must be stored before Recalc goes on, because dependants read it back with
    // ReadStoredNumber.
    WriteStoredNumber(texts, target, value);
    UnpackFields(h, h, texts, fields);
  }

  // Fields on other pages are computed and stored as well, but only those on the current page are
  // drawn.
  if (h > state.PageStart && h <= LastFieldOfPage(fields, state.PageStart)) ShowFields(h, h, texts, fields);
}

}  // namespace

// Call this once the new value of field n is in texts, since dependants read it from there. Field
// n itself is not recalculated, and an index outside the table does nothing.
void RecalcDependants(const FormState& state, int n, FormText& texts, const FieldTable& fields) {
  if (n < 0 || n >= static_cast<int>(fields.size())) return;
  std::vector<char> active(fields.size(), 0);
  active[n] = 1;  // a cycle that comes back to the changed field ends there
  Recalc(state, n, texts, fields, active);
}

}  // namespace kalmira::forms
