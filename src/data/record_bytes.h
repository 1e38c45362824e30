// Little-endian field codecs for the fixed-length data records. Every catalogue file
// is encoded and decoded field by field through these, never through a struct's memory.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kalmira::data::bytes {

inline std::uint8_t At(std::string_view b, std::size_t off) {
  return off < b.size() ? static_cast<std::uint8_t>(b[off]) : 0;
}

inline std::uint32_t GetU32(std::string_view b, std::size_t off) {
  return static_cast<std::uint32_t>(At(b, off)) | static_cast<std::uint32_t>(At(b, off + 1)) << 8 |
         static_cast<std::uint32_t>(At(b, off + 2)) << 16 |
         static_cast<std::uint32_t>(At(b, off + 3)) << 24;
}
inline std::uint64_t GetU64(std::string_view b, std::size_t off) {
  return static_cast<std::uint64_t>(GetU32(b, off)) |
         static_cast<std::uint64_t>(GetU32(b, off + 4)) << 32;
}
inline std::int16_t GetI16(std::string_view b, std::size_t off) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(At(b, off) | At(b, off + 1) << 8));
}
inline std::int32_t GetI32(std::string_view b, std::size_t off) {
  return static_cast<std::int32_t>(GetU32(b, off));
}
inline float GetSingle(std::string_view b, std::size_t off) {
  return std::bit_cast<float>(GetU32(b, off));
}
inline double GetDouble(std::string_view b, std::size_t off) {
  return std::bit_cast<double>(GetU64(b, off));
}
inline std::int64_t GetI64(std::string_view b, std::size_t off) {
  return static_cast<std::int64_t>(GetU64(b, off));
}
// Asks the processor to bring the bytes into its cache ahead of their use: loops that
// visit whole-file images in listing order rather than file order then wait less on
// memory. It changes nothing else.
inline void Prefetch(std::string_view b) {
  for (std::size_t off = 0; off < b.size(); off += 64) __builtin_prefetch(b.data() + off);
}

// The width bytes of a text field as stored (blank padded); bytes missing at the end of
// a short buffer read as blanks.
inline std::string GetText(std::string_view b, std::size_t off, std::size_t width) {
  std::string s(width, ' ');
  for (std::size_t i = 0; i < width && off + i < b.size(); ++i) s[i] = b[off + i];
  return s;
}
// The same into text, which keeps its memory when it has room.
inline void GetTextInto(std::string_view b, std::size_t off, std::size_t width, std::string& text) {
  const std::size_t have = off < b.size() ? std::min(width, b.size() - off) : 0;
  text.assign(b.data() + (have > 0 ? off : 0), have);
  text.append(width - have, ' ');
}

// Writers: the buffer must already hold the whole record.
inline void PutU32(std::string& b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU64(std::string& b, std::size_t off, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutI16(std::string& b, std::size_t off, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  b[off] = static_cast<char>(u & 0xFF);
  b[off + 1] = static_cast<char>(u >> 8);
}
inline void PutI32(std::string& b, std::size_t off, std::int32_t v) {
  PutU32(b, off, static_cast<std::uint32_t>(v));
}
inline void PutI64(std::string& b, std::size_t off, std::int64_t v) {
  PutU64(b, off, static_cast<std::uint64_t>(v));
}
inline void PutSingle(std::string& b, std::size_t off, float v) {
  PutU32(b, off, std::bit_cast<std::uint32_t>(v));
}
inline void PutDouble(std::string& b, std::size_t off, double v) {
  PutU64(b, off, std::bit_cast<std::uint64_t>(v));
}
// Text cut to the width or padded with blanks, no terminator.
inline void PutText(std::string& b, std::size_t off, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) b[off + i] = i < text.size() ? text[i] : ' ';
}

}  // namespace kalmira::data::bytes
