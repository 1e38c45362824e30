#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <filesystem>
#include <vector>

#include "console/input.h"
#include "console/video.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "shell/options.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::shell {
namespace {

using namespace console;
using namespace data;
using kalmira::testing::ReadBytes;
using kalmira::testing::WriteBytes;

class CatalogueOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
    PrintAt("MENU", 1, 1, 31);
  }
  void TearDown() override { SetPlatform(nullptr); }

  kalmira::testing::ScratchDir dir;
  kalmira::testing::RecordingPlatform platform;
  ColourSet colours;
};

TEST_F(CatalogueOptionTest, EmptyCatalogueOffersTheFirstItemAndNoLeaves) {
  platform.Check([&] { EXPECT_NE(platform.ScreenDump().find("There are no stock items in the"), std::string::npos); })
      .Key('n');
  StockItemsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(platform.Bells(), 1);
  EXPECT_EQ(CellChar(CellAt(1, 1)), 'M');  // the menu screen is back
  EXPECT_FALSE(std::filesystem::exists("STOCK.DAT"));

  // Yes, then Esc in the form: still empty, so the option ends.
  platform.Key('y').Key(kEsc);
  StockItemsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(data::StockRecordCount(), 0);
}

TEST_F(CatalogueOptionTest, DefineTwoItemsThenDeleteBothBackToTheQuestion) {
  platform.Key('y')
      .Keys("Rose").Key(kTab).Key(kF6).Key(kEsc)  // the first item
      .Check([&] { EXPECT_EQ(platform.Text(5, 14, 4), "Rose"); })
      .Key(kF3)
      .Keys("Aster").Key(kTab).Keys("V").Key(kTab).Keys("AAA").Key(kTab).Key(kF6).Key(kEsc)
      .Check([&] {  // sorted by department: the blank one before AAA
        EXPECT_EQ(platform.Text(5, 14, 4), "Rose");
        EXPECT_EQ(platform.Text(6, 14, 5), "Aster");
      })
      .Key(kEnd)
      .Key(kF4).Key('y')  // Aster
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 14, 4), "Rose");
        EXPECT_EQ(platform.Text(6, 14, 5), std::string(5, '\xCD'));  // the bottom frame
      })
      .Key(kF4).Key('y')  // the only item left: straight to the question
      .Check([&] { EXPECT_NE(platform.ScreenDump().find("There are no stock items in the"), std::string::npos); })
      .Key('n');
  StockItemsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  ASSERT_EQ(data::StockRecordCount(), 2);
  EXPECT_EQ(ReadBytes("STOCK.DAT"), data::EncodeStockRecord({}) + data::EncodeStockRecord({}));
}

// New items and deletes change the size of the list box; no frame of an earlier box stays
// on the screen below the current one.
TEST_F(CatalogueOptionTest, NoStaleFrameAfterNewItemsAndDeletes) {
  const auto frameRows = [&] {
    std::vector<int> rows;
    for (int row = 5; row <= 23; ++row)
      if (platform.Text(row, 2, 3) == "\xC8\xCD\xCD") rows.push_back(row);
    return rows;
  };
  platform.Key('y').Keys("A").Key(kF6).Key(kEsc)
      .Key(kF3).Keys("B").Key(kF6).Key(kEsc)
      .Key(kF3).Keys("C").Key(kF6).Key(kEsc)
      .Check([&] { EXPECT_EQ(frameRows(), std::vector<int>{8}); })
      .Key(kF4).Key('y')
      .Check([&] { EXPECT_EQ(frameRows(), std::vector<int>{7}); })
      .Key(kF4).Key('y')
      .Check([&] { EXPECT_EQ(frameRows(), std::vector<int>{6}); })
      .Key(kEsc);
  StockItemsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(CatalogueOptionTest, ArrangementsAndProductsNeedALiveStockItem) {
  struct Case {
    void (*option)(const ColourSet&);
    const char* line;  // a line of the wrapped message
    bool asksToDefine;  // with a live stock item, an empty catalogue asks for its first item
  };
  const Case cases[] = {
      {ArrangementsOption, "items, at least one stock item must first be defined.", true},
      {FinalProductsOption, "and or arrangements, at least one stock item must first be", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform.screens.clear();
    const int bells = platform.Bells();
    const std::int64_t start = platform.NowMicros();
    WriteBytes("STOCK.DAT", data::EncodeStockRecord({}));  // only a free record
    c.option(colours);
    EXPECT_EQ(platform.Bells(), bells + 1);
    EXPECT_TRUE(platform.Showed(c.line));
    EXPECT_GE(platform.NowMicros() - start, 90LL * 10000000 / 182);
    EXPECT_EQ(CellChar(CellAt(1, 1)), 'M');

    data::StockRecord live;
    live.INGRNUM = 1;
    WriteBytes("STOCK.DAT", data::EncodeStockRecord(live));
    if (c.asksToDefine) platform.Key('n');
    c.option(colours);  // returns to the menu at once, or after the question
    EXPECT_EQ(platform.Bells(), bells + (c.asksToDefine ? 2 : 1));
    EXPECT_EQ(CellChar(CellAt(1, 1)), 'M');
    EXPECT_TRUE(platform.Exhausted());
  }
}


// A STOCK.DAT that cannot be read, or one too large for the format, is not an empty
// catalogue: every option says why, nothing offers to define an item, nothing is written.
TEST_F(CatalogueOptionTest, AnUnusableStockFileIsNamedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* line;  // a line of the wrapped message
  };
  const Case cases[] = {
      {"unreadable", [] { WriteBytes("STOCK.DAT", data::EncodeStockRecord({})); ::chmod("STOCK.DAT", 0200); },
       "STOCK.DAT cannot be read: Permission"},
      {"too large", [] { WriteBytes("STOCK.DAT", ""); ::truncate("STOCK.DAT", 3000000000LL); },
       "STOCK.DAT is too large to use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const auto size = std::filesystem::file_size("STOCK.DAT");
    platform.screens.clear();
    platform.Key(' ');  // the notice waits for a key
    StockItemsOption(colours);
    EXPECT_TRUE(platform.Showed(c.line));
    EXPECT_FALSE(platform.Showed("Would you like to define"));
    EXPECT_TRUE(platform.Exhausted());
    for (void (*option)(const ColourSet&) : {ArrangementsOption, FinalProductsOption}) {
      platform.screens.clear();
      option(colours);
      EXPECT_TRUE(platform.Showed(c.line));
      EXPECT_FALSE(platform.Showed("The stock item file is empty."));
    }
    EXPECT_EQ(CellChar(CellAt(1, 1)), 'M');
    ::chmod("STOCK.DAT", 0644);
    EXPECT_EQ(std::filesystem::file_size("STOCK.DAT"), size);
    std::filesystem::remove("STOCK.DAT");
  }
}

}  // namespace
}  // namespace kalmira::shell
