/*
 * Tests reading, writing and totalling mix files, whose 33-byte records refer to products by
 * number. ReadMixFile checks each record against an image of PROD.DAT: an entry whose product is
 * gone is dropped, and one whose product has another name is kept but marked for confirmation.
 * WriteMixFile puts the remaining entries back from the first record on. The tests build both
 * files byte by byte, then compare the entries read and the bytes left on disk.
 */
#include "data/mix_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/masks.h"
#include "data/product_file.h"
#include "support/fixture_bytes.h"
#include "support/mix_records.h"

namespace kalmira::data {
namespace {

using testing::Hex;
using testing::MixRecord;
using testing::Pad;
using testing::ReadBytes;
using testing::WriteBytes;

// A PROD.DAT record; an empty description makes it a free record.
std::string Product(std::int32_t number, std::string_view descr, double price = 0) {
  ProductRecord r;
  if (!descr.empty()) {
    r.MNum = number;
    r.MDescrip = Pad(descr, 25);
    r.CurrPrc = price;
  }
  return EncodeProductRecord(r);
}

class MixFileTest : public ::testing::Test {
 protected:
  // Reads the product file afresh on every call, so a test must have written PROD.DAT before it
  // calls this.
  MixFile Read(const char* name = "MIX1.MMX") { return ReadMixFile(name, ReadProductFileImage()); }
  testing::ScratchDir dir;
};

TEST_F(MixFileTest, RecordLayoutIsDescriptionQuantityAndNumber) {
  const std::string b = MixRecord("Rose bud vase", 2.5f, 7);
  ASSERT_EQ(b.size(), 33u);
  EXPECT_EQ(b.substr(0, 25), Pad("Rose bud vase", 25));
  EXPECT_EQ(b.substr(25, 4), Hex("00 00 20 40"));  // 2.5 as a little-endian single
  EXPECT_EQ(b.substr(29, 4), Hex("07 00 00 00"));
  const MixEntry e = DecodeMixRecord(b);
  EXPECT_EQ(e.quantity, 2.5f);
  EXPECT_EQ(e.number, 7);
}

// Product 2 is a free record, so the lily entry goes, while records still counts all three stored
// ones. Writing then moves the orchid from the third record to the second.
TEST_F(MixFileTest, DeletedProductIsDroppedAndWrittenEmptyWithoutShrinking) {
  WriteBytes("PROD.DAT", Product(1, "Tulip pot") + Product(2, "") + Product(3, "Orchid"));
  WriteBytes("MIX1.MMX", MixRecord("Tulip pot", 1, 1) + MixRecord("Lily bowl", 2, 2) + MixRecord("Orchid", 3, 3));
  MixFile mix = Read();
  ASSERT_TRUE(mix.opened);
  EXPECT_EQ(mix.records, 3);
  ASSERT_EQ(mix.entries.size(), 2u);
  EXPECT_EQ(mix.entries[1].number, 3);

  mix.entries[0].quantity = 5;
  ASSERT_TRUE(WriteMixFile("MIX1.MMX", mix.entries));
  const std::string bytes = ReadBytes("MIX1.MMX");
  ASSERT_EQ(bytes.size(), 99u);
  EXPECT_EQ(bytes.substr(0, 33), MixRecord("Tulip pot", 5, 1));
  EXPECT_EQ(bytes.substr(33, 33), MixRecord("Orchid", 3, 3));
  // The file keeps its 3 x 33 = 99 bytes, so the last record has to be blanked; otherwise the
  // orchid's old copy would be read as a second entry.
  EXPECT_EQ(bytes.substr(66, 33), Pad("", 25) + std::string(8, '\0'));
}

// Names are compared without regard to case, and a match keeps the spelling stored in the mix. A
// mismatch replaces the description in memory only.
TEST_F(MixFileTest, ChangedDescriptionsAskForConfirmationLetterCaseDoesNot) {
  WriteBytes("PROD.DAT", Product(1, "Bud vase") + Product(2, "ROSE VASE") + Product(3, "New product"));
  WriteBytes("MIX1.MMX", MixRecord("Rose bud vase", 1, 1) + MixRecord("rose vase", 2, 2) +
                             MixRecord("Old product", 4, 3));  // number 3 was reused
  const MixFile mix = Read();
  ASSERT_EQ(mix.entries.size(), 3u);
  EXPECT_EQ(mix.entries[0].description, kConfirmText);
  EXPECT_EQ(mix.entries[1].description, Pad("rose vase", 25));
  EXPECT_EQ(mix.entries[2].description, kConfirmText);
  EXPECT_EQ(mix.entries[2].quantity, 4.0f);  // the quantity is kept
  EXPECT_EQ(ReadBytes("MIX1.MMX").substr(0, 25), Pad("Rose bud vase", 25));  // reading writes nothing
}

TEST_F(MixFileTest, DamagedRecordsAreSkippedOrDroppedAndTheFileIsNotRewritten) {
  WriteBytes("PROD.DAT", Product(1, "Tulip pot") + Product(2, "Orchid").substr(0, 300));  // 1 whole record
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Five whole records and a 7-byte tail that is not counted. Numbers 0 and -1 name no product,
  // and 2 and 1000000 lie beyond the single whole product record, so only the first entry stays,
  // its NaN quantity included.
  const std::string original = MixRecord("Tulip pot", nan, 1) + MixRecord("", 0, 0) + MixRecord("X", 1, -1) +
                               MixRecord("Orchid", 1, 2) + MixRecord("Y", 1, 1000000) + "partial";
  WriteBytes("MIX1.MMX", original);
  const MixFile mix = Read();
  ASSERT_TRUE(mix.opened);
  EXPECT_EQ(mix.records, 5);
  ASSERT_EQ(mix.entries.size(), 1u);
  EXPECT_TRUE(std::isnan(mix.entries[0].quantity));  // kept as stored until the user changes it
  EXPECT_EQ(ReadBytes("MIX1.MMX"), original);
}

TEST_F(MixFileTest, MissingOrUnopenableFilesReadAsNotOpenedAndAreNotWritten) {
  WriteBytes("PROD.DAT", Product(1, "Tulip pot"));
  EXPECT_FALSE(Read("NONE.MMX").opened);
  // A directory passes a mere test for existence, so reading and writing must both notice that it
  // cannot be opened as a file.
  std::filesystem::create_directory("DIR.MMX");
  EXPECT_FALSE(Read("DIR.MMX").opened);
  EXPECT_FALSE(WriteMixFile("DIR.MMX", {MixEntry{}}));
  EXPECT_FALSE(WriteMixFile("NONE.MMX", {MixEntry{}}));
  EXPECT_FALSE(std::filesystem::exists("NONE.MMX"));
}

// An empty file counts as opened, unlike a missing one, and writing lets it grow by a record for
// each entry.
TEST_F(MixFileTest, EmptyFileReadsAsNoEntriesAndAnInsertAppends) {
  WriteBytes("PROD.DAT", Product(1, "Tulip pot"));
  WriteBytes("MIX1.MMX", "");
  MixFile mix = Read();
  ASSERT_TRUE(mix.opened);
  EXPECT_TRUE(mix.entries.empty());
  mix.entries.push_back(DecodeMixRecord(MixRecord("Tulip pot", 2, 1)));
  ASSERT_TRUE(WriteMixFile("MIX1.MMX", mix.entries));
  EXPECT_EQ(ReadBytes("MIX1.MMX"), MixRecord("Tulip pot", 2, 1));
}

TEST_F(MixFileTest, TotalsKeepEveryCentOfALargeMix) {
  std::vector<MixEntry> entries(3);
  entries[0].quantity = 3;
  entries[1].quantity = 2;
  entries[2].quantity = 1;
  std::vector<MixProduct> products(3);
  products[0].record.CurrPrc = 10.0;
  products[0].definedCost = 4.0f;
  products[1].record.CurrPrc = 5.0;
  products[1].definedCost = 1.5f;
  // Entries and products are paired by index: revenue 3 x 10 + 2 x 5 = 40, cost 3 x 4 + 2 x 1.5 =
  // 15.
  const MixTotals t = ComputeMixTotals({entries[0], entries[1]}, {products[0], products[1]});
  EXPECT_EQ(t.revenue, 40.0);
  EXPECT_EQ(t.cost, 15.0);
  EXPECT_EQ(t.gross, 25.0);

  // Price 0 adds cost but no revenue.
  products[2].definedCost = 2.5f;
  const MixTotals z = ComputeMixTotals({entries[2]}, {products[2]});
  EXPECT_EQ(z.revenue, 0.0);
  EXPECT_EQ(z.gross, -2.5);

  // 400 entries of 7 at $33.37 cost $93,436.00: sums kept as singles drift by cents.
  std::vector<MixEntry> many(400);
  std::vector<MixProduct> costed(400);
  for (auto& e : many) e.quantity = 7;
  for (auto& p : costed) p.definedCost = 33.37f;
  float single = 0;
  // Rounds to a single after every addition, as a float total would. Near 93,000 neighbouring
  // singles are 1/128 apart, so each step can lose almost 0.004.
  for (int i = 0; i < 400; ++i) single = static_cast<float>(single + 7.0 * static_cast<double>(33.37f));
  const double cost = ComputeMixTotals(many, costed).cost;
  // The expected cost starts from the single 33.37f, because definedCost holds one; the double
  // 33.37 would differ by about 0.003 over 2800 pieces, far outside the tolerance.
  EXPECT_NEAR(cost, 2800.0 * static_cast<double>(33.37f), 1e-6);
  EXPECT_EQ(console::FormatMask(cost, "#####,.##"), "93,436.00");
  EXPECT_GT(std::fabs(single - cost), 0.01);
}

// Blanks around the name are trimmed, its letter case is kept and .MMX is added. A dot, slash,
// asterisk or inner blank gets the name refused, which keeps paths and patterns out.
TEST_F(MixFileTest, TypedNamesBecomeMixFilesOfTheCurrentDirectoryOnly) {
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"MIX1", "MIX1.MMX"}, {"  mix1 ", "mix1.MMX"}, {"MIX.1", ""},   {"MIX 1", ""}, {"..", ""},
      {"../X", ""},         {"A/B", ""},             {".MIX", ""},    {"", ""},      {"MIX*", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MixFileName(c.typed), c.name) << c.typed;
}

}  // namespace
}  // namespace kalmira::data
