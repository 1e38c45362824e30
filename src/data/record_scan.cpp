#include "data/record_scan.h"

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

}  // namespace kalmira::data
