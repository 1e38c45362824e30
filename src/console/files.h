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

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::console {

inline constexpr int kNoFile = -1;  // the handle of no open file

// -1 when at least one file matches the name ("*" and "?" allowed), else 0.
int FileExists(std::string_view name);

// True when the folder holds an entry of any kind under the name (letter case aside):
// a file, but also a FIFO, a directory, a device or a link, dangling or not.
bool NameInUse(std::string_view name);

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

// Memory for a whole file's image, read into as it is (never cleared first) and, where
// the system has them, backed by large pages: a report that visits the records in
// listing order rather than file order then waits less on address translation. Empty
// when the memory cannot be had.
class ImageBuffer {
 public:
  ImageBuffer() = default;
  explicit ImageBuffer(std::size_t bytes);
  ~ImageBuffer();
  ImageBuffer(ImageBuffer&& other) noexcept;
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0, mapped_ = 0;
};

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
// A file refused for having no write permission gives EACCES. Two refusals of what a
// name turned out to be have codes of their own, with LastFileDetail saying more:
// kNotRegularFile (a FIFO, a directory, a device: "a FIFO") and kOutsideFolder (a link
// whose target lies outside the data folder: the target's path). Such files are never
// opened for writing, and nothing but regular files is opened at all. A file of another
// folder refused because that folder has no write permission gives kReadOnlyFolder,
// LastFileDetail naming the folder.
int LastFileError();
inline constexpr int kNotRegularFile = 10001;
inline constexpr int kOutsideFolder = 10002;
inline constexpr int kReadOnlyFolder = 10003;
std::string LastFileDetail();

// The sentence for one of the refusals above ("STOCK.DAT is not a regular file (a
// FIFO)", "PASSWD.MMX is a link to /etc/passwd, outside the data folder", "the folder
// out has no write permission"); empty for a system error.
std::string RefusalText(std::string_view name, int error, std::string_view detail);
// RefusalText, or for a system error its reason ("No space left on device").
std::string FailureText(std::string_view name, int error, std::string_view detail);
// FailureText of the last failure.
std::string LastFailureText(std::string_view name);

// True when the open file lies within the data folder (a link to a file of the folder,
// or of a folder below it, counts as within); target receives its resolved path.
bool OpenedWithinFolder(int handle, std::string* target = nullptr);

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
// directory, held until the process ends. The lock file is never opened through a link. The file holds the holder's process id. A
// lock left by a process that has ended is free again (the system drops it).
inline constexpr const char* kFolderLockFile = "KALMIRA.LCK";
struct FolderLock {
  bool held = false;      // this process holds the folder
  bool inUse = false;     // another process holds it
  long holderPid = 0;     // that process, 0 when its id could not be read
  int error = 0;          // errno when the lock file could not be opened
  // Why the lock file was refused without being touched (a symbolic link, a FIFO...);
  // the program runs on without the lock then, as in a read-only folder.
  std::string refusal;
};
FolderLock LockDataFolder();

// Creates the file, or truncates the existing one, to 0 bytes. True on success. A new
// file is never created through a link nor over a name that appears meanwhile; the
// folder is synced so that the new name lasts.
bool CreateEmptyFile(std::string_view name);

// Deletes the file (a link itself, never its target); the folder is synced after. True
// on success.
bool DeleteFile(std::string_view name);

// Number of files matching the pattern (for example "*.mmx"); 0 when none. Patterns
// match regular files and links to regular files within the folder.
int CountFiles(std::string_view pattern);

// lines[0] holds the pattern; lines[1], lines[2], ... each receive one 37-character
// directory line (name and extension padded to 13 as ShownFileName shows them, size right-aligned in 8, a blank,
// MM-DD-YY, a blank, hh:mm and "a" or "p"), written over their first 37 characters, in
// name order. Listing stops at the first element shorter than 37 characters, at the
// end of the array, or when the files run out; the elements after that are untouched.
void ListFiles(std::vector<std::string>& lines);

// A file name as a list shows it within width columns: control bytes as "^" and a
// letter (ESC as "^["), and a name longer than the width cut to width - 3 characters
// followed by "...".
std::string ShownFileName(std::string_view name, std::size_t width);

// The files matching the pattern with their directory lines (as ListFiles makes them),
// in name order: the exact name of each file beside the line that shows it.
struct DirectoryEntry {
  std::string name;
  std::string line;
};
std::vector<DirectoryEntry> ListDirectory(std::string_view pattern);

// -1 when the name passes the DOS file-name syntax check, else 0.
int ValidFileName(std::string_view name);

// Free bytes available on the file system of the data folder. The drive text is empty
// (the current drive) or starts with a letter A-Z in either case; anything else is an
// invalid drive and gives 0, as does any error.
std::int64_t DiskFree(std::string_view drive);

}  // namespace kalmira::console

