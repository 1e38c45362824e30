// File primitives: fixed-length record files in the current directory, the directory
// queries behind the product mix file list, the file-name check and the free space.
// No operation ever stops the program, throws or asks anything; failures come back as
// the results stated below.
//
// Names are looked up without regard to case (an exact match wins; among names that
// differ only in case the first in byte order is taken); a new file is created with the
// name exactly as given. A name is always a file of the current directory: "\" and ":"
// are ordinary characters. Names of 1 to 78 characters; anything else fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::console {

inline constexpr int kNoFile = -1;  // the handle of no open file

// -1 when at least one file matches the name ("*" and "?" allowed), else 0.
int FileExists(std::string_view name);

// Size in bytes of the first file matching the name, without opening it; -1 when no
// file matches, on any error, or when the size does not fit in 32 bits.
std::int32_t FileSize(std::string_view name);

// Opens an existing file for reading and writing. Returns the handle (>= 5), or -1 when
// the file does not exist or cannot be opened (read-only, a directory, ...). Never
// creates a file.
int OpenFile(std::string_view name);
void OpenFile(std::string_view name, int& handle);

// Closes the handle. Handles 0 to 4 (the standard devices), -1 and unknown handles are
// left alone.
void CloseFile(int handle);

// Record n (from 1) of length len lies at byte (n - 1) * len. ReadRecord reads len
// bytes into buffer; it fails (false) for len <= 0, n < 1, a bad handle, or when the
// file ends before len bytes: the bytes that were read are then in the buffer and the
// rest of it is unchanged. The string form fails without reading when the string holds
// fewer than len bytes.
bool ReadRecord(int handle, void* buffer, std::int32_t recordNumber, int len);
bool ReadRecord(int handle, std::string& buffer, std::int32_t recordNumber, int len);

// Writes len bytes as record n; record count + 1 appends. Fails (false) for len <= 0,
// n < 1, a bad handle or a short write (disk full).
bool WriteRecord(int handle, const void* buffer, std::int32_t recordNumber, int len);
bool WriteRecord(int handle, std::string_view buffer, std::int32_t recordNumber, int len);

// Positioned access by byte offset, for the record files' undo: ReadAt returns the
// number of bytes read (fewer at the end of the file), -1 on error; WriteAt writes all
// count bytes or fails.
int ReadAt(int handle, std::int64_t offset, void* buffer, int count);
bool WriteAt(int handle, std::int64_t offset, const void* buffer, int count);

// Opens an existing regular file for reading only (also a read-only one); -1 when it
// does not exist or cannot be read. LastFileError says why.
int OpenFileForReading(std::string_view name);

// The size of an open file (64-bit), -1 on error.
std::int64_t HandleSize(int handle);

// Cuts the open file to size bytes. True on success.
bool TruncateFile(int handle, std::int64_t size);

// Makes the file's data written so far durable (fdatasync). True on success.
bool SyncFile(int handle);

// The system error number of the last operation here that failed (0 before any).
// A file refused for having no write permission gives EACCES.
int LastFileError();

// Fault injection, for tests: from the nth call on (counted from 1 since the plan was
// set) of the chosen kind, a write or a sync fails with EIO, or with ENOSPC, or (a
// write) stores only the first half of its bytes and reports that count. Once: only
// that call. From then on: every later call of that kind fails as well (after a short
// count, later writes that would grow the file fail with ENOSPC, as on a full disk;
// writes inside the file pass). ENOSPC faults likewise hit only writes that grow the
// file. Counting goes on without a plan, so a clean run tells how many calls an
// operation makes.
enum class FileCall { Write, Sync };
enum class FileFault { IoError, NoSpace, ShortCount };
struct FaultPlan {
  FileCall call = FileCall::Write;
  int nth = 1;
  FileFault fault = FileFault::IoError;
  bool fromThenOn = false;
};
void InjectFileFault(const FaultPlan& plan);
void ClearFileFaults();  // removes the plan and restarts the counts
int FileCallsSeen(FileCall call);

// One writer per data folder: an exclusive lock (flock) on KALMIRA.LCK in the current
// directory, held until the process ends. The file holds the holder's process id. A
// lock left by a process that has ended is free again (the system drops it).
inline constexpr const char* kFolderLockFile = "KALMIRA.LCK";
struct FolderLock {
  bool held = false;      // this process holds the folder
  bool inUse = false;     // another process holds it
  long holderPid = 0;     // that process, 0 when its id could not be read
  int error = 0;          // errno when the lock file could not be opened
};
FolderLock LockDataFolder();

// Creates the file, or truncates the existing one, to 0 bytes. True on success.
bool CreateEmptyFile(std::string_view name);

// Deletes the file. True on success.
bool DeleteFile(std::string_view name);

// The names of the regular files matching the pattern, exactly as they are, in byte
// order.
std::vector<std::string> FileNames(std::string_view pattern);

// Number of files matching the pattern (for example "*.mmx"); 0 when none.
int CountFiles(std::string_view pattern);

// lines[0] holds the pattern; lines[1], lines[2], ... each receive one 37-character
// directory line (name and extension padded to 13, size right-aligned in 8, a blank,
// MM-DD-YY, a blank, hh:mm and "a" or "p"), written over their first 37 characters, in
// name order. Listing stops at the first element shorter than 37 characters, at the
// end of the array, or when the files run out; the elements after that are untouched.
void ListFiles(std::vector<std::string>& lines);

// -1 when the name passes the DOS file-name syntax check, else 0.
int ValidFileName(std::string_view name);

// Free bytes available on the file system of the data folder. The drive text is empty
// (the current drive) or starts with a letter A-Z in either case; anything else is an
// invalid drive and gives 0, as does any error.
std::int64_t DiskFree(std::string_view drive);

}  // namespace kalmira::console

namespace kalmira::console {

// Replaces the whole file (created when missing) with contents. The bytes go to a new
// file of the current directory that takes the old one's place only once complete, so
// a failure (a full disk, a read-only file) leaves the old file exactly as it was.
// The folder is synced after the rename. False on failure, LastFileError saying why
// (EACCES for a read-only file).
bool ReplaceFile(std::string_view name, std::string_view contents);

// The same for the file name of another folder (a path, used as given; the name is not
// looked up by case). A name that is a symlink there is replaced, never followed.
bool ReplaceFileInFolder(const std::string& folder, std::string_view name, std::string_view contents);

}  // namespace kalmira::console
