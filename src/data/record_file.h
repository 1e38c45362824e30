// Whole-record access to the fixed-length data files by record number. A RecordFile
// holds the file open for one operation (open, read or write some records, close).
#pragma once

#include <cstdint>
#include <string>

namespace kalmira::data {

struct RecordFile {
  RecordFile(const char* fileName, int length);  // opens an existing file; never creates
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool IsOpen() const { return handle >= 0; }
  // size / length when the file was opened; 0 when it is not open.
  std::int32_t Count() const { return count; }
  // Record n (1 <= n <= count) into bytes (exactly length bytes); false otherwise.
  bool Read(std::int32_t n, std::string& bytes);
  // Records first .. first + k - 1 (all within the count) into bytes in one read.
  bool ReadMany(std::int32_t first, std::int32_t k, std::string& bytes);
  // Writes bytes (exactly length) as record n, 1 <= n <= count + 1; count + 1 appends.
  bool Write(std::int32_t n, const std::string& bytes);

  int handle = -1;
  int length;
  std::int32_t count = 0;
};

std::int32_t RecordCountOf(const char* fileName, int length);
bool ReadRecordOf(const char* fileName, int length, std::int32_t n, std::string& bytes);
bool WriteRecordOf(const char* fileName, int length, std::int32_t n, const std::string& bytes);
bool FileExistsNamed(const char* fileName);
// The first record whose 32-bit item number at numberOffset is 0 (live false) or not 0
// (live true); 0 when there is none or the file does not open.
std::int32_t FirstRecordWhere(const char* fileName, int length, int numberOffset, bool live);
// The lowest free record of the file, else its count + 1.
std::int32_t LowestFreeRecord(const char* fileName, int length, int numberOffset);
// Creates an empty file when none exists (an existing file is left alone).
bool EnsureFileExists(const char* fileName);

}  // namespace kalmira::data
