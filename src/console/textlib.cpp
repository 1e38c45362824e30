/*
 * Searches, trims, edits and sorts texts, with a factorial table and block moves for inserting
 * into or deleting from plain arrays beside them. CountMatches and FindLast share the matcher
 * MatchesAt, so "?" is a wildcard in both. SortStrings takes its order from Compare, which folds
 * only a-z. The trimming routines return new strings, while CapitalizeWords, ReplaceChar and
 * SortStrings change the caller's data in place. Nothing is kept between calls except the
 * factorial table, built on the first call to Factorial.
 */
#include "console/textlib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kalmira::console {
namespace {

bool Blank(char c) { return c == ' ' || c == '\0'; }

// "?" in the pattern matches any character.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view pattern) {
  // Tested first, so the loop can index text without a bound check of its own.
  if (at + pattern.size() > text.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] != '?' && pattern[k] != text[at + k]) return false;
  }
  return true;
}

// The unsigned result makes bytes above 127 sort after the ASCII letters even where char is
// signed.
unsigned char Upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}

// Byte by byte over the common length, a-z as A-Z, then the shorter first.
int Compare(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char x = Upper(a[k]), y = Upper(b[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// n! exactly, in base-10^9 limbs (lowest first), then read as decimal text so that each
// entry is the double nearest the true value; a running product of doubles would drift
// by an ulp or more from 28! on.
std::array<double, 171> MakeFactorials() {
  // 170! is the last factorial a double can hold, hence 171 entries counting 0!.
  std::array<double, 171> table{};
  std::vector<std::uint32_t> limbs{1};
  table[0] = 1.0;
  for (std::uint32_t k = 1; k < table.size(); ++k) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t v = static_cast<std::uint64_t>(limb) * k + carry;
      limb = static_cast<std::uint32_t>(v % 1000000000u);
      carry = v / 1000000000u;
    }
    // A limb below 10^9 times k, at most 170, carries less than 170, so one new limb takes the
    // whole carry.
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
    std::string text = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs[i]);
      // Lower limbs need their leading zeros back: 22! has the limbs 1124, 727777 and 607680000,
      // and the middle one must read 000727777.
      text.append(9 - part.size(), '0');
      text += part;
    }
    std::from_chars(text.data(), text.data() + text.size(), table[k]);
  }
  return table;
}

// A positive size is taken as bytes. Zero or an unknown negative code gives 0, on which OpenSlot
// and CloseSlot do nothing.
int SlotBytes(int elementSize) {
  switch (elementSize) {
    case kSlotInteger: return 2;
    case kSlotLong: return 4;
    case kSlotSingle: return 4;
    case kSlotDouble: return 8;
    case kSlotCurrency: return 8;
    default: return elementSize > 0 ? elementSize : 0;
  }
}

}  // namespace

// An empty text counts as blank, since all_of holds for an empty range.
int IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), Blank) ? -1 : 0;
}

int CountLeadingBlanks(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && Blank(text[k])) ++k;
  return static_cast<int>(k);
}

// The second scan stops at first, so a text of blanks alone gives an empty string.
std::string Trim(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && Blank(text[first])) ++first;
  while (last > first && Blank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.size();
  while (last > 0 && Blank(text[last - 1])) --last;
  return std::string(text.substr(0, last));
}

// The cast keeps codes above 127 positive, so they cannot be confused with the -1 for an empty
// text.
int FirstCharCode(std::string_view text) {
  return text.empty() ? -1 : static_cast<unsigned char>(text[0]);
}

// A word starts at the beginning or after a space, not after a NUL or punctuation. Letters inside
// a word keep their case.
void CapitalizeWords(std::string& text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    if ((k == 0 || text[k - 1] == ' ') && text[k] >= 'a' && text[k] <= 'z') {
      text[k] = static_cast<char>(text[k] - 32);
    }
  }
}

// Only the first character of from and of to counts; if either is empty the text stays as it is.
void ReplaceChar(std::string& text, std::string_view from, std::string_view to) {
  if (text.empty() || from.empty() || to.empty()) return;
  std::replace(text.begin(), text.end(), from[0], to[0]);
}

// Spaces between double quotes stay, and so do the quotes themselves. After a quote that is never
// closed, the rest keeps its spaces.
std::string SqueezeSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inside = false;
  for (char c : text) {
    if (c == '"') inside = !inside;
    if (c == ' ' && !inside) continue;
    out += c;
  }
  return out;
}

