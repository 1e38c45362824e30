#include "data/product_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/product_file.h"
#include "data/settings.h"
#include "support/fixture_bytes.h"

namespace kalmira::data {
namespace {

using testing::Pad;
using testing::Poke;
using testing::ScratchDir;
using testing::WriteBytes;

struct P {
  std::string descr, dept;
  std::int32_t number;  // 0 writes a free record
};

// PROD.DAT written byte by byte from the layout: description at 0, department at 25,
// MNum at 277 (little-endian), everything else zero.
std::string ProdFile(const std::vector<P>& products) {
  std::string file;
  for (const P& p : products) {
    std::string r(581, '\0');
    if (p.number != 0) {
      Poke(r, 0, Pad(p.descr, 25));
      Poke(r, 25, Pad(p.dept, 8));
      for (int i = 0; i < 4; ++i) r[277 + i] = static_cast<char>((p.number >> (8 * i)) & 0xFF);
    } else {
      Poke(r, 0, std::string(25, ' '));
    }
    file += r;
  }
  return file;
}

void WriteSortChoice(int choice) {
  std::string s(54, '\0');
  s[25] = static_cast<char>(choice);
  WriteBytes("SETUP.DAT", s);
}

std::vector<std::string> Rows(const ProductEntries& e) {
  std::vector<std::string> rows;
  for (std::int32_t i = 1; i <= e.shown; ++i)
    rows.push_back(std::string(ProductEntryDepartment(e.Entry(i))) + "|" +
                   std::string(ProductEntryDescription(e.Entry(i))) + "|" +
                   std::to_string(ProductEntryNumber(e.Entry(i))));
  return rows;
}

std::string Row(std::string_view dept, std::string_view descr, int n) {
  return Pad(dept, 8) + "|" + Pad(descr, 25) + "|" + std::to_string(n);
}

class ProductEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override { CurrentSettings() = Settings{}; }
  ScratchDir dir;
  ProductEntries e;
};

TEST_F(ProductEntriesTest, MissingOrEmptyFileGivesNoEntries) {
  EXPECT_EQ(BuildProductEntries(e), 0);
  EXPECT_EQ(e.slots, 0);
  WriteBytes("PROD.DAT", "");
  EXPECT_EQ(BuildProductEntries(e), 0);
  EXPECT_EQ(e.shown, 0);
}

TEST_F(ProductEntriesTest, EntriesHoldDescriptionDepartmentAndNumberOfLiveRecordsOnly) {
  WriteBytes("PROD.DAT", ProdFile({{"Corsage", "WEDDING", 1}, {"", "", 0}, {"Vase", "GIFT", 3}}) +
                             std::string(100, 'x'));  // a partial record at the end
  WriteSortChoice(1);
  EXPECT_EQ(BuildProductEntries(e), 2);
  EXPECT_EQ(e.slots, 3);  // dimensioned to the record count, the tail blank
  EXPECT_EQ(e.shown, 2);
  EXPECT_EQ(Rows(e), (std::vector<std::string>{Row("WEDDING", "Corsage", 1), Row("GIFT", "Vase", 3)}));
  // Bytes 33..59 of an entry are zero, the third slot is all zero.
  for (int b = 33; b < 60; ++b) EXPECT_EQ(e.Entry(1)[b], 0) << b;
  for (int b = 0; b < 64; ++b) EXPECT_EQ(e.Entry(3)[b], 0) << b;
}

TEST_F(ProductEntriesTest, SortChoicesOrderByTheirKeys) {
  const std::string file = ProdFile({{"Tulips", "SPRING", 1},
                                     {"Bouquet", "ROSES", 2},
                                     {"Alpha", "Roses", 3},
                                     {"Zinnia", "ROSES", 4},
                                     {"Alpha", "ROSES", 5}});
  WriteBytes("PROD.DAT", file);
  WriteSortChoice(1);
  BuildProductEntries(e);
  std::vector<int> numbers;
  for (int i = 1; i <= e.shown; ++i) numbers.push_back(ProductEntryNumber(e.Entry(i)));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(e.sortChoice, 1);

  // Choice 2: ROSES and Roses are equal without regard to case for the first key, but the
  // runs of the second key are byte-identical departments, so each form is sorted apart.
  for (int stored : {0, 2, 7, -1}) {  // 0, an unknown value and no file all count as 2
    if (stored < 0) {
      std::remove("SETUP.DAT");
    } else {
      WriteSortChoice(stored);
    }
    CurrentSettings() = Settings{};
    BuildProductEntries(e);
    EXPECT_EQ(e.sortChoice, 2) << stored;
    std::vector<std::string> rows = Rows(e);
    ASSERT_EQ(rows.size(), 5u);
    // Four ROSES/Roses entries come first, SPRING last.
    EXPECT_EQ(rows[4], Row("SPRING", "Tulips", 1)) << stored;
    // Every run of byte-identical departments is in description order; ROSES and Roses
    // may interleave, since the first key does not tell them apart.
    for (int i = 0; i + 1 < 4; ++i)
      if (rows[i].substr(0, 8) == rows[i + 1].substr(0, 8)) {
        EXPECT_LE(rows[i].substr(9, 25), rows[i + 1].substr(9, 25)) << stored << " row " << i;
      }
    std::vector<std::string> firstFour(rows.begin(), rows.begin() + 4);
    std::sort(firstFour.begin(), firstFour.end());
    EXPECT_EQ(firstFour, (std::vector<std::string>{Row("ROSES", "Alpha", 5), Row("ROSES", "Bouquet", 2),
                                                   Row("ROSES", "Zinnia", 4), Row("Roses", "Alpha", 3)}));
  }

  WriteSortChoice(3);
  BuildProductEntries(e);
  std::vector<std::string> rows = Rows(e);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2], Row("ROSES", "Bouquet", 2));
  EXPECT_EQ(rows[3], Row("SPRING", "Tulips", 1));
  EXPECT_EQ(rows[4], Row("ROSES", "Zinnia", 4));
  // The two Alphas are a run of the first key, ordered by department; ROSES and Roses
  // compare equal there, so they may come in either order.
  EXPECT_NE(rows[0].find("Alpha"), std::string::npos);
  EXPECT_NE(rows[1].find("Alpha"), std::string::npos);
}

TEST_F(ProductEntriesTest, BlankDescriptionsAreCountedBackFromTheEnd) {
  // A live product with a blank description is hidden when it is the last entry.
  WriteBytes("PROD.DAT", ProdFile({{"Vase", "GIFT", 1}, {"", "GIFT", 2}}));
  WriteSortChoice(1);
  EXPECT_EQ(BuildProductEntries(e), 2);
  EXPECT_EQ(e.shown, 1);
}

TEST_F(ProductEntriesTest, SortNamesAndKeys) {
  EXPECT_EQ(ProductSortName(1), "NO SORTING");
  EXPECT_EQ(ProductSortName(2), "Dept/Description");
  EXPECT_EQ(ProductSortName(3), "Description/Dept");
  EXPECT_TRUE(ProductSortKeys(1).empty());
  ASSERT_EQ(ProductSortKeys(2).size(), 2u);
  EXPECT_EQ(ProductSortKeys(2)[0].offset, 25);
  EXPECT_EQ(ProductSortKeys(2)[0].length, 8);
  EXPECT_EQ(ProductSortKeys(3)[0].offset, 0);
  EXPECT_EQ(ProductSortKeys(3)[0].length, 25);
}

}  // namespace
}  // namespace kalmira::data
