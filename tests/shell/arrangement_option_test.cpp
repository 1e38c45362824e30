/*
 * Drives ArrangementsOption with scripted keys and checks what it drew and what it left in
 * ARRNG.DAT. A test writes its data files first, queues keys and mid-script checks on the
 * recording platform, and only then calls the option, which consumes the script as it runs.
 * Exhausted() afterwards shows that no queued step was left over, so the option returned exactly
 * where the script expected. The fixture and the console share global state, which is reset before
 * each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "../arrangements/arrangement_test_support.h"
#include "console/input.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/settings.h"
#include "shell/options.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::shell {
namespace {

using namespace console;
using namespace data;
using namespace kalmira::arrangements::fixture;
using kalmira::testing::ReadBytes;
using kalmira::testing::WriteBytes;

class ArrangementOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
    // A mark on the screen before the option runs. Tests that find 'M' at 1,1 afterwards know that
    // the menu's screen was put back.
    PrintAt("MENU", 1, 1, 31);
  }
  // The platform is a member of the fixture, so the console must let go of the pointer before the
  // fixture is destroyed.
  void TearDown() override { SetPlatform(nullptr); }

  kalmira::testing::ScratchDir dir;
  kalmira::testing::RecordingPlatform platform;
  ColourSet colours;
};

TEST_F(ArrangementOptionTest, DefineTheFirstArrangementOfTwoStockItems) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose", "FLOWERS", "stem", 1.1111}, {"Vase", "GLASS", "each", 2.5}}));
  // Only STOCK.DAT exists, so the option opens with the empty-file question. The second F3 needs
  // kUp because the picker still stands on the vase chosen the first time.
  platform.Check([&] { EXPECT_TRUE(platform.Showed("There are no arrangements in the")); })
      .Key('y')
      .Keys("Bouquet").Key(kTab).Keys("WED").Key(kTab).Keys("each").Key(kTab).Keys("1").Key(kTab).Keys("100")
      .Key(kF6)
      .Key(kF3).Key(kDown).Key(kEnter).Keys("1").Key(kF6)  // the vase
      .Key(kF3).Key(kUp).Key(kEnter).Keys("12").Key(kF6)   // roses, inserted above it
      .Check([&] {
        EXPECT_EQ(platform.Text(4, 4, 4), "Rose");
        EXPECT_EQ(platform.Text(5, 4, 4), "Vase");
        // 12 roses at 1.1111 are 13.3332, and one vase at 2.50 makes 15.8332.
        EXPECT_EQ(platform.Text(14, 66, 12), "    $15.8332");
        EXPECT_EQ(platform.Text(18, 66, 12), "    $15.8332");
      })
      .Key(kEsc)
      .Check([&] { EXPECT_EQ(platform.Text(5, 24, 20), "WED       Bouquet   "); })
      .Key(kEsc);
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(CellChar(CellAt(1, 1)), 'M');

  // Lines refer to stock items by record number, Rose 1 and Vase 2, and are stored in screen
  // order, not in the order they were entered.
  ArrangementRecord expected = Arrangement(1, "Bouquet", {{1, 12}, {2, 1}}, "WED", 1, 100);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), EncodeArrangementRecord(expected));
}

TEST_F(ArrangementOptionTest, NewThenEscInTheHeaderReturnsToTheMainMenu) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose"}}));
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "Kept", {{1, 1}})}));
  const std::string before = ReadBytes("ARRNG.DAT");
  platform.Key(kF3).Check([&] { EXPECT_EQ(platform.Text(11, 29, 23), "Define/Edit Arrangement"); }).Key(kEsc);
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(CellChar(CellAt(1, 1)), 'M');
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);

  // From the empty-file question as well.
  std::filesystem::remove("ARRNG.DAT");
  platform.Key('y').Key(kEsc);
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), "");  // created empty, nothing written
}

TEST_F(ArrangementOptionTest, DeletingTheLastArrangementAsksTheEmptyFileQuestion) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose"}}));
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "Only", {{1, 1}})}));
  platform.Key(kF4).Key('y')
      .Check([&] { EXPECT_TRUE(platform.Showed("There are no arrangements in the")); })
      .Key('n');
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  // Deleting blanks the record in place: the file keeps one default record, which the option still
  // counts as no arrangements. Answering 'n' leaves it so.
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), EncodeArrangementRecord(ArrangementRecord{}));
}

TEST_F(ArrangementOptionTest, ThePickerIsBuiltOncePerVisitAndKeepsItsSelection) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose"}, {"Vase"}, {"Fern"}}));
  WriteBytes("SETUP.DAT", std::string(1, '\x01') + std::string(53, '\0'));
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "A", {}), Arrangement(2, "B", {})}));
  // Gives the screen row of the picker's highlighted entry, or 0 when no row has the bar's colour,
  // so a missing bar fails either comparison below. The first entry is on row 17, so two steps
  // down is row 19.
  auto bar = [&] {
    for (int row = 17; row <= 22; ++row)
      if (platform.AttrOf(row, 6) == colours.Attr5) return row;
    return 0;
  };
  platform.Key(kEnter)
      .Key(kF3).Key(kDown).Key(kDown).Key(kEnter).Keys("1").Key(kF6)
      .Key(kEsc).Key(kDown).Key(kEnter)  // the other arrangement, same visit
      .Key(kF3)
      .Check([&] { EXPECT_EQ(bar(), 19); })  // still on Fern
      .Key(kEsc).Key(kEsc).Key(kEsc);
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
  int builds = 0;  // screens presented while the entries were built
  // Adds one for each presented screen holding the text, however often it occurs there.
  for (const std::string& screen : platform.screens) builds += screen.find("Sorting.....") != std::string::npos;
  EXPECT_EQ(builds, 1);

  // A later visit builds the entries again and starts on the first item.
  platform.screens.clear();
  platform.Key(kEnter).Key(kF3).Check([&] { EXPECT_EQ(bar(), 17); }).Key(kEsc).Key(kEsc).Key(kEsc);
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Showed("Sorting....."));
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::shell

namespace kalmira::shell {
namespace {

TEST_F(ArrangementOptionTest, AnUnreadableArrangementFileIsNamedNotTakenForEmpty) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose"}}));
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "Kept", {{1, 1}})}));
  std::filesystem::permissions("ARRNG.DAT", std::filesystem::perms::none);
  platform.Key(' ');
  ArrangementsOption(colours);
  // Access has to come back before the file's bytes can be compared below.
  std::filesystem::permissions("ARRNG.DAT", std::filesystem::perms::owner_all);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_TRUE(platform.Showed("ARRNG.DAT cannot be read"));
  EXPECT_FALSE(platform.Showed("There are no arrangements"));
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), EncodeArrangementRecord(Arrangement(1, "Kept", {{1, 1}})));
}

// A FIFO or a folder under the catalogue's name is named with what it is, and nothing
// offers to write into it (no empty-catalogue question, no hang on a FIFO).
TEST_F(ArrangementOptionTest, ASpecialFileUnderTheArrangementFilesNameIsNamed) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose"}}));
  const struct {
    void (*make)();
    const char* says;
  } cases[] = {{[] { ::mkfifo("ARRNG.DAT", 0644); }, "FIFO)."},
               {[] { std::filesystem::create_directory("ARRNG.DAT"); }, "directory)."}};
  for (const auto& c : cases) {
    // Clears what the previous case made, since the directory cannot be created while the FIFO has
    // the name. On the first pass nothing is there, which is no error.
    std::filesystem::remove_all("ARRNG.DAT");
    c.make();
    platform.Key(' ');
    ArrangementsOption(colours);
    EXPECT_TRUE(platform.Exhausted()) << c.says;
    EXPECT_TRUE(platform.Showed(c.says)) << c.says;  // the box wraps within 40 columns
  }
  EXPECT_TRUE(platform.Showed("ARRNG.DAT is not a regular file"));
  EXPECT_FALSE(platform.Showed("There are no arrangements"));
}

}  // namespace
}  // namespace kalmira::shell
