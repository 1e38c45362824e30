#include "data/record_scan.h"

#include <algorithm>
#include <cstring>

#include "console/files.h"
#include "data/record_file.h"

namespace kalmira::data {

bool ReadAllRecords(const char* fileName, int length, std::string& bytes) {
  bytes.clear();
  RecordFile file(fileName, length);
  if (!file.IsOpen()) return false;
  if (file.Count() == 0) return true;
  if (file.ReadMany(1, file.Count(), bytes)) return true;
  bytes.clear();
  return false;
}

bool ReadAllRecords(const char* fileName, int length, console::ImageBuffer& bytes) {
  bytes = console::ImageBuffer{};
  RecordFile file(fileName, length);
  if (!file.IsOpen()) return false;
  return file.Count() == 0 || file.ReadMany(1, file.Count(), bytes);
}

bool ReadWholeFile(const char* fileName, int length, std::string& bytes, std::string* why) {
  bytes.clear();
  RecordFile file(fileName, length);
  if (!file.IsOpen()) {
    if (why != nullptr) *why = file.Problem();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(file.size));
  for (std::int64_t done = 0; done < file.size;) {
    const int want = static_cast<int>(std::min<std::int64_t>(file.size - done, 1 << 30));
    const int got = console::ReadAt(file.handle, done, bytes.data() + done, want);
    if (got <= 0) {
      if (why != nullptr) *why = std::string(fileName) + " cannot be read: " + std::strerror(console::LastFileError());
      bytes.clear();
      return false;
    }
    done += got;
  }
  return true;
}

bool ReadCatalogueFile(const char* fileName, int length, std::string& bytes, std::string& why) {
  bytes.clear();
  if (!FileExistsNamed(fileName)) return true;
  return ReadWholeFile(fileName, length, bytes, &why);
}

}  // namespace kalmira::data
