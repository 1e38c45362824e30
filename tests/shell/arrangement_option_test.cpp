#include <gtest/gtest.h>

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
    PrintAt("MENU", 1, 1, 31);
  }
  void TearDown() override { SetPlatform(nullptr); }

  kalmira::testing::ScratchDir dir;
  kalmira::testing::RecordingPlatform platform;
  ColourSet colours;
};

TEST_F(ArrangementOptionTest, Explore) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose", "FLOWERS", "stem", 1.1111}, {"Vase", "GLASS", "each", 2.5}}));
  platform.Key('y')
      .Keys("Bouquet").Key(kTab).Keys("WED").Key(kTab).Keys("each").Key(kTab).Keys("1").Key(kTab).Keys("100")
      .Key(kTab)
      .Check([&] { std::cout << platform.ScreenDump() << "\n"; })
      .Key(kF6)
      .Check([&] { std::cout << platform.ScreenDump() << "\n"; })
      .Key(kF3)
      .Check([&] { std::cout << platform.ScreenDump() << "\n"; })
      .Key(kEnter)
      .Check([&] { std::cout << platform.ScreenDump() << "\n"; })
      .Keys("12").Key(kF6)
      .Key(kF3).Key(kDown).Key(kEnter).Keys("1").Key(kF6)
      .Check([&] { std::cout << platform.ScreenDump() << "\n"; })
      .Key(kEsc)
      .Check([&] { std::cout << platform.ScreenDump() << "\n"; })
      .Key(kEsc);
  ArrangementsOption(colours);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::shell
