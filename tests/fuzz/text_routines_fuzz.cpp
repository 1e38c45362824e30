// libFuzzer target: the text and list routines and the file-name check on any bytes.
// The input is split at its first NUL byte into a text and a pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "console/textlib.h"

using namespace kalmira::console;

// The checks hold for any input: they test bounds and relations, not expected output, and abort
// reports a failure to libFuzzer. The last calls only have to return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view text = input.substr(0, cut);
  // With no NUL, cut is npos and npos + 1 wraps to 0, so without this test the pattern would be
  // the whole input instead of empty.
  const std::string_view pattern = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const int n = static_cast<int>(text.size());

  if (Trim(input).size() > input.size() || TrimRight(input).size() > input.size()) std::abort();
  if (CountLeadingBlanks(input) > static_cast<int>(input.size())) std::abort();
  if ((IsBlank(input) == -1) != Trim(input).empty()) std::abort();
  const int matches = CountMatches(text, pattern);
  // Matches may not overlap: 7 bytes hold at most 2 matches of a 3-byte pattern. An empty pattern
  // makes the product 0.
  if (matches < 0 || (matches > 0 && static_cast<std::size_t>(matches) * pattern.size() > text.size())) std::abort();
  for (int start : {-1, 0, 1, n / 2, n, n + 5, -7}) {
    const int at = FindLast(start, text, pattern);
    if (at < 0 || at > n) std::abort();
    // A start of -1 sets no upper limit; 0 or -7 leaves 0 as the one accepted result.
    if (at > 0 && start != -1 && at > start) std::abort();
  }
  const int paren = MatchingParen(input);
  if (paren < 0 || paren > static_cast<int>(input.size()) || (paren > 0 && input[paren - 1] != ')')) std::abort();
  std::string changed(text);
  CapitalizeWords(changed);
  ReplaceChar(changed, pattern, text);
  if (changed.size() != text.size()) std::abort();
  if (SqueezeSpaces(input).size() > input.size()) std::abort();
  ValidFileName(input);

  // Sort the input's bytes split into short texts.
  std::vector<std::string> texts(1);
  for (std::size_t k = 0; k < size; k += 3) texts.emplace_back(input.substr(k, 3));
  // The count can pass the vector's size by up to 2: 5 bytes give 3 texts and a count of 5.
  SortStrings(texts, static_cast<int>(texts.size()) + (size % 3), static_cast<int>(size % 2));
  LastNonBlank(texts, static_cast<int>(size) - 3);
  return 0;
}
