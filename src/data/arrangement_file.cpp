/*
 * Turns arrangement records into fixed-length byte strings and back, and binds the general
 * record-file routines to the arrangement file's name, record length and number offset. Writing,
 * saving and freeing go through EncodeArrangementRecord, and reading goes through
 * DecodeArrangementRecord. The two must agree on each offset, width and type, so a layout change
 * has to be made in both.
 */
#include "data/arrangement_file.h"

#include "data/record_bytes.h"
#include "data/record_file.h"

namespace kalmira::data {

namespace o = arrangement_offsets;


std::string EncodeArrangementRecord(const ArrangementRecord& r) {
  // Starts as all NUL bytes, so bytes that no field covers have a fixed value.
  std::string b(kArrangementRecordLength, '\0');
  bytes::PutText(b, o::RDescrip, 25, r.RDescrip);
  bytes::PutText(b, o::RDept, 8, r.RDept);
  bytes::PutText(b, o::RUsedBy, 7, r.RUsedBy);
  bytes::PutSingle(b, o::RQty, r.RQty);
  bytes::PutSingle(b, o::RYield, r.RYield);
  bytes::PutText(b, o::Note1, 74, r.Note1);
  bytes::PutText(b, o::Note2, 74, r.Note2);
  bytes::PutText(b, o::Note3, 74, r.Note3);
  bytes::PutI32(b, o::Number, r.Number);
  for (int i = 0; i < kArrangementLines; ++i) {
    // Item numbers and quantities lie in two separate runs of 4-byte values: line i = 2 has each
    // of its values 8 bytes into its run.
    bytes::PutI32(b, o::LineItem + 4 * i, r.LineItem[i]);
    bytes::PutSingle(b, o::LineQty + 4 * i, r.LineQty[i]);
  }
  return b;
}

ArrangementRecord DecodeArrangementRecord(std::string_view b) {
  ArrangementRecord r;
  r.RDescrip = bytes::GetText(b, o::RDescrip, 25);
  r.RDept = bytes::GetText(b, o::RDept, 8);
  r.RUsedBy = bytes::GetText(b, o::RUsedBy, 7);
  r.RQty = bytes::GetSingle(b, o::RQty);
  r.RYield = bytes::GetSingle(b, o::RYield);
  r.Note1 = bytes::GetText(b, o::Note1, 74);
  r.Note2 = bytes::GetText(b, o::Note2, 74);
  r.Note3 = bytes::GetText(b, o::Note3, 74);
  r.Number = bytes::GetI32(b, o::Number);
  for (int i = 0; i < kArrangementLines; ++i) {
    r.LineItem[i] = bytes::GetI32(b, o::LineItem + 4 * i);
    r.LineQty[i] = bytes::GetSingle(b, o::LineQty + 4 * i);
  }
  return r;
}

std::int32_t ArrangementRecordCount() {
  return RecordCountOf(kArrangementFileName, kArrangementRecordLength);
}

// The decoder is handed over as a function, so the byte layout stays known to this pair of
// converters alone.
bool ReadArrangementRecord(std::int32_t n, ArrangementRecord& record) {
  return ReadDecodedRecord(kArrangementFileName, kArrangementRecordLength, n, DecodeArrangementRecord, record);
}

bool WriteArrangementRecord(std::int32_t n, const ArrangementRecord& record) {
  return WriteRecordOf(kArrangementFileName, kArrangementRecordLength, n,
                              EncodeArrangementRecord(record));
}

// Unlike WriteArrangementRecord, this passes on the offset of the Number field and hands the
// caller's why through for a reason.
bool SaveArrangementRecord(std::int32_t n, const ArrangementRecord& record, std::string* why) {
  return SaveNumberedRecord(kArrangementFileName, kArrangementRecordLength, o::Number, n,
                            EncodeArrangementRecord(record), why);
}

std::int32_t NewArrangementRecordNumber() { return NewRecordNumberOf(kArrangementFileName, kArrangementRecordLength, o::Number); }

// The record image passed along is that of a default ArrangementRecord, built by the same encoder
// as real records.
bool FreeArrangementRecord(std::int32_t n, std::string* why) {
  return FreeRecordOf(kArrangementFileName, kArrangementRecordLength, n, EncodeArrangementRecord(ArrangementRecord{}), "the arrangement is not in ARRNG.DAT", why);
}

// Counts the lines with a nonzero item, whatever their quantity. Gaps do not end the count: items
// 12, 0, 7 and then zeros give 2. CostArrangement skips the same zero lines.
int ArrangementLineCount(const ArrangementRecord& record) {
  int k = 0;
  for (std::int32_t item : record.LineItem)
    if (item != 0) ++k;
  return k;
}

}  // namespace kalmira::data
