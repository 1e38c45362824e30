/*
 * Checks text helpers that trim, search and edit strings, a few number helpers, an in-place sort
 * of string arrays, and the shifting of array elements in raw memory. Positions within a string
 * count from 1, with 0 for "not found", and yes/no answers are -1 and 0. String arrays are used
 * from element 1, so element 0 is neither sorted nor counted. Each test builds its own data, so
 * the tests can run in any order.
 */
#include "console/textlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kalmira::console {
namespace {

using namespace std::string_literals;

// Both space and NUL count as blank. The s suffix on some literals is needed to keep the NULs,
// which would otherwise end the string.
TEST(TextRoutines, BlanksAndTrimming) {
  EXPECT_EQ(IsBlank(""), -1);
  EXPECT_EQ(IsBlank("\0\0\0"s), -1);
  EXPECT_EQ(IsBlank("   "), -1);
  EXPECT_EQ(IsBlank(" a "), 0);
  EXPECT_EQ(CountLeadingBlanks("  \0x "s), 3);
  EXPECT_EQ(CountLeadingBlanks("    "), 4);
  EXPECT_EQ(CountLeadingBlanks(""), 0);
  EXPECT_EQ(Trim("     "), "");
  EXPECT_EQ(Trim(" \0 a b \0"s), "a b");
  EXPECT_EQ(TrimRight("  a \0 "s), "  a");
  EXPECT_EQ(TrimRight(std::string(255, '\0')), "");
  EXPECT_EQ(FirstCharCode(""), -1);
  // The code is read as an unsigned byte: 0xdb gives 219, not -37.
  EXPECT_EQ(FirstCharCode("\xdb"), 219);
  EXPECT_EQ(FirstCharCode("\0"s), 0);
}

// A word starts at the beginning of the text or after a space, not after a hyphen, and letters
// further inside a word keep their case.
TEST(TextRoutines, ChangesInPlace) {
  std::string t = "red roses";
  CapitalizeWords(t);
  EXPECT_EQ(t, "Red Roses");
  t = "RED-roses";
  CapitalizeWords(t);
  EXPECT_EQ(t, "RED-roses");
  t = "  two  blanks 1a";
  CapitalizeWords(t);
  EXPECT_EQ(t, "  Two  Blanks 1a");

  t = "a'b'c";
  // Only the first character of each argument is used: "'x" replaces every quote although the text
  // holds no "'x". If either argument is empty, the text stays as it is.
  ReplaceChar(t, "'x", "\"");
  EXPECT_EQ(t, "a\"b\"c");
  for (auto [from, to] : {std::pair{"", "x"}, std::pair{"a", ""}}) {
    t = "aaa";
    ReplaceChar(t, from, to);
    EXPECT_EQ(t, "aaa");
  }
  // Spaces go only outside double quotes. A quote that is never closed protects everything up to
  // the end of the text.
  EXPECT_EQ(SqueezeSpaces(R"(A + "(S) PER " + B)"), R"(A+"(S) PER "+B)");
  EXPECT_EQ(SqueezeSpaces(R"( "open  quote)"), R"("open  quote)");
}

TEST(TextRoutines, Searching) {
  struct Case {
    const char* text;
    const char* pattern;
    int count;
  };
  // "?" stands for any one character, and matches do not overlap: "aa" is found in "aaaa" at 1 and
  // 3, giving 2 rather than 3. An empty pattern counts as 0.
  const Case counts[] = {{"aaaa", "aa", 2}, {"aaaa", "a?a", 1}, {"", "a", 0},   {"abc", "", 0},
                         {"abc", "abcd", 0}, {"F 1 F 12", "F ", 2}, {"xyz", "???", 1}};
  for (const auto& c : counts) EXPECT_EQ(CountMatches(c.text, c.pattern), c.count) << c.text;

  // The first argument is the last position at which a match may begin, and -1 means search from
  // the end. "bc" begins at 2 and 5, so a start of 4 finds 2 and a start of 1 finds nothing.
  EXPECT_EQ(FindLast(-1, "abcabc", "bc"), 5);
  EXPECT_EQ(FindLast(4, "abcabc", "bc"), 2);
  EXPECT_EQ(FindLast(5, "abcabc", "bc"), 5);  // begins at start, runs past it
  EXPECT_EQ(FindLast(1, "abcabc", "bc"), 0);
  EXPECT_EQ(FindLast(99, "abcabc", "a?c"), 4);
  EXPECT_EQ(FindLast(0, "abc", "a"), 0);
  EXPECT_EQ(FindLast(-1, "abc", ""), 0);
  EXPECT_EQ(FindLast(-1, "ab", "abc"), 0);

  // Returns where the first opening parenthesis is closed. In "(a(b)c)d" the depth goes 1, 2 at
  // position 3, 1 at 5 and 0 at 7. A closing one that comes before any opening one is not an
  // answer.
  EXPECT_EQ(MatchingParen("(a(b)c)d"), 7);
  EXPECT_EQ(MatchingParen("a)b("), 0);
  EXPECT_EQ(MatchingParen("(("), 0);
  EXPECT_EQ(MatchingParen(""), 0);
  EXPECT_EQ(MatchingParen("x(y)"), 4);
}

TEST(TextRoutines, ArraysAndNumbers) {
  const std::vector<std::string> texts = {"ignored", "a", "", "b", "", ""};
  EXPECT_EQ(LastNonBlank(texts, 5), 3);
  EXPECT_EQ(LastNonBlank(texts, 2), 1);
  // A count beyond the array is cut to its last element.
  EXPECT_EQ(LastNonBlank(texts, 99), 3);
  EXPECT_EQ(LastNonBlank({"x", "", ""}, 2), 0);
  EXPECT_EQ(LastNonBlank({}, 5), 0);

  EXPECT_EQ(MaxInt(-32768, 32767), 32767);
  EXPECT_EQ(MinInt(-32768, 32767), -32768);

  EXPECT_EQ(Factorial(0), 1.0);
  EXPECT_EQ(Factorial(3), 6.0);
  EXPECT_EQ(Factorial(20), 2432902008176640000.0);
  // The nearest double to the exact n!, not the product of rounded doubles, which drifts
  // by an ulp or more from 28! on and shows in the 16th digit of the number text.
  const std::pair<int, double> exact[] = {
      {22, 1.1240007277776077e+21}, {25, 1.5511210043330986e+25},
      {28, 3.0488834461171387e+29}, {100, 9.332621544394415e+157},
      {170, 7.257415615307999e+306},
  };
  for (const auto& [n, value] : exact) EXPECT_EQ(Factorial(n), value) << n << "!";
  // 170! is the largest factorial a double can hold, so 171 gives -1, as a negative argument does.
  EXPECT_EQ(Factorial(171), -1.0);
  EXPECT_EQ(Factorial(-1), -1.0);
}

TEST(SortStrings, IgnoresCaseOfLettersAndPutsShorterFirst) {
  std::vector<std::string> t = {"pattern", "roses", "Banana", "Rose", "apple", "rose", "ROSE"};
  // Sorts elements 1 to 5; a last argument of 0 means ascending and -1 descending.
  SortStrings(t, 5, 0);
  EXPECT_EQ(t[0], "pattern");  // element 0 is not sorted
  EXPECT_EQ(t[1], "apple");
  EXPECT_EQ(t[2], "Banana");
  // The two spellings compare equal, and the sort promises no order between equal elements.
  EXPECT_TRUE((t[3] == "Rose" && t[4] == "rose") || (t[3] == "rose" && t[4] == "Rose"));
  EXPECT_EQ(t[5], "roses");
  EXPECT_EQ(t[6], "ROSE");  // beyond count: untouched

  SortStrings(t, 5, -1);
  EXPECT_EQ(t[1], "roses");
  EXPECT_EQ(t[6], "ROSE");
  EXPECT_EQ(t[5], "apple");
}

TEST(SortStrings, SortsLargeAndAwkwardInputs) {
  std::mt19937 random(7);
  for (int size : {0, 1, 2, 3, 10, 1000}) {
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<std::string> t(static_cast<std::size_t>(size) + 1);
      for (int k = 1; k <= size; ++k) {
        // Repeats of one of three letters, 1 to 5 long, allow just 15 different values, so large
        // arrays are full of duplicates and of strings that are prefixes of others.
        if (kind == 0) t[k] = std::string(1 + random() % 5, static_cast<char>('a' + random() % 3));
        if (kind == 1) t[k] = std::to_string(k);          // already in order
        if (kind == 2) t[k] = "same";
      }
      // The count passed is ten more than there are elements, so the sort has to stop at the end
      // of the vector.
      SortStrings(t, size + 10, 0);
      for (int k = 2; k <= size; ++k) {
        std::string a = t[k - 1], b = t[k];
        std::transform(a.begin(), a.end(), a.begin(), ::toupper);
        std::transform(b.begin(), b.end(), b.begin(), ::toupper);
        ASSERT_LE(a, b) << "size " << size << " kind " << kind << " at " << k;
      }
    }
  }
  // Bytes above 127 compare as unsigned codes.
  std::vector<std::string> t = {"", "\xe9", "z", "\x80"};
  // As signed chars 0x80 and 0xe9 would be negative and come before "z".
  SortStrings(t, 3, 0);
  EXPECT_EQ(t[1], "z");
  EXPECT_EQ(t[2], "\x80");
  EXPECT_EQ(t[3], "\xe9");
}

TEST(Slots, MoveElementsByByteSizeOrTypeCode) {
  std::int16_t ints[6] = {1, 2, 3, 4, 0, 99};
  // Opening moves three elements up by one and leaves the old value in the opened slot, so 2
  // appears twice. Closing moves three down and leaves a stale copy at the end, so 4 appears
  // twice. Both touch one element more than the count; the 99 shows that nothing beyond that is
  // written.
  OpenSlot(&ints[1], kSlotInteger, 3);
  EXPECT_EQ(std::vector<int>(ints, ints + 6), (std::vector<int>{1, 2, 2, 3, 4, 99}));
  CloseSlot(&ints[1], kSlotInteger, 3);
  EXPECT_EQ(std::vector<int>(ints, ints + 6), (std::vector<int>{1, 2, 3, 4, 4, 99}));

  double reals[4] = {1.5, 2.5, 3.5, 0};
  OpenSlot(&reals[0], kSlotDouble, 3);
  EXPECT_EQ(reals[1], 1.5);
  EXPECT_EQ(reals[3], 3.5);

  std::int64_t money[3] = {10, 20, 30};
  CloseSlot(&money[0], kSlotCurrency, 2);
  EXPECT_EQ(money[0], 20);
  EXPECT_EQ(money[1], 30);

  std::int32_t longs[3] = {7, 8, 9};
  float singles[3] = {7, 8, 9};
  CloseSlot(&longs[0], kSlotLong, 2);
  CloseSlot(&singles[0], kSlotSingle, 2);
  EXPECT_EQ(longs[0], 8);
  EXPECT_EQ(singles[1], 9.0f);

  char records[3][5] = {"abcd", "efgh", "ijkl"};
  // A positive second argument is the element size in bytes, here 5 with the terminator.
  CloseSlot(records[0], 5, 2);
  EXPECT_STREQ(records[0], "efgh");
  EXPECT_STREQ(records[1], "ijkl");

  std::int16_t same[3] = {1, 2, 3};
  OpenSlot(&same[0], -6, 2);   // unknown type code
  OpenSlot(&same[0], kSlotInteger, 0);
  CloseSlot(&same[0], 2, -1);
  EXPECT_EQ(std::vector<int>(same, same + 3), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace kalmira::console
