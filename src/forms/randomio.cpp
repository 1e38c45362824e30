/*
 * Keeps a form's records in one fixed-length data file and the text of its notes field in a second
 * file of variable-length entries. A record holds just the four-byte position of its note; the
 * entry there is a two-byte length followed by the text. Reading therefore goes record first, then
 * note, and writing goes note first, then record. The first page header carries what the calls
 * share: both file handles and, in Row, the record length. OpenFormFile has to run before any read
 * or write, and CloseFormFile ends the sequence.
 */
#include "forms/randomio.h"

#include <map>
#include <string>

#include "console/files.h"
#include "forms/recordio.h"

namespace kalmira::forms {

namespace {

// Names of the files opened here, by handle, for their sizes.
std::map<int, std::string>& OpenNames() {
  static std::map<int, std::string> names;
  return names;
}

// Finds the size through the file name remembered for the handle; a handle that OpenOrCreate did
// not register gives -1.
std::int32_t SizeOf(int handle) {
  auto it = OpenNames().find(handle);
  if (it == OpenNames().end()) return -1;
  return console::FileSize(it->second);
}

int OpenOrCreate(const std::string& name) {
  if (!console::FileExists(name)) console::CreateEmptyFile(name);
  int handle = console::OpenFile(name);
  if (handle != console::kNoFile) OpenNames()[handle] = name;
  return handle;
}

// The first notes field of the table, 0 when there is none.
int NotesField(const FieldTable& fields) {
  // Index 0 is the first page header, so the search starts at 1 and 0 is free to mean none.
  for (std::size_t i = 1; i < fields.size(); ++i)
    if (fields[i].FieldType == kNotes) return static_cast<int>(i);
  return 0;
}

int RecordLength(const FieldTable& fields) { return fields.empty() ? 0 : fields[0].Row; }

// Byte access to the notes file: 1-based positions, one byte per record.
bool ReadNoteBytes(int handle, std::int32_t pos, char* data, int count) {
  // With a record length of 1 the record number is the byte position, so a note can start anywhere
  // in the file.
  for (int i = 0; i < count; ++i)
    if (!console::ReadRecord(handle, data + i, pos + i, 1)) return false;
  return true;
}

bool WriteNoteBytes(int handle, std::int32_t pos, const char* data, int count) {
  for (int i = 0; i < count; ++i)
    if (!console::WriteRecord(handle, data + i, pos + i, 1)) return false;
  return true;
}

bool ReadLength(int handle, std::int32_t pos, int& length) {
  unsigned char b[2];
  if (!ReadNoteBytes(handle, pos, reinterpret_cast<char*>(b), 2)) return false;
  length = b[0] | (b[1] << 8);
  return true;
}

std::int32_t GetInt32(const std::string& buffer, int offset) {
  unsigned char b[4];
  GetBytes(buffer, offset, b, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) |
                                   (static_cast<std::uint32_t>(b[3]) << 24));
}

void PutInt32(std::string& buffer, int offset, std::int32_t value) {
  auto u = static_cast<std::uint32_t>(value);
  unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  PutBytes(buffer, offset, b, 4);
}

}  // namespace

bool OpenFormFile(std::string_view baseName, FormText& texts, FieldTable& fields) {
  (void)texts;
  if (fields.empty()) return false;
  int data = OpenOrCreate(std::string(baseName) + ".DAT");
  fields[0].FileNum = static_cast<std::int16_t>(data);
  bool ok = data != console::kNoFile;
  int last = LastFieldOfPage(fields, 0);
  for (int i = 1; i <= last && i < static_cast<int>(fields.size()); ++i) {
    // The notes file is tried even when the data file failed, so after a false result one of the
    // two handles may still be open.
    if (fields[i].FieldType != kNotes) continue;
    int notes = OpenOrCreate(std::string(baseName) + ".NOT");
    fields[0].Aux = static_cast<std::int16_t>(notes);
    ok = ok && notes != console::kNoFile;
    break;
  }
  return ok;
}

