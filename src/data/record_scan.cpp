/*
 * Loads a whole fixed-length file into one buffer so that callers can walk its records in memory.
 * ReadAllRecords sizes the read by the record count and so drops a partial last record, while
 * ReadWholeFile goes by the byte size and keeps it. ReadWholeInto holds the read loop for both
 * buffer types, which differ only in the two callbacks that allocate and empty them.
 */
#include "data/record_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/files.h"
#include "data/record_file.h"

namespace kalmira::data {

bool ReadAllRecords(const char* fileName, int length, std::string& bytes) {
  bytes.clear();
  RecordFile file(fileName, length);
  if (!file.IsOpen()) return false;
  // An empty file, or one shorter than a single record, succeeds with no bytes.
  if (file.Count() == 0) return true;
  if (file.ReadMany(1, file.Count(), bytes)) return true;
  // A failed ReadMany may leave unusable bytes in a string; the image buffer overload needs no
  // such step because ReadMany empties that buffer itself.
  bytes.clear();
  return false;
}

bool ReadAllRecords(const char* fileName, int length, console::ImageBuffer& bytes) {
  bytes = console::ImageBuffer{};
  RecordFile file(fileName, length);
  if (!file.IsOpen()) return false;
  return file.Count() == 0 || file.ReadMany(1, file.Count(), bytes);
}

namespace {

// Every byte of the file into the memory that make(size) gives (nullptr when there is
// none); clear() empties it again after a failure.
template <class Make, class Clear>
bool ReadWholeInto(const char* fileName, int length, std::string* why, const Make& make, const Clear& clear) {
  RecordFile file(fileName, length);
  if (!file.IsOpen()) {
    if (why != nullptr) *why = file.Problem();
    return false;
  }
  char* const data = make(static_cast<std::size_t>(file.size));
  // A null pointer is an error only when there are bytes to read; an empty file skips the loop
  // below and succeeds.
  if (data == nullptr && file.size > 0) {
    if (why != nullptr) *why = std::string(fileName) + " cannot be read: " + std::strerror(ENOMEM);
    return false;
  }
  for (std::int64_t done = 0; done < file.size;) {
    // Capping a block at 1 << 30 bytes keeps the length within an int.
    const int want = static_cast<int>(std::min<std::int64_t>(file.size - done, 1 << 30));
    const int got = console::ReadAt(file.handle, done, data + done, want);
    // Zero bytes before the expected size, as when the file shrank after opening, must also end
    // the loop, or it would never advance.
    if (got <= 0) {
      if (why != nullptr) *why = std::string(fileName) + " cannot be read: " + std::strerror(console::LastFileError());
      clear();
      return false;
    }
    // A short read is no failure: the next pass continues at the first byte still lacking.
    done += got;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const char* fileName, int length, std::string& bytes, std::string* why) {
  bytes.clear();
  return ReadWholeInto(
      fileName, length, why,
      [&bytes](std::size_t size) {
        bytes.resize(size);
        return bytes.data();
      },
      [&bytes] { bytes.clear(); });
}

bool ReadWholeFile(const char* fileName, int length, console::ImageBuffer& bytes, std::string* why) {
  bytes = console::ImageBuffer{};
  return ReadWholeInto(
      fileName, length, why,
      [&bytes](std::size_t size) {
        bytes = console::ImageBuffer(size);
        return bytes.empty() ? nullptr : bytes.data();
      },
      [&bytes] { bytes = console::ImageBuffer{}; });
}

bool ReadCatalogueFile(const char* fileName, int length, std::string& bytes, std::string& why) {
  bytes.clear();
  // A missing file returns here with why untouched, so why has meaning only when the result is
  // false.
  if (!FileExistsNamed(fileName)) return true;
  return ReadWholeFile(fileName, length, bytes, &why);
}

bool ReadCatalogueFile(const char* fileName, int length, console::ImageBuffer& bytes, std::string& why) {
  bytes = console::ImageBuffer{};
  if (!FileExistsNamed(fileName)) return true;
  return ReadWholeFile(fileName, length, bytes, &why);
}

}  // namespace kalmira::data