namespace kalmira::console {

// Replaces the whole file (created when missing) with contents. The bytes go to a new
// file in the same folder, synced, which is renamed over the old one with its
// permissions (and owner, where allowed), the folder synced after; a failure (a full
// disk, a read-only file) leaves the old file exactly as it was, LastFailureText saying
// why. A link within the folder has its target replaced; a link leading outside and
// anything but a regular file are refused.
bool ReplaceFile(std::string_view name, std::string_view contents);

// A file's contents handed over while they are made: each call gives the next piece,
// waiting for it to be made, and that piece stays valid until the next call. End when
// all are given; Failed when the making failed (the file is then not replaced, and
// LastFileError is ECANCELED).
enum class PieceStatus { Piece, End, Failed };
using PieceSource = std::function<PieceStatus(std::string_view& piece)>;

// ReplaceFile with the contents in pieces, written one after another as they come: a
// large file made in parts needs no joining first, and its first parts are on their way
// to the disk while the later ones are made.
bool ReplaceFile(std::string_view name, const std::vector<std::string_view>& pieces);
bool ReplaceFile(std::string_view name, const PieceSource& next);

// The same for the file name of another folder (a path, used as given; the name is not
// looked up by case), its permissions kept. A link of that name is itself replaced,
// never followed; a device, FIFO or socket of that name is refused (kNotRegularFile), and
// so is every name of a folder without any write permission (kReadOnlyFolder), for every
// user, as in the data folder.
bool ReplaceFileInFolder(const std::string& folder, std::string_view name, std::string_view contents);
// The same with the contents in pieces, written one after another: a large file made in
// parts needs no joining first.
bool ReplaceFileInFolder(const std::string& folder, std::string_view name, const std::vector<std::string_view>& pieces);
bool ReplaceFileInFolder(const std::string& folder, std::string_view name, const PieceSource& next);

// Several files of another folder replaced at once, each as ReplaceFileInFolder does it,
// their bytes written side by side (several disks' worth of writing and syncing in the
// time of little more than the largest). The files are renamed in order; on a failure
// those before it stand replaced, it and those after it are left as they were, failed
// is its index and LastFailureText says why.
struct FileInPieces {
  std::string name;
  std::vector<std::string_view> pieces;
  PieceSource made = {};  // when set, the contents as they are made instead of pieces
};
bool ReplaceFilesInFolder(const std::string& folder, const std::vector<FileInPieces>& files, std::size_t& failed);

// The pieces 0 .. count - 1 of a file, made on other threads in any order and handed to
// its writer (Source) in order, each as soon as it and those before it are made. With
// a ring of slots (0: every piece has memory of its own), piece k is made in the memory
// of piece k - slots, so its maker first waits (WaitForSlot) until that one is written.
// The makers call Made when a piece is complete, or Failed when the making cannot go
// on; once the writer is done, succeeded or not, Stop releases makers still waiting.
class PiecesInOrder {
 public:
  PiecesInOrder(std::int64_t count, std::function<std::string_view(std::int64_t)> view, std::int64_t slots = 0);
  bool WaitForSlot(std::int64_t k);  // false when the writing is over: make nothing more
  void Made(std::int64_t k);
  void Failed();
  void Stop();
  PieceStatus Next(std::string_view& piece);
  PieceSource Source() {
    return [this](std::string_view& piece) { return Next(piece); };
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<std::string_view(std::int64_t)> view_;
  std::vector<char> made_;
  std::int64_t count_, slots_;
  std::int64_t given_ = 0;    // pieces handed to the writer
  std::int64_t written_ = 0;  // pieces the writer is done with
  bool failed_ = false, stopped_ = false;
};

}  // namespace kalmira::console
