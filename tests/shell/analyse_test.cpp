#include "shell/analyse.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/product_file.h"
#include "data/stock_file.h"
#include "shell/order.h"
#include "support/fixture_bytes.h"
#include "support/mix_records.h"

namespace kalmira::shell {
namespace {

using testing::MixRecord;
using testing::Pad;
using testing::WriteBytes;

std::string Product(std::int32_t number, std::string_view descr, double price) {
  data::ProductRecord r;
  r.MNum = number;
  r.MDescrip = Pad(descr, 25);
  r.MDept = Pad("VASES", 8);
  r.CurrPrc = price;
  return data::EncodeProductRecord(r);
}

class AnalyseCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes("PROD.DAT", Product(1, "Vase of tulips", 10) + Product(2, "Caf\x82 \x1b]0;x\x07", 5));
    WriteBytes("SPRING.MMX", MixRecord("Vase of tulips", 3, 1) + MixRecord("Caf\x82 \x1b]0;x\x07", 2, 2));
  }
  int Run(const std::string& name) {
    csv.clear();
    error.clear();
    return AnalyseMixCommand(name, csv, error);
  }
  testing::ScratchDir dir;
  std::string csv, error;
};

// The command only reads: a read-only mix file is analysed like any other.
TEST_F(AnalyseCommand, ReadsAReadOnlyMixFile) {
  ::chmod("SPRING.MMX", 0444);
  EXPECT_EQ(Run("SPRING.MMX"), 0) << error;
  EXPECT_NE(csv.find("Vase of tulips"), std::string::npos);
  EXPECT_EQ(error, "");
}

// Output and messages carry the screen's glyphs, never a raw control byte: a description
// holding a terminal title sequence, and a typed name holding one.
TEST_F(AnalyseCommand, TextGoesOutAsTheScreenShowsIt) {
  ASSERT_EQ(Run("SPRING.MMX"), 0) << error;
  EXPECT_NE(csv.find("Caf\u00e9 \u2190]0;x\u2022"), std::string::npos) << csv;
  EXPECT_EQ(csv.find('\x1b'), std::string::npos);
  EXPECT_EQ(csv.find('\x07'), std::string::npos);
  EXPECT_EQ(Run("\x1b]0;t\x07.MMX"), 1);
  EXPECT_EQ(error, "\u2190]0;t\u2022.MMX: not a file name of the data folder");
}

// What the names turn out to be decides, each refusal one line naming the file and why;
// the order sheet command refuses the same with the same line.
TEST_F(AnalyseCommand, RefusesSpecialFilesLinksOutOfTheFolderAndAnUnusablePRODDAT) {
  testing::OutsideFolder outside;
  const std::string target = outside.File("passwd", MixRecord("Vase of tulips", 3, 1));
  const struct {
    const char* name;
    std::function<void()> make;
    std::string says;
  } cases[] = {
      {"PIPE.MMX", [] { ::mkfifo("PIPE.MMX", 0644); }, "PIPE.MMX is not a regular file (a FIFO)"},
      {"DIR.MMX", [] { std::filesystem::create_directory("DIR.MMX"); }, "DIR.MMX is not a regular file (a directory)"},
      {"PASSWD.MMX", [&] { std::filesystem::create_symlink(target, "PASSWD.MMX"); },
       "PASSWD.MMX is a link to " + target + ", outside the data folder"},
      {"SPRING.MMX", [] { std::filesystem::remove("PROD.DAT"); std::filesystem::create_directory("PROD.DAT"); },
       "PROD.DAT is not a regular file (a directory)"},
      {"SPRING.MMX", [] { std::filesystem::remove("PROD.DAT"); WriteBytes("PROD.DAT", "x"); ::chmod("PROD.DAT", 0); },
       "PROD.DAT cannot be read: Permission denied"},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_EQ(Run(c.name), 1) << c.name;
    EXPECT_EQ(error, c.says);
    EXPECT_EQ(csv, "") << c.name;
    std::string order, why;
    EXPECT_EQ(OrderSheetCommand(c.name, order, why), 1) << c.name;
    EXPECT_EQ(why, c.says);
    EXPECT_EQ(order, "") << c.name;
  }
}

}  // namespace
}  // namespace kalmira::shell