int CountMatches(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty()) return 0;
  int count = 0;
  std::size_t at = 0;
  while (at + pattern.size() <= text.size()) {
    if (MatchesAt(text, at, pattern)) {
      ++count;
      // Matches do not overlap: "aa" is counted twice in "aaaa", not three times.
      at += pattern.size();
    } else {
      ++at;
    }
  }
  return count;
}

// Searches backwards from position start, where -1 means the end of the text; 0 means not found.
int FindLast(int start, std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return 0;
  if (start == -1) start = static_cast<int>(text.size());
  if (start < 1) return 0;
  // The start is pulled back to the last place where the pattern fits. For "bc" in "abcabc", -1
  // becomes 6 and then 5, which matches; a start of 4 steps down to the match at 2.
  std::size_t at = std::min(static_cast<std::size_t>(start), text.size() - pattern.size() + 1);
  for (; at >= 1; --at) {
    if (MatchesAt(text, at - 1, pattern)) return static_cast<int>(at);
  }
  return 0;
}

// Gives the position of the ")" that brings the depth back to 0: 6 for "(a(b))". If the depth
// never returns to 0, the result is 0.
int MatchingParen(std::string_view text) {
  int depth = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '(') {
      ++depth;
    } else if (text[k] == ')') {
      if (--depth == 0) return static_cast<int>(k + 1);
    }
  }
  return 0;
}

// Only an empty string is passed over; a text of spaces counts as filled. Element 0 is not looked
// at, so 0 can mean none found.
int LastNonBlank(const std::vector<std::string>& texts, int count) {
  const int last = std::min(count, static_cast<int>(texts.size()) - 1);
  for (int k = last; k >= 1; --k) {
    if (!texts[static_cast<std::size_t>(k)].empty()) return k;
  }
  return 0;
}

std::int16_t MaxInt(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
std::int16_t MinInt(std::int16_t a, std::int16_t b) { return a < b ? a : b; }

double Factorial(int n) {
  static const std::array<double, 171> table = MakeFactorials();
  if (n < 0 || n > 170) return -1.0;
  return table[static_cast<std::size_t>(n)];
}

// Elements that Compare finds equal, such as "abc" and "ABC", may end up in either order.
void SortStrings(std::vector<std::string>& texts, int count, int descending) {
  const int last = std::min(count, static_cast<int>(texts.size()) - 1);
  if (last < 2) return;
  auto before = [descending](const std::string& a, const std::string& b) {
    const int c = Compare(a, b);
    return descending ? c > 0 : c < 0;
  };
  // Quicksort without recursion: the larger part waits on the stack, the smaller one
  // is taken first, so the stack stays within log2(count) ranges.
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(1, last);
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    while (lo < hi) {
      // A copy, because the swaps below may move the pivot element to another place.
      const std::string pivot = texts[static_cast<std::size_t>((lo + hi) / 2)];
      int i = lo, j = hi;
      while (i <= j) {
        while (before(texts[static_cast<std::size_t>(i)], pivot)) ++i;
        while (before(pivot, texts[static_cast<std::size_t>(j)])) --j;
        // Both scans stop at elements equal to the pivot, which keeps them inside the range.
        // Stepping past the pair even when i equals j makes each pass shrink the range.
        if (i <= j) {
          std::swap(texts[static_cast<std::size_t>(i)], texts[static_cast<std::size_t>(j)]);
          ++i;
          --j;
        }
      }
      // [lo, j] and [i, hi] remain.
      if (j - lo < hi - i) {
        if (i < hi) stack.emplace_back(i, hi);
        hi = j;
      } else {
        if (lo < j) stack.emplace_back(lo, j);
        lo = i;
      }
    }
  }
}

// Copies raw bytes, so elements must be plain values, not objects such as std::string. With
// kSlotLong and count 3, 12 bytes move up by 4; the first slot keeps its old value until the
// caller fills it.
void OpenSlot(void* element, int elementSize, int count) {
  const int size = SlotBytes(elementSize);
  if (element == nullptr || size == 0 || count <= 0) return;
  auto* p = static_cast<unsigned char*>(element);
  std::memmove(p + size, p, static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
}

void CloseSlot(void* element, int elementSize, int count) {
  const int size = SlotBytes(elementSize);
  if (element == nullptr || size == 0 || count <= 0) return;
  auto* p = static_cast<unsigned char*>(element);
  // Source and destination overlap when count is above 1, which memmove allows and memcpy does
  // not. The last slot keeps its bytes: deleting A from A B C leaves B C C.
  std::memmove(p, p + size, static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
}

}  // namespace kalmira::console
