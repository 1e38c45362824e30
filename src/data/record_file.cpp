/*
 * Gives numbered access to files of fixed-length records, with record n starting at (n - 1) x
 * length. Opening a RecordFile settles its state, size and record count, and the read and write
 * methods check their arguments against these before touching the file. Problem turns the state or
 * the last write failure into text for the user. The free functions open a file by name for one
 * task, such as saving a record, finding a free number or visiting live records, and close it
 * again through the destructor.
 */
#include "data/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console/files.h"
#include "data/record_bytes.h"

namespace kalmira::data {

namespace {

// The block size is divided by the record length and rounded down, so 581-byte records are read
// 1804 at a time.
constexpr std::int64_t kBlockBytes = 1 << 20;  // bulk reads in blocks of about 1 MB

// A failure can leave no error code, for instance a short read. Code 0 would read as success, so
// it is shown as an input/output error.
std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

// Tries to open for writing first and falls back to reading only, so a protected file can still be
// listed. An early return leaves the count unset by this constructor and the reason in state and
// error.
RecordFile::RecordFile(const char* fileName, int len) : name(fileName), length(len) {
  if (len <= 0) return;
  if (!console::NameInUse(fileName)) return;  // Missing
  handle = console::OpenFile(fileName);
  state = FileState::Ok;
  if (handle < 0) {
    // The reason is saved before the second attempt, which can replace the last file error.
    const int writeError = console::LastFileError();
    const std::string writeDetail = console::LastFileDetail();
    // Something that is not a regular file is not tried again for reading; its first error is the
    // one reported.
    handle = writeError == console::kNotRegularFile ? -1 : console::OpenFileForReading(fileName);
    if (handle < 0) {
      error = writeError == console::kNotRegularFile ? writeError : console::LastFileError();
      detail = writeError == console::kNotRegularFile ? writeDetail : console::LastFileDetail();
      // The name was in use just before, but a file that cannot be found now counts as Missing,
      // which Problem does not report as a fault.
      state = error == ENOENT ? FileState::Missing : FileState::Unreadable;
      return;
    }
    state = FileState::ReadOnly;
    error = writeError;
    detail = writeDetail;
  }
  // A link leading out of the data folder reads, but nothing is written through it.
  if (std::string target; !console::OpenedWithinFolder(handle, &target)) {
    state = FileState::ReadOnly;
    error = console::kOutsideFolder;
    detail = target;
  }
  size = console::HandleSize(handle);
  if (size < 0) {
    state = FileState::Unreadable;
    error = console::LastFileError();
  } else if (size > 0x7FFFFFFF || size / len > kMaxRecords) {
    state = FileState::TooLarge;
  }
  // A handle of -1 makes the later reads and writes refuse. The size is kept because Problem shows
  // it for a file that is too large.
  if (state == FileState::Unreadable || state == FileState::TooLarge) {
    console::CloseFile(handle);
    handle = -1;
    return;
  }
  // A partial record at the end is not counted: 1000 bytes of 300-byte records give 3, and the
  // last 100 bytes lie where record 4 would start.
  count = static_cast<std::int32_t>(size / len);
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
  // The test subtracts from count rather than adding first and k, which could overflow. With 10
  // records and first 8, k may be at most 3.
  if (handle < 0 || k < 1 || first < 1 || first > count || k > count - first + 1) return false;
  const std::int64_t total = static_cast<std::int64_t>(k) * length;
  // ReadAt is given the byte count as an int, so a larger request is refused rather than cut.
  if (total > 0x7FFFFFFF) return false;
  // A buffer of the right size already (a block read again and again) is read into as
  // it is: the read overwrites every byte.
  if (bytes.size() != static_cast<std::size_t>(total)) bytes.assign(static_cast<std::size_t>(total), '\0');
  const std::int64_t offset = static_cast<std::int64_t>(first - 1) * length;
  // A short read counts as a failure, and the buffer may then hold only part of the data.
  return console::ReadAt(handle, offset, bytes.data(), static_cast<int>(total)) == total;
}

bool RecordFile::ReadMany(std::int32_t first, std::int32_t k, console::ImageBuffer& bytes) {
  // The caller's buffer is emptied at once and filled only after a complete read, so a failure
  // never leaves old or partial records in it.
  bytes = console::ImageBuffer{};
  if (handle < 0 || k < 1 || first < 1 || first > count || k > count - first + 1) return false;
  const std::int64_t total = static_cast<std::int64_t>(k) * length;
  if (total > 0x7FFFFFFF) return false;
  console::ImageBuffer image(static_cast<std::size_t>(total));
  if (image.empty()) return false;
  const std::int64_t offset = static_cast<std::int64_t>(first - 1) * length;
  if (console::ReadAt(handle, offset, image.data(), static_cast<int>(total)) != total) return false;
  bytes = std::move(image);
  return true;
}

bool RecordFile::Write(std::int32_t n, const std::string& bytes) {
  // Cleared before the checks, so that a refused call does not make Problem repeat the failure of
  // an earlier write.
  writeFailed = undoFailed = false;
  // n may be count + 1, which appends a record; anything beyond that would leave a gap.
  if (handle < 0 || state != FileState::Ok || n < 1 || n > count + 1 ||
      bytes.size() != static_cast<std::size_t>(length))
    return false;
  const std::int64_t offset = static_cast<std::int64_t>(n - 1) * length;
  // The size is asked for again here, because the undo below must go back to the file's length
  // just before this write.
  const std::int64_t oldSize = console::HandleSize(handle);
  bool ok = oldSize >= 0;
  // The bytes this write replaces (a whole record, or the partial tail of the file).
  std::string old;
  if (ok && oldSize > offset) {
    old.assign(static_cast<std::size_t>(std::min<std::int64_t>(length, oldSize - offset)), '\0');
    ok = console::ReadAt(handle, offset, old.data(), static_cast<int>(old.size())) ==
         static_cast<int>(old.size());
  }
  // Success is reported only once the data has been synced, so a failed sync is handled like a
  // failed write.
  if (ok) ok = console::WriteRecord(handle, bytes, n, length) && console::SyncFile(handle);
  if (!ok) {
    writeFailed = true;
    // Taken before the undo, whose own file calls could replace the last error.
    error = console::LastFileError();
    if (oldSize >= 0) {
      bool undone = old.empty() ||
                    console::WriteAt(handle, offset, old.data(), static_cast<int>(old.size()));
      // A write past the old end is cut off again. With 300-byte records and an old size of 1000,
      // record 4 would end at 1200, so the file goes back to 1000. The truncation comes first in
      // the expression so that it runs even when undone is already false.
      if (offset + length > oldSize) undone = console::TruncateFile(handle, oldSize) && undone;
      undoFailed = !(undone && console::SyncFile(handle));
    }
    return false;
  }
  // Appending raises the count, so the next record can follow at once; replacing a record leaves
  // it alone.
  if (n > count) count = n;
  size = std::max<std::int64_t>(size, offset + length);
  return true;
}

bool RecordFile::WriteNumbered(std::int32_t n, std::string bytes, int numberOffset) {
  // PutI32 does not check its range, so all four bytes of the number must lie inside the record.
  // The number goes into this function's own copy, not the caller's bytes.
  if (numberOffset < 0 || numberOffset + 4 > static_cast<int>(bytes.size())) return false;
  bytes::PutI32(bytes, static_cast<std::size_t>(numberOffset), n);
  return Write(n, bytes);
}

std::string RecordFile::Problem() const {
  // This comes before the state, which stays Ok after a failed write and would give an empty text.
  if (writeFailed) {
    std::string why = Reason(error);
    if (undoFailed) why += "; " + name + " may hold part of the change";
    return why;
  }
  switch (state) {
    case FileState::Ok:
    case FileState::Missing:
      return "";
    case FileState::ReadOnly:
      if (error == console::kOutsideFolder) return console::RefusalText(name, error, detail) + ": changes cannot be saved";
      return name + " is read-only: changes cannot be saved";
    case FileState::Unreadable:
      if (const std::string refusal = console::RefusalText(name, error, detail); !refusal.empty()) return refusal;
      return name + " cannot be read: " + Reason(error);
    case FileState::TooLarge:
      return name + " is too large to use (" + std::to_string(size) + " bytes)";
  }
  return "";
}

std::string FileProblem(const char* fileName, int length) {
  RecordFile file(fileName, length);
  return file.Problem();
}

std::string ReadProblem(const RecordFile& file, bool whole) {
  // The reason comes from the last file error, so call this before any other file operation.
  if (!whole && file.IsOpen()) return file.name + " cannot be read: " + std::strerror(console::LastFileError());
  // Being read-only does not hinder reading, so it gives an empty text here, while Problem does
  // report it.
  return file.State() == FileState::ReadOnly ? "" : file.Problem();
}

std::string ReadProblem(const char* fileName, int length) {
  RecordFile file(fileName, length);
  return ReadProblem(file, true);
}

bool ForEachLive(RecordFile& file, int numberOffset,
                 const std::function<void(std::int32_t, std::string_view)>& visit) {
  if (!file.IsOpen()) return false;
  const std::int32_t perBlock =
      static_cast<std::int32_t>(std::max<std::int64_t>(1, kBlockBytes / file.length));
  std::string block;
  for (std::int32_t first = 1; first <= file.Count(); first += perBlock) {
    const std::int32_t k = std::min(perBlock, file.Count() - first + 1);
    // A failed block ends the walk with false, although visit may already have seen records from
    // earlier blocks.
    if (!file.ReadMany(first, k, block)) return false;
    for (std::int32_t i = 0; i < k; ++i) {
      const std::string_view rec(block.data() + static_cast<std::size_t>(i) * file.length,
                                 static_cast<std::size_t>(file.length));
      // The view points into block, which the next read overwrites, so visit must copy whatever it
      // wants to keep.
      if (bytes::GetI32(rec, static_cast<std::size_t>(numberOffset)) != 0) visit(first + i, rec);
    }
  }
  return true;
}

bool ForEachLive(const char* fileName, int length, int numberOffset,
                 const std::function<void(std::int32_t, std::string_view)>& visit) {
  RecordFile file(fileName, length);
  return ForEachLive(file, numberOffset, visit);
}

std::int32_t RecordCountOf(const char* fileName, int length) {
  if (length <= 0) return 0;
  // Only the size is asked for, without opening the file; an empty file or a negative size gives
  // 0.
  const std::int32_t size = console::FileSize(fileName);
  return size > 0 ? size / length : 0;
}

bool ReadRecordOf(const char* fileName, int length, std::int32_t n, std::string& bytes) {
  RecordFile file(fileName, length);
  if (!file.Read(n, bytes)) {
    // A failed read may leave a zero-filled buffer, which could pass for a free record, so it is
    // emptied.
    bytes.clear();
    return false;
  }
  return true;
}

bool WriteRecordOf(const char* fileName, int length, std::int32_t n, const std::string& bytes,
                   std::string* why) {
  RecordFile file(fileName, length);
  const bool ok = file.Write(n, bytes);
  if (!ok && why != nullptr) {
    *why = file.Problem();
    // Problem is empty when the file is missing or the arguments were refused, so the caller still
    // gets a text.
    if (why->empty()) *why = std::string(fileName) + ": record " + std::to_string(n) + " is not in the file";
  }
  return ok;
}

bool SaveNumberedRecord(const char* fileName, int length, int numberOffset, std::int32_t n,
                        const std::string& bytes, std::string* why) {
  // A missing file is created first, because a RecordFile cannot write to one that does not exist.
  // Into the new, empty file only record 1 can be saved.
  if (!FileExistsNamed(fileName) && !console::CreateEmptyFile(fileName)) {
    if (why != nullptr) {
      *why = console::RefusalText(fileName, console::LastFileError(), console::LastFileDetail());
      if (why->empty()) *why = std::string(fileName) + " cannot be created: " + Reason(console::LastFileError());
    }
    return false;
  }
  RecordFile file(fileName, length);
  const bool ok = file.WriteNumbered(n, bytes, numberOffset);
  if (!ok && why != nullptr) {
    *why = file.Problem();
    // The reasons go from specific to general: the file's own problem, then a file that did not
    // open, then a record number that does not fit.
    if (why->empty() && !file.IsOpen()) *why = std::string(fileName) + " cannot be opened";
    if (why->empty()) *why = std::string(fileName) + ": record " + std::to_string(n) + " is not in the file";
  }
  return ok;
}

bool FileExistsNamed(const char* fileName) { return console::NameInUse(fileName); }

namespace {

// The first record of an open file whose number is 0 (live false) or not 0 (live true).
std::int32_t FirstWhere(RecordFile& file, int numberOffset, bool live) {
  const std::int32_t perBlock =
      static_cast<std::int32_t>(std::max<std::int64_t>(1, kBlockBytes / file.length));
  std::int32_t step = std::min(perBlock, 64);  // the record sought is usually near the start
  std::string block;
  // first moves on by the old step before step changes: for 581-byte records the blocks are 1 to
  // 64, then 65 to 1868.
  for (std::int32_t first = 1; first <= file.Count(); first += step, step = perBlock) {
    const std::int32_t k = std::min(step, file.Count() - first + 1);
    // 0 stands for a failed read as well as for no match, and callers cannot tell the two apart.
    if (!file.ReadMany(first, k, block)) return 0;
    for (std::int32_t i = 0; i < k; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * file.length + numberOffset;
      if ((bytes::GetI32(block, at) != 0) == live) return first + i;
    }
  }
  return 0;
}

}  // namespace

std::int32_t FirstRecordWhere(const char* fileName, int length, int numberOffset, bool live) {
  RecordFile file(fileName, length);
  return FirstWhere(file, numberOffset, live);
}

std::int32_t LowestFreeRecord(const char* fileName, int length, int numberOffset) {
  RecordFile file(fileName, length);
  const std::int32_t free = FirstWhere(file, numberOffset, false);
  // Gaps are used before the file grows: with 3 records and record 2 free the result is 2, with
  // none free it is 4.
  return free != 0 ? free : file.Count() + 1;
}

bool EnsureFileExists(const char* fileName) {
  if (FileExistsNamed(fileName)) return true;
  return console::CreateEmptyFile(fileName);
}

std::int32_t NewRecordNumberOf(const char* fileName, int length, int numberOffset) {
  if (!FileExistsNamed(fileName)) {
    EnsureFileExists(fileName);
    // The answer is 1 even when the file could not be created; SaveNumberedRecord tries again and
    // reports the reason.
    return 1;
  }
  return LowestFreeRecord(fileName, length, numberOffset);
}

bool FreeRecordOf(const char* fileName, int length, std::int32_t n, const std::string& blank,
                  std::string_view absent, std::string* why) {
  RecordFile file(fileName, length);
  std::string old;
  // Reading first proves that n exists. Write alone would accept count + 1 and append a blank
  // record.
  if (!file.Read(n, old)) {
    // An empty Problem means the file itself reported nothing wrong, so the caller's own text is
    // used.
    if (why != nullptr) *why = file.Problem().empty() ? std::string(absent) : file.Problem();
    return false;
  }
  if (file.Write(n, blank)) return true;
  if (why != nullptr) *why = file.Problem();
  return false;
}

}  // namespace kalmira::data
