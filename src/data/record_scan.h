// Whole-file reads for the operations that look at every record of a catalogue: one
// read of all records instead of one per record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/files.h"

namespace kalmira::data {

// All whole records of the file, concatenated (a trailing partial record is left out).
// False when the file does not open or the read fails; bytes is then empty.
bool ReadAllRecords(const char* fileName, int length, std::string& bytes);
bool ReadAllRecords(const char* fileName, int length, console::ImageBuffer& bytes);

// Every byte of the file, a trailing partial record included. False when the file does
// not open or cannot be read (why, when given, says why; empty for a missing file).
bool ReadWholeFile(const char* fileName, int length, std::string& bytes, std::string* why = nullptr);
// The same into an image buffer: not cleared before the read and, where the system has
// them, on large pages, for a large file visited record by record out of file order.
bool ReadWholeFile(const char* fileName, int length, console::ImageBuffer& bytes, std::string* why = nullptr);

// ReadWholeFile for a catalogue that may be missing: a missing file reads as no bytes.
bool ReadCatalogueFile(const char* fileName, int length, std::string& bytes, std::string& why);
bool ReadCatalogueFile(const char* fileName, int length, console::ImageBuffer& bytes, std::string& why);

// Record n (1-based) of a block read by ReadAllRecords; empty when n is out of range.
inline std::string_view RecordAt(std::string_view all, int length, std::int64_t n) {
  if (n < 1 || static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(length) > all.size())
    return {};
  return all.substr(static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(length),
                    static_cast<std::size_t>(length));
}

}  // namespace kalmira::data