bool ReadFormRecord(std::int32_t n, FormText& texts, const FieldTable& fields) {
  if (fields.empty()) return false;
  const int len = RecordLength(fields);
  std::string& buffer = texts(0, kTextColumn);
  // The read below goes into a separate string, so a failed read leaves these zeros, and a note
  // position of 0 then means no note.
  buffer.assign(static_cast<std::size_t>(std::max(0, len)), '\0');
  const int data = fields[0].FileNum;
  bool ok = data != console::kNoFile && len > 0;
  if (ok) {
    std::string record(static_cast<std::size_t>(len), '\0');
    // Beyond the end (or a partial last record) the record reads as zero bytes.
    if (console::ReadRecord(data, record, n, len)) buffer = record;
  }

  const int k = NotesField(fields);
  if (k != 0 && k <= texts.UpperRow()) {
    std::string& note = texts(k, kTextColumn);
    note.clear();
    std::int32_t p = GetInt32(buffer, fields[k].Position - 1);
    int length = 0;
    if (p > 0 && ReadLength(fields[0].Aux, p, length)) {
      std::string text(static_cast<std::size_t>(length), '\0');
      if (ReadNoteBytes(fields[0].Aux, p + 2, text.data(), length)) note = text;
    }
  }
  return ok;
}

bool WriteFormRecord(std::int32_t n, FormText& texts, const FieldTable& fields) {
  if (fields.empty()) return false;
  const int len = RecordLength(fields);
  const int data = fields[0].FileNum;
  if (data == console::kNoFile || len <= 0 || n < 1) return false;
  std::string& buffer = texts(0, kTextColumn);
  if (static_cast<int>(buffer.size()) < len) buffer.resize(static_cast<std::size_t>(len), ' ');

  const int k = NotesField(fields);
  if (k != 0 && k <= texts.UpperRow()) {
    const int notes = fields[0].Aux;
    const int at = fields[k].Position - 1;
    // The entry's length field has two bytes, hence the cut at 65535.
    std::string note = texts(k, kTextColumn).substr(0, 65535);
    const int L = static_cast<int>(note.size());
    if (L > 0) {
      if (notes == console::kNoFile) return false;
      std::int32_t notesSize = std::max<std::int32_t>(0, SizeOf(notes));
      std::int32_t p = 0;
      std::int32_t dataSize = SizeOf(data);
      // The division counts complete records: 250 bytes at 100 per record hold 2, so record 3 has
      // no old note to look up.
      if (dataSize >= 0 && n <= dataSize / len) {
        std::string old(static_cast<std::size_t>(len), '\0');
        if (console::ReadRecord(data, old, n, len)) p = GetInt32(old, at);
        int oldLength = 0;
        if (p > 0 && p <= notesSize && ReadLength(notes, p, oldLength)) {
          // The old entry ends at byte p + oldLength + 1. Its place is used again when the new
          // text fits, or when it is the last entry and can grow: with p = 11, oldLength = 5 and a
          // size of 17 it ends at byte 17. In other cases a longer text would run into the next
          // note, so it goes to the end of the file.
          bool reuse = oldLength >= L || p + oldLength + 1 >= notesSize;
          if (!reuse) p = 0;
        } else {
          p = 0;
        }
      }
      if (p == 0) p = notesSize + 1;
      unsigned char lengthBytes[2] = {static_cast<unsigned char>(L), static_cast<unsigned char>(L >> 8)};
      // The note goes out before the record that points to it; a failure here returns with the
      // data file untouched.
      if (!WriteNoteBytes(notes, p, reinterpret_cast<const char*>(lengthBytes), 2) ||
          !WriteNoteBytes(notes, p + 2, note.data(), L))
        return false;
      PutInt32(buffer, at, p);
    } else {
      PutInt32(buffer, at, 0);
    }
  }
  return console::WriteRecord(data, std::string_view(buffer).substr(0, len), n, len);
}

void CloseFormFile(FieldTable& fields) {
  if (fields.empty()) return;
  for (std::int16_t* handle : {&fields[0].FileNum, &fields[0].Aux}) {
    // Handles of 4 and below are set to -1 without being closed. Erasing the name makes SizeOf
    // answer -1 for the closed handle.
    if (*handle > 4) {
      console::CloseFile(*handle);
      OpenNames().erase(*handle);
    }
    *handle = -1;
  }
}

}  // namespace kalmira::forms
