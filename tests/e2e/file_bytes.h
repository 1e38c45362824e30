// Reading the data files the program wrote, straight from their bytes (not through the
// program's own code): little-endian fields and blank-padded texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace kalmira::e2e {

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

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

}  // namespace kalmira::e2e
