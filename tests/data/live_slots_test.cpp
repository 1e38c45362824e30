#include "data/live_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/record_bytes.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"

namespace kalmira::data {
namespace {

using testing::ScratchDir;
using testing::WriteBytes;

constexpr int kSlot = 32;

// A slot: the description (25 bytes) and the record's position.
void Fill(std::uint8_t* slot, std::int32_t position, std::string_view rec) {
  std::memcpy(slot, rec.data() + stock_offsets::ITMDESCR, 25);
  std::memcpy(slot + 28, &position, 4);
}

struct Read {
  std::vector<std::uint8_t> slots;
  LiveSlots live;
};

Read ReadStock() {
  RecordFile file(kStockFileName, kStockRecordSize);
  Read r;
  r.slots.assign(static_cast<std::size_t>(file.Count()) * kSlot, 0);
  r.live = FillLiveSlots(file, {stock_offsets::INGRNUM, stock_offsets::ITMDESCR, 25}, kSlot, r.slots, Fill);
  return r;
}

// 20,000 records (five megabytes, read in several ranges at once) with free records at
// the start, the end, every seventh and a long run in the middle: the live ones fill the
// first slots in record order whatever range read them, and the slots after them are zero.
TEST(FillLiveSlots, LiveRecordsOfEveryRangeFillTheFirstSlotsInRecordOrder) {
  ScratchDir dir;
  const int n = 20000;
  auto isLive = [](int p) { return p > 3 && p < 19990 && p % 7 != 0 && (p < 9000 || p > 12500); };
  std::string file;
  std::vector<int> expected;
  for (int p = 1; p <= n; ++p) {
    StockRecord r;
    r.ITMDESCR = testing::Pad("Item " + std::to_string(p), 25);
    r.INGRNUM = isLive(p) ? p : 0;
    if (isLive(p)) expected.push_back(p);
    file += EncodeStockRecord(r);
  }
  WriteBytes(kStockFileName, file);
  Read r = ReadStock();
  EXPECT_TRUE(r.live.whole);
  EXPECT_FALSE(r.live.blankDescription);
  ASSERT_EQ(r.live.live, static_cast<std::int32_t>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::uint8_t* slot = r.slots.data() + i * kSlot;
    std::int32_t position = 0;
    std::memcpy(&position, slot + 28, 4);
    ASSERT_EQ(position, expected[i]) << i;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(slot), 25), testing::Pad("Item " + std::to_string(expected[i]), 25));
  }
  for (std::size_t b = expected.size() * kSlot; b < r.slots.size(); ++b) ASSERT_EQ(r.slots[b], 0) << b;

  // A live record with a blank description is told; a free one is not looked at.
  StockRecord blank;
  blank.ITMDESCR = std::string(25, ' ');
  blank.INGRNUM = 0;
  file.replace(0, kStockRecordSize, EncodeStockRecord(blank));
  WriteBytes(kStockFileName, file);
  EXPECT_FALSE(ReadStock().live.blankDescription);
  blank.INGRNUM = 15000;
  file.replace(static_cast<std::size_t>(14999) * kStockRecordSize, kStockRecordSize, EncodeStockRecord(blank));
  WriteBytes(kStockFileName, file);
  EXPECT_TRUE(ReadStock().live.blankDescription);
}

}  // namespace
}  // namespace kalmira::data
