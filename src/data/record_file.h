// Whole-record access to the fixed-length data files by record number. A RecordFile
// holds the file open for one operation (open, read or write some records, close).
//
// The rules every catalogue gets from here:
// - A record's position is the record: a listing keeps the position each record was read
//   from (ForEachLive), and a save writes the record's number field equal to its position
//   (WriteNumbered), whatever a damaged file held there.
// - A file that can be read but not written opens read-only: it reads as usual and every
//   write is refused at once. So does a link whose target lies outside the data folder.
//   Anything but a regular file (a FIFO, a directory, a device) is never opened. A file that cannot be read, or one too large for the
//   format, does not open; Problem() names the file and says why.
// - A write either reaches the file whole and is synced to the disk, or is undone: the
//   old bytes are put back and an append is cut off again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/files.h"

namespace kalmira::data {

// The most records a file may hold: the listings keep 64 bytes per record within a
// 64,000,000-byte budget. A larger file is refused, never read as empty.
inline constexpr std::int32_t kMaxRecords = 1'000'000;

enum class FileState { Ok, Missing, ReadOnly, Unreadable, TooLarge };

struct RecordFile {
  RecordFile(const char* fileName, int length);  // opens an existing file; never creates
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool IsOpen() const { return handle >= 0; }
  bool Writable() const { return state == FileState::Ok; }
  FileState State() const { return state; }
  // size / length when the file was opened; 0 when it is not open.
  std::int32_t Count() const { return count; }
  // Record n (1 <= n <= count) into bytes (exactly length bytes); false otherwise.
  bool Read(std::int32_t n, std::string& bytes);
  // Records first .. first + k - 1 (all within the count) into bytes in one read; on
  // failure bytes holds no usable records.
  bool ReadMany(std::int32_t first, std::int32_t k, std::string& bytes);
  // The same into an image buffer made for them; on failure the buffer is empty.
  bool ReadMany(std::int32_t first, std::int32_t k, console::ImageBuffer& bytes);
  // Writes bytes (exactly length) as record n, 1 <= n <= count + 1; count + 1 appends.
  // The write is synced; on any failure the file is put back as it was and Problem()
  // says why.
  bool Write(std::int32_t n, const std::string& bytes);
  // Write with the 32-bit number field at numberOffset set to n.
  bool WriteNumbered(std::int32_t n, std::string bytes, int numberOffset);

  // Why the file cannot be used or the last write failed; empty when nothing is wrong.
  // "STOCK.DAT is read-only: changes cannot be saved", "STOCK.DAT cannot be read:
  // Permission denied", "ARRNG.DAT is not a regular file (a FIFO)", "PROD.DAT is a link
  // to /srv/PROD.DAT, outside the data folder: changes cannot be saved", "STOCK.DAT is too large to use (3000000000 bytes)", or the
  // system's reason for a failed write ("No space left on device").
  std::string Problem() const;

  std::string name;
  int handle = -1;
  int length;
  std::int32_t count = 0;
  std::int64_t size = 0;           // bytes, when the file was opened
  FileState state = FileState::Missing;
  int error = 0;                   // errno of the open or of the last failed write
  std::string detail;              // what a refused file is, or where its link leads
  bool writeFailed = false;
  bool undoFailed = false;         // the file could not be put back after a failed write
};

// Problem() of a file opened just to look (empty for a missing or usable file).
std::string FileProblem(const char* fileName, int length);
// Why the file's records could not be read, after a read of them failed (whole false)
// or the file did not open: Problem() unless the file is merely read-only, or the
// reason of the failed read ("PROD.DAT cannot be read: Input/output error"). Empty for
// a missing file and when everything was read.
std::string ReadProblem(const RecordFile& file, bool whole);
// Problem() of a file that exists but cannot be read at all (unreadable, not a regular
// file, too large); empty for a missing one and for one that reads, read-only or not.
std::string ReadProblem(const char* fileName, int length);

// Calls visit(position, record) for every record whose 32-bit number at numberOffset is
// not 0, in file order, reading the file in large blocks. False when the file does not
// open (a missing file visits nothing).
bool ForEachLive(const char* fileName, int length, int numberOffset,
                 const std::function<void(std::int32_t, std::string_view)>& visit);
bool ForEachLive(RecordFile& file, int numberOffset,
                 const std::function<void(std::int32_t, std::string_view)>& visit);

std::int32_t RecordCountOf(const char* fileName, int length);
bool ReadRecordOf(const char* fileName, int length, std::int32_t n, std::string& bytes);
// Reads record n and decodes it; a record that cannot be read gives the blank record
// and false.
template <typename Record>
bool ReadDecodedRecord(const char* fileName, int length, std::int32_t n, Record (*decode)(std::string_view),
                       Record& record) {
  std::string bytes;
  if (!ReadRecordOf(fileName, length, n, bytes)) {
    record = Record{};
    return false;
  }
  record = decode(bytes);
  return true;
}
// Writes record n of an existing file; why (when given) receives Problem() on failure.
bool WriteRecordOf(const char* fileName, int length, std::int32_t n, const std::string& bytes,
                   std::string* why = nullptr);
// Saves a live record at position n, its number field set to n. A missing file is
// created first. why receives Problem() on failure.
bool SaveNumberedRecord(const char* fileName, int length, int numberOffset, std::int32_t n,
                        const std::string& bytes, std::string* why = nullptr);
// Frees record n of an existing file by writing the blank record over it. False when
// record n cannot be read or written; why (when given) then receives Problem(), or
// `absent` when the file simply has no record n.
bool FreeRecordOf(const char* fileName, int length, std::int32_t n, const std::string& blank,
                  std::string_view absent, std::string* why = nullptr);
bool FileExistsNamed(const char* fileName);
// The first record whose 32-bit item number at numberOffset is 0 (live false) or not 0
// (live true); 0 when there is none or the file does not open.
std::int32_t FirstRecordWhere(const char* fileName, int length, int numberOffset, bool live);
// The lowest free record of the file, else its count + 1.
std::int32_t LowestFreeRecord(const char* fileName, int length, int numberOffset);
// Creates an empty file when none exists (an existing file is left alone).
bool EnsureFileExists(const char* fileName);
// The number a new record takes: 1 for a missing file, which is then created empty,
// else LowestFreeRecord.
std::int32_t NewRecordNumberOf(const char* fileName, int length, int numberOffset);

}  // namespace kalmira::data
