// Reading the data files the program wrote, and writing the ones it is to read, straight
// as bytes (not through the program's own code): little-endian fields and blank-padded
// texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace kalmira::e2e {

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A field written into a record (the test host is little-endian).
inline void Put(std::string& b, std::size_t off, const void* v, std::size_t n) { std::memcpy(b.data() + off, v, n); }

inline std::int32_t Int32At(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[off + i]);
  return static_cast<std::int32_t>(v);
}
inline std::int16_t Int16At(const std::string& b, std::size_t off) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[off]) | static_cast<unsigned char>(b[off + 1]) << 8);
}
inline float SingleAt(const std::string& b, std::size_t off) {
  const std::uint32_t v = static_cast<std::uint32_t>(Int32At(b, off));
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
inline double DoubleAt(const std::string& b, std::size_t off) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[off + i]);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
inline std::string Padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// A text field of `width` bytes, blank-padded (or cut) to fill it.
inline void PutText(std::string& b, std::size_t off, std::size_t width, std::string_view s) {
  b.replace(off, width, Padded(std::string(s.substr(0, width)), width));
}

// Line i (0-based) of a product record: its kind (1 stock item, 2 arrangement), the item
// number and the quantity.
inline void PutProductLine(std::string& b, int i, std::int16_t kind, std::int32_t item, float qty) {
  const auto k = static_cast<std::size_t>(i);
  Put(b, 281 + 2 * k, &kind, 2);
  Put(b, 341 + 4 * k, &item, 4);
  Put(b, 461 + 4 * k, &qty, 4);
}

// A mix record (33 bytes): description, quantity, product number.
inline std::string MixRecord(std::string_view descr, float qty, std::int32_t number) {
  std::string b = Padded(std::string(descr), 25) + std::string(8, '\0');
  Put(b, 25, &qty, 4);
  Put(b, 29, &number, 4);
  return b;
}

}  // namespace kalmira::e2e
