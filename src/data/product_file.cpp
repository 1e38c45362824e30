/*
 * Converts final products between ProductRecord and their fixed-length image, and passes reads,
 * saves and frees of PROD.DAT to the shared record functions. Encoding and decoding mirror each
 * other field by field, so a change to one needs the same change in the other and in the offsets.
 * No state is kept here between calls.
 */
#include "data/product_file.h"

#include "data/record_bytes.h"
#include "data/record_file.h"

namespace kalmira::data {

namespace o = product_offsets;


std::string EncodeProductRecord(const ProductRecord& r) {
  // The buffer gets its full length first because the Put functions write in place and never
  // extend it.
  std::string b(kProductRecordLength, '\0');
  bytes::PutText(b, o::MDescrip, 25, r.MDescrip);
  bytes::PutText(b, o::MDept, 8, r.MDept);
  bytes::PutSingle(b, o::DGPPrcnt, r.DGPPrcnt);
  bytes::PutDouble(b, o::DGPDllar, r.DGPDllar);
  bytes::PutDouble(b, o::CurrPrc, r.CurrPrc);
  bytes::PutI16(b, o::PriceDate, r.PriceDate);
  bytes::PutText(b, o::Note1, 74, r.Note1);
  bytes::PutText(b, o::Note2, 74, r.Note2);
  bytes::PutText(b, o::Note3, 74, r.Note3);
  bytes::PutI32(b, o::MNum, r.MNum);
  // Kinds, items and quantities are three separate arrays in the record, not one group per line:
  // line index 2 has its kind at 285, its item at 349 and its quantity at 469.
  for (int i = 0; i < kProductLines; ++i) {
    bytes::PutI16(b, o::MSrc + 2 * i, r.MSrc[i]);
    bytes::PutI32(b, o::MItem + 4 * i, r.MItem[i]);
    bytes::PutSingle(b, o::MQty + 4 * i, r.MQty[i]);
  }
  return b;
}

ProductRecord DecodeProductRecord(std::string_view b) {
  ProductRecord r;
  DecodeProductRecordInto(b, r);
  return r;
}

// Bytes missing from a short image read as zero, or as blanks in texts, so an image cut before
// MNum decodes as a free record.
void DecodeProductRecordInto(std::string_view b, ProductRecord& r) {
  bytes::GetTextInto(b, o::MDescrip, 25, r.MDescrip);
  bytes::GetTextInto(b, o::MDept, 8, r.MDept);
  r.DGPPrcnt = bytes::GetSingle(b, o::DGPPrcnt);
  r.DGPDllar = bytes::GetDouble(b, o::DGPDllar);
  r.CurrPrc = bytes::GetDouble(b, o::CurrPrc);
  r.PriceDate = bytes::GetI16(b, o::PriceDate);
  bytes::GetTextInto(b, o::Note1, 74, r.Note1);
  bytes::GetTextInto(b, o::Note2, 74, r.Note2);
  bytes::GetTextInto(b, o::Note3, 74, r.Note3);
  r.MNum = bytes::GetI32(b, o::MNum);
  for (int i = 0; i < kProductLines; ++i) {
    r.MSrc[i] = bytes::GetI16(b, o::MSrc + 2 * i);
    r.MItem[i] = bytes::GetI32(b, o::MItem + 4 * i);
    r.MQty[i] = bytes::GetSingle(b, o::MQty + 4 * i);
  }
}

std::int32_t ProductRecordCount() {
  return RecordCountOf(kProductFileName, kProductRecordLength);
}

bool ReadProductRecord(std::int32_t n, ProductRecord& record) {
  return ReadDecodedRecord(kProductFileName, kProductRecordLength, n, DecodeProductRecord, record);
}

// MNum is stored as the record holds it, so a 0 there makes the record free; SaveProductRecord
// puts n there instead. The file must already exist.
bool WriteProductRecord(std::int32_t n, const ProductRecord& record) {
  return WriteRecordOf(kProductFileName, kProductRecordLength, n,
                              EncodeProductRecord(record));
}

bool SaveProductRecord(std::int32_t n, const ProductRecord& record, std::string* why) {
  return SaveNumberedRecord(kProductFileName, kProductRecordLength, o::MNum, n, EncodeProductRecord(record), why);
}

std::int32_t NewProductRecordNumber() { return NewRecordNumberOf(kProductFileName, kProductRecordLength, o::MNum); }

bool FreeProductRecord(std::int32_t n, std::string* why) {
  // A default ProductRecord has MNum 0, which marks the place free. The record stays in the file,
  // so later products keep their positions.
  return FreeRecordOf(kProductFileName, kProductRecordLength, n, EncodeProductRecord(ProductRecord{}), "the product is not in PROD.DAT", why);
}

bool AnyLiveProduct() {
  // The result is also false when the file cannot be read.
  return FirstRecordWhere(kProductFileName, kProductRecordLength, o::MNum, true) != 0;
}

int ProductLineCount(const ProductRecord& record) {
  // Lines in use need not be adjacent: items 5, 0, 7 count as 2, which is not the position of the
  // last one.
  int k = 0;
  for (std::int32_t item : record.MItem)
    if (item != 0) ++k;
  return k;
}

}  // namespace kalmira::data
