#include "data/record_file.h"

#include "console/files.h"
#include "data/record_bytes.h"

namespace kalmira::data {

RecordFile::RecordFile(const char* fileName, int len) : length(len) {
  if (len <= 0) return;
  handle = console::OpenFile(fileName);
  if (handle < 0) return;
  const std::int32_t size = console::FileSize(fileName);
  count = size > 0 ? size / len : 0;
}

RecordFile::~RecordFile() {
  if (handle >= 0) console::CloseFile(handle);
}

bool RecordFile::Read(std::int32_t n, std::string& bytes) {
  if (handle < 0 || n < 1 || n > count) return false;
  bytes.assign(static_cast<std::size_t>(length), '\0');
  return console::ReadRecord(handle, bytes, n, length);
}

bool RecordFile::ReadMany(std::int32_t first, std::int32_t k, std::string& bytes) {
  if (handle < 0 || k < 1 || first < 1 || first > count || k > count - first + 1) return false;
  const std::int64_t total = static_cast<std::int64_t>(k) * length;
  if (total > 0x7FFFFFFF) return false;
  bytes.assign(static_cast<std::size_t>(total), '\0');
  // A block of k records is one record of k * length bytes when it starts on a multiple
  // of k; otherwise the records are read one by one.
  if ((first - 1) % k == 0)
    return console::ReadRecord(handle, bytes, (first - 1) / k + 1, static_cast<int>(total));
  std::string one;
  for (std::int32_t i = 0; i < k; ++i) {
    if (!Read(first + i, one)) return false;
    bytes.replace(static_cast<std::size_t>(i) * length, length, one);
  }
  return true;
}

bool RecordFile::Write(std::int32_t n, const std::string& bytes) {
  if (handle < 0 || n < 1 || n > count + 1 || bytes.size() != static_cast<std::size_t>(length))
    return false;
  if (!console::WriteRecord(handle, bytes, n, length)) return false;
  if (n > count) count = n;
  return true;
}

std::int32_t RecordCountOf(const char* fileName, int length) {
  if (length <= 0) return 0;
  const std::int32_t size = console::FileSize(fileName);
  return size > 0 ? size / length : 0;
}

bool ReadRecordOf(const char* fileName, int length, std::int32_t n, std::string& bytes) {
  RecordFile file(fileName, length);
  if (!file.Read(n, bytes)) {
    bytes.clear();
    return false;
  }
  return true;
}

bool WriteRecordOf(const char* fileName, int length, std::int32_t n, const std::string& bytes) {
  RecordFile file(fileName, length);
  return file.Write(n, bytes);
}

bool FileExistsNamed(const char* fileName) { return console::FileExists(fileName) != 0; }

std::int32_t FirstRecordWhere(const char* fileName, int length, int numberOffset, bool live) {
  RecordFile file(fileName, length);
  std::string b;
  for (std::int32_t n = 1; n <= file.Count(); ++n)
    if (file.Read(n, b) && (bytes::GetI32(b, numberOffset) != 0) == live) return n;
  return 0;
}

std::int32_t LowestFreeRecord(const char* fileName, int length, int numberOffset) {
  const std::int32_t free = FirstRecordWhere(fileName, length, numberOffset, false);
  return free != 0 ? free : RecordCountOf(fileName, length) + 1;
}

bool EnsureFileExists(const char* fileName) {
  if (FileExistsNamed(fileName)) return true;
  return console::CreateEmptyFile(fileName);
}

}  // namespace kalmira::data
