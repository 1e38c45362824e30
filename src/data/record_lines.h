// The line arrays of an arrangement or product record: lines in use stand in positions
// 1 .. k without gaps. A damaged record may have gaps; packing closes them in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalmira::data {

// Moves the lines in use (a number that is not 0) up to the first positions, in their
// order, each with its values in the other arrays, and clears the positions after them.
// Returns the number of lines.
template <std::size_t N, typename... Values>
int PackLines(std::array<std::int32_t, N>& numbers, std::array<Values, N>&... values) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (numbers[i] == 0) continue;
    numbers[k] = numbers[i];
    ((values[k] = values[i]), ...);
    ++k;
  }
  for (std::size_t i = k; i < N; ++i) {
    numbers[i] = 0;
    ((values[i] = Values{}), ...);
  }
  return static_cast<int>(k);
}

}  // namespace kalmira::data
