/*
 * Checks the 257-byte stock record codec and the calls that number, read, write and free records
 * in STOCK.DAT. FixtureRecord builds the raw bytes without the encoder, so decoding and encoding
 * are each held against an independent picture of the layout. The file tests put such records on
 * disk, call the file functions, and compare the returned numbers or the bytes left behind. Record
 * n sits at (n - 1) * 257, and a stored INGRNUM of 0 marks a slot as free. Each file test creates
 * its ScratchDir first, because STOCK.DAT is named without a folder.
 */
#include "data/stock_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture_bytes.h"

namespace kalmira::data {
namespace {

using testing::Hex;
using testing::Pad;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// A record written by hand from the layout table: 36.00 for a case of 3 dozen, 12 each
// per dozen, 90 % usable, cost date 16793 (12-22-2025), item number 1, unit cost 1.25.
std::string FixtureRecord(std::int32_t number = 1, std::string_view descr = "Roses red") {
  // Fields are appended in order, so each offset is the sum of the widths before it; one wrong
  // width shifts everything that follows.
  std::string r;
  r += Pad(descr, 25);                          // 0   ITMDESCR
  r += Pad("Dutch", 10);                        // 25  VENDOR
  r += Pad("ROSES", 8);                         // 35  DEPT
  r += Pad("case", 7);                          // 43  PURCUNIT
  r += Pad("dozen", 7);                         // 50  PACKUNIT
  r += Hex("00 00 40 40");                      // 57  PACKCNT 3.0f
  r += Pad("each", 7);                          // 61  USEDBY
  r += Hex("00 00 40 41");                      // 68  CNTPERPK 12.0f
  r += Hex("00 00 b4 42");                      // 72  YIELD 90.0f
  r += Hex("00 00 00 00 00 00 42 40");          // 76  PURCCOST 36.0
  // Numbers are stored low byte first: 99 41 is 0x4199 = 16793.
  r += Hex("99 41");                            // 84  COSTDATE 16793
  r += Pad("note one", 53);                     // 86  INOTE1
  r += Pad("", 53);                             // 139 INOTE2
  r += Pad("note three", 53);                   // 192 INOTE3
  // Only the low byte of the number is kept, so the fixture can stand for records 0 to 255.
  r += std::string(1, static_cast<char>(number)) + Hex("00 00 00");  // 245 INGRNUM
  r += Hex("00 00 00 00 00 00 f4 3f");          // 249 UNITCOST 1.25
  return r;
}

TEST(StockRecordLayout, DecodesHandWrittenRecord) {
  const std::string bytes = FixtureRecord();
  ASSERT_EQ(bytes.size(), 257u);
  const StockRecord r = DecodeStockRecord(bytes);
  EXPECT_EQ(r.ITMDESCR, Pad("Roses red", 25));
  EXPECT_EQ(r.VENDOR, Pad("Dutch", 10));
  EXPECT_EQ(r.DEPT, Pad("ROSES", 8));
  EXPECT_EQ(r.PURCUNIT, Pad("case", 7));
  EXPECT_EQ(r.PACKUNIT, Pad("dozen", 7));
  EXPECT_EQ(r.PACKCNT, 3.0f);
  EXPECT_EQ(r.USEDBY, Pad("each", 7));
  EXPECT_EQ(r.CNTPERPK, 12.0f);
  EXPECT_EQ(r.YIELD, 90.0f);
  EXPECT_EQ(r.PURCCOST, 36.0);
  EXPECT_EQ(r.COSTDATE, 16793);
  EXPECT_EQ(r.INOTE1, Pad("note one", 53));
  EXPECT_EQ(r.INOTE2, Pad("", 53));
  EXPECT_EQ(r.INOTE3, Pad("note three", 53));
  EXPECT_EQ(r.INGRNUM, 1);
  EXPECT_EQ(r.UNITCOST, 1.25);
}

TEST(StockRecordLayout, EncodesToTheSameBytesAndCutsLongTexts) {
  const std::string bytes = FixtureRecord();
  EXPECT_EQ(EncodeStockRecord(DecodeStockRecord(bytes)), bytes);

  StockRecord r = DecodeStockRecord(bytes);
  r.ITMDESCR = "A description longer than twenty-five";
  r.VENDOR = "V";
  r.COSTDATE = -2;
  // Four different bytes, so a wrong byte order shows; a small number such as 1 fills only the
  // lowest one.
  r.INGRNUM = 0x01020304;
  const std::string e = EncodeStockRecord(r);
  // One text is too long and one too short, yet the size must hold, or every later offset would
  // move.
  ASSERT_EQ(e.size(), 257u);
  EXPECT_EQ(e.substr(0, 25), "A description longer than");
  EXPECT_EQ(e.substr(25, 10), "V         ");
  EXPECT_EQ(e.substr(84, 2), Hex("fe ff"));
  EXPECT_EQ(e.substr(245, 4), Hex("04 03 02 01"));
}

TEST(StockFile, MissingFileHasNoRecordsAndNewItemIsOne) {
  ScratchDir dir;
  EXPECT_EQ(StockRecordCount(), 0);
  EXPECT_EQ(NewStockRecordNumber(), 1);
  EXPECT_FALSE(AnyLiveStockItem());
  StockRecord r;
  EXPECT_FALSE(ReadStockRecord(1, r));
  EXPECT_FALSE(FreeStockRecord(1));
  EXPECT_FALSE(std::filesystem::exists("STOCK.DAT"));  // nothing was created
}

TEST(StockFile, NumbersAreReusedLowestFirst) {
  ScratchDir dir;
  std::string file;
  for (int n = 1; n <= 6; ++n) file += FixtureRecord(n);
  WriteBytes("STOCK.DAT", file);
  ASSERT_EQ(StockRecordCount(), 6);
  // No slot is free, so the new number is the count plus one.
  EXPECT_EQ(NewStockRecordNumber(), 7);

  ASSERT_TRUE(FreeStockRecord(3));
  ASSERT_TRUE(FreeStockRecord(5));
  EXPECT_EQ(std::filesystem::file_size("STOCK.DAT"), 6u * 257);  // never shrinks

  // The freed record: 257 bytes of blanks and zeros.
  const std::string freed = ReadBytes("STOCK.DAT").substr(2 * 257, 257);
  // Blanks for the texts up to 57, zeros for PACKCNT, blanks for USEDBY, 18 zeros for the numbers
  // at 68 to 85, blanks for the three notes (3 * 53 = 159), and 12 zeros for INGRNUM and UNITCOST.
  std::string expected = std::string(57, ' ') + std::string(4, '\0') + std::string(7, ' ') +
                         std::string(18, '\0') + std::string(159, ' ') + std::string(12, '\0');
  EXPECT_EQ(freed, expected);

  EXPECT_EQ(NewStockRecordNumber(), 3);
  StockRecord item = DecodeStockRecord(FixtureRecord(3, "new three"));
  ASSERT_TRUE(WriteStockRecord(3, item));
  EXPECT_EQ(NewStockRecordNumber(), 5);
  item.INGRNUM = 5;
  ASSERT_TRUE(WriteStockRecord(5, item));
  // Both gaps are filled, so it is 7 again: asking for 7 earlier did not reserve it.
  EXPECT_EQ(NewStockRecordNumber(), 7);
}

TEST(StockFile, FreeRecordWithTextIsStillFree) {
  ScratchDir dir;
  // The second record keeps its text and costs but has number 0, and that alone makes slot 2 free;
  // otherwise the answer would be 3.
  WriteBytes("STOCK.DAT", FixtureRecord(1) + FixtureRecord(0, "left over"));
  EXPECT_EQ(NewStockRecordNumber(), 2);
  WriteBytes("STOCK.DAT", FixtureRecord(0, "left over"));
  EXPECT_FALSE(AnyLiveStockItem());
}

TEST(StockFile, TrailingPartialRecordIsIgnoredAndAppendWritesAtCountTimesLength) {
  ScratchDir dir;
  // 514 + 100 = 614 bytes hold two whole records; the last 100 bytes count for nothing.
  WriteBytes("STOCK.DAT", FixtureRecord(1) + FixtureRecord(2) + std::string(100, 'x'));
  EXPECT_EQ(StockRecordCount(), 2);
  EXPECT_EQ(NewStockRecordNumber(), 3);
  StockRecord r;
  EXPECT_FALSE(ReadStockRecord(3, r));
  EXPECT_EQ(r.ITMDESCR, std::string(25, ' '));  // a missing record reads blank
  EXPECT_EQ(r.UNITCOST, 0.0);

  ASSERT_TRUE(WriteStockRecord(3, DecodeStockRecord(FixtureRecord(3, "third"))));
  const std::string all = ReadBytes("STOCK.DAT");
  // Record 3 starts at 2 * 257 = 514 and overwrites the partial bytes. Appending at the old end,
  // 614, would leave it out of step with its number.
  ASSERT_EQ(all.size(), 3u * 257);
  EXPECT_EQ(all.substr(514), FixtureRecord(3, "third"));
}

TEST(StockFile, RefusesRecordNumbersOutsideTheFile) {
  ScratchDir dir;
  WriteBytes("STOCK.DAT", FixtureRecord(1));
  const StockRecord r = DecodeStockRecord(FixtureRecord(9));
  StockRecord back;
  // With one record on file, 2 is left out because a write there would be a valid append, while 3
  // would leave a gap. The extremes overflow 32 bits if multiplied by 257 carelessly. The lowest
  // value is spelled as a subtraction because 2147483648 does not fit an int, and the list needs a
  // single type.
  for (std::int32_t n : {0, -1, -2147483647 - 1, 3, 2147483647}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(WriteStockRecord(n, r));
    EXPECT_FALSE(ReadStockRecord(n, back));
    EXPECT_FALSE(FreeStockRecord(n));
  }
  EXPECT_EQ(ReadBytes("STOCK.DAT"), FixtureRecord(1));
}

}  // namespace
}  // namespace kalmira::data
