#include "data/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "console/files.h"
#include "support/temp_dir.h"

namespace kalmira::data {
namespace {

using kalmira::testing::TempDirectory;

std::string Bytes(const SettingsBytes& b) { return std::string(b.begin(), b.end()); }

TEST(Settings, FieldsSitAtTheirOffsets) {
  Settings s;
  s.StockSort = 0x0102;
  s.StockTopMargin = 3;
  s.StockBottomMargin = 4;
  s.StockLinesPerPage = 0x0506;
  s.StockNotes = 'N';
  s.StockHeadings = 'F';
  s.ArrangementSort = 3;
  s.ArrangementTopMargin = 5;
  s.ArrangementBottomMargin = 6;
  s.ArrangementLinesPerPage = 100;
  s.ArrangementSummary = 'D';
  s.Unused19 = {0xA1, 0xA2, 0xA3, 0xA4};
  s.ArrangementNotes = 'Y';
  s.ArrangementHeadings = 'A';
  s.ProductSort = 0x0708;      // odd offsets
  s.ProductTopMargin = -2;
  s.ProductBottomMargin = 0x090A;
  s.ProductLinesPerPage = 66;
  s.ProductSummary = 'S';
  s.ProductNotes = 'N';
  s.ProductHeadings = 'F';
  s.PriceChangeMinPercent = 0x1122334455667788;
  s.PriceChangeMinDollar = -100;
  s.PrinterPort = 3;
  const SettingsBytes b = EncodeSettings(s);
  const std::string expected =
      std::string("\x02\x01\x03\x00\x04\x00\x06\x05NF", 10) +
      std::string("\x03\x00\x05\x00\x06\x00\x64\x00" "D", 9) +
      "\xA1\xA2\xA3\xA4" "YA" +
      std::string("\x08\x07\xFE\xFF\x0A\x09\x42\x00" "SNF", 11) +
      "\x88\x77\x66\x55\x44\x33\x22\x11" +
      std::string("\x9C\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + std::string("\x03\x00", 2);
  ASSERT_EQ(expected.size(), 54u);
  EXPECT_EQ(Bytes(b), expected);
  EXPECT_EQ(DecodeSettings(b), s);
  // Every byte pattern survives decoding and encoding unchanged.
  SettingsBytes any;
  for (int k = 0; k < kSettingsLength; ++k) any[k] = static_cast<std::uint8_t>(k * 37 + 11);
  EXPECT_EQ(EncodeSettings(DecodeSettings(any)), any);
}

TEST(Settings, LoadAndSave) {
  TempDirectory dir;
  Settings s;
  s.StockSort = 5;
  // Missing file: nothing changes, nothing is created.
  EXPECT_FALSE(LoadSettings(s));
  EXPECT_EQ(s.StockSort, 5);
  EXPECT_FALSE(SaveSettings(s));
  EXPECT_EQ(console::FileExists(kSettingsFile), 0);

  // An empty file, and a short one, leave the record as it was.
  CreateSettingsFileIfMissing();
  EXPECT_EQ(console::FileSize(kSettingsFile), 0);
  EXPECT_FALSE(LoadSettings(s));
  EXPECT_EQ(s, Settings{.StockSort = 5});
  dir.Write("SETUP.DAT", std::string(53, '\x07'));
  EXPECT_FALSE(LoadSettings(s));
  EXPECT_EQ(s, Settings{.StockSort = 5});

  // Saving writes exactly 54 bytes as record 1, over whatever was there.
  dir.Write("SETUP.DAT", std::string(60, 'z'));
  s.ProductSort = 3;
  EXPECT_TRUE(SaveSettings(s));
  EXPECT_EQ(dir.Read("SETUP.DAT"), Bytes(EncodeSettings(s)) + "zzzzzz");
  Settings loaded;
  EXPECT_TRUE(LoadSettings(loaded));
  EXPECT_EQ(loaded, s);

  // Existing file is not truncated by the "create when missing" step.
  CreateSettingsFileIfMissing();
  EXPECT_EQ(console::FileSize(kSettingsFile), 60);
}

TEST(Settings, ChangingOneSortKeepsTheOthers) {
  TempDirectory dir;
  SettingsBytes stored;
  for (int k = 0; k < kSettingsLength; ++k) stored[k] = static_cast<std::uint8_t>(k + 1);
  dir.Write("setup.dat", Bytes(stored));  // found without regard to case
  Settings& s = CurrentSettings();
  ASSERT_TRUE(LoadSettings());
  s.ProductSort = 1;
  ASSERT_TRUE(SaveSettings());
  std::string after = dir.Read("setup.dat");
  std::string before = Bytes(stored);
  before[25] = 1;
  before[26] = 0;
  EXPECT_EQ(after, before);
  s = Settings{};
}

TEST(Settings, DefaultsReplaceZeros) {
  Settings s;
  ApplyStockPrintDefaults(s);
  ApplyArrangementPrintDefaults(s);
  ApplyProductPrintDefaults(s);
  ApplyPriceChangeDefaults(s);
  EXPECT_EQ(s.StockLinesPerPage, 60);
  EXPECT_EQ(s.StockNotes, 'Y');
  EXPECT_EQ(s.StockHeadings, 'A');
  EXPECT_EQ(s.StockTopMargin, 0);
  EXPECT_EQ(s.ArrangementLinesPerPage, 60);
  EXPECT_EQ(s.ArrangementSummary, 'S');
  EXPECT_EQ(s.ArrangementNotes, 'Y');
  EXPECT_EQ(s.ProductLinesPerPage, 60);
  EXPECT_EQ(s.ProductSummary, 'S');
  EXPECT_EQ(s.ProductHeadings, 'A');
  EXPECT_EQ(s.PriceChangeMinPercent, 100);
  EXPECT_EQ(s.PriceChangeMinDollar, 100);
  EXPECT_EQ(s.PrinterPort, 1);
  EXPECT_EQ(s.StockSort, 0);  // sort choices are read with OrDefault by their lists
  EXPECT_EQ(OrDefault(s.StockSort, kSettingsDefaults.Sort), 2);

  // Stored values stay.
  Settings kept;
  kept.ProductLinesPerPage = 88;
  kept.ProductNotes = 'N';
  kept.PrinterPort = 2;
  kept.PriceChangeMinDollar = 5000;
  ApplyProductPrintDefaults(kept);
  ApplyPriceChangeDefaults(kept);
  EXPECT_EQ(kept.ProductLinesPerPage, 88);
  EXPECT_EQ(kept.ProductNotes, 'N');
  EXPECT_EQ(kept.PrinterPort, 2);
  EXPECT_EQ(kept.PriceChangeMinDollar, 5000);

  // Printouts that read the product settings without saving them.
  const Settings zero;
  const PageLayout price = PriceChangePageLayout(zero);
  EXPECT_EQ(price.TopMargin, 2);
  EXPECT_EQ(price.BottomMargin, 2);
  EXPECT_EQ(price.LinesPerPage, 60);
  EXPECT_EQ(price.PrinterPort, 1);
  const PageLayout mix = MixReportPageLayout(zero);
  EXPECT_EQ(mix.TopMargin, 0);
  EXPECT_EQ(mix.LinesPerPage, 66);
  EXPECT_EQ(mix.PrinterPort, 1);
  EXPECT_EQ(MixReportPageLayout(kept).LinesPerPage, 88);
}

// The sort lists read their choice from SETUP.DAT; a missing file, a stored 0 and a
// choice outside the list's names all give 2.
TEST(Settings, StoredSortChoice) {
  TempDirectory dir;
  CurrentSettings() = Settings{};
  EXPECT_EQ(StoredSortChoice(&Settings::StockSort, 16), 2);
  EXPECT_EQ(console::FileExists(kSettingsFile), 0);  // reading creates nothing

  struct Case {
    std::int16_t stored;
    int count, expected;
  } const cases[] = {{0, 3, 2}, {1, 3, 1}, {3, 3, 3}, {4, 3, 2}, {-1, 3, 2}, {16, 16, 16}, {17, 16, 2}};
  for (const Case& c : cases) {
    Settings stored;
    stored.ArrangementSort = c.stored;
    stored.StockSort = 7;
    const SettingsBytes b = EncodeSettings(stored);
    dir.Write("SETUP.DAT", std::string(b.begin(), b.end()));
    EXPECT_EQ(StoredSortChoice(&Settings::ArrangementSort, c.count), c.expected) << c.stored << " of " << c.count;
    EXPECT_EQ(CurrentSettings(), stored);  // the whole record is loaded
  }
}

}  // namespace
}  // namespace kalmira::data
