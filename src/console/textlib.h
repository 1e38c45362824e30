// Small routines on texts, text arrays and numbers shared by the form engine, the
// formula evaluator, the pick list and the catalogue screens. A blank is the space or
// the NUL byte. Text arrays are indexed from 1 (element 0 is not sorted or searched).
// Positions are 1-based; flags are -1 (yes) and 0 (no).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::console {

int IsBlank(std::string_view text);
int CountLeadingBlanks(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
int FirstCharCode(std::string_view text);  // -1 for an empty text
void CapitalizeWords(std::string& text);
void ReplaceChar(std::string& text, std::string_view from, std::string_view to);
std::string SqueezeSpaces(std::string_view text);
int CountMatches(std::string_view text, std::string_view pattern);
int FindLast(int start, std::string_view text, std::string_view pattern);
int MatchingParen(std::string_view text);
int LastNonBlank(const std::vector<std::string>& texts, int count);
std::int16_t MaxInt(std::int16_t a, std::int16_t b);
std::int16_t MinInt(std::int16_t a, std::int16_t b);
double Factorial(int n);  // -1 outside 0..170

// Sorts elements 1..count (clamped to the array) in place, letters a-z taken as A-Z,
// shorter first on a common prefix; ascending when descending is 0.
void SortStrings(std::vector<std::string>& texts, int count, int descending);

// Element sizes for OpenSlot and CloseSlot: a byte count, or one of these type codes.
inline constexpr int kSlotInteger = -1, kSlotLong = -2, kSlotSingle = -3, kSlotDouble = -4,
                     kSlotCurrency = -5;

// Moves the count elements starting at element one place up (the array must have room
// for count + 1 elements from there), so element can take an inserted value.
void OpenSlot(void* element, int elementSize, int count);
// Moves the count elements after element one place down, over it (deleting it).
void CloseSlot(void* element, int elementSize, int count);

}  // namespace kalmira::console
