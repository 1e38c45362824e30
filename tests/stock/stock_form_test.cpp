#include "stock/stock_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "console/dates.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/video.h"
#include "data/stock_file.h"
#include "forms/formdef.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::stock {
namespace {

using namespace console;
using namespace data;
using testing::Pad;
using testing::ReadBytes;
using testing::WriteBytes;

class StockFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    MouseReset();
    ClearScreen(7);
    ASSERT_TRUE(LoadStockItemForm(form));
  }
  void TearDown() override { SetPlatform(nullptr); }

  // Types text into the current field and leaves it with Tab.
  ScriptedPlatform& Field(std::string_view text) { return platform.Keys(text).Key(kTab); }

  // STOCK.DAT with one item, 3 packs of 12 at 90 %, bought at cost on day date; its
  // stored unit cost is 0.5 whatever the cost, so that a recalculation shows.
  StockRecord WriteCostedItem(double cost, std::int16_t date) {
    StockRecord r;
    r.INGRNUM = 1;
    r.ITMDESCR = "Roses";
    r.PACKCNT = 3;
    r.CNTPERPK = 12;
    r.YIELD = 90;
    r.PURCCOST = cost;
    r.UNITCOST = 0.5;
    r.COSTDATE = date;
    WriteBytes("STOCK.DAT", EncodeStockRecord(r));
    return r;
  }

  StockRecord Record(std::int32_t n) {
    StockRecord r;
    EXPECT_TRUE(ReadStockRecord(n, r));
    return r;
  }

  testing::ScratchDir dir;
  ScriptedPlatform platform;
  ColourSet colours;
  StockForm form;
};

TEST_F(StockFormTest, FieldsSitOnTheInputAreasOfTheImage) {
  ShowImage(ImageId::StockItemForm, 0);
  for (int i = 1; i <= 16; ++i) {
    if (i == 15) continue;  // INGRNUM is shown on the title row, not in an input area
    const forms::FieldDef& f = form.fields[i];
    for (int col = f.LeftCol; col <= f.RightCol; ++col)
      EXPECT_EQ(CellAttr(CellAt(f.Row, col)), 112) << f.FieldName.Trimmed() << " col " << col;
  }
}

TEST_F(StockFormTest, NewItemShowsTodayAndTwoSavesWriteOneRecord) {
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(3, 30, 22), "Define/Edit Stock Item");
        EXPECT_EQ(platform.Text(16, 41, 10), "12-22-2026");
        EXPECT_EQ(platform.Text(5, 41, 25), std::string(25, ' '));
      });
  Field("Red roses");
  Field("Dutch");
  Field("ROSES");
  Field("case");
  Field("dozen");
  Field("3");
  Field("each");
  Field("12");
  Field("90");
  Field("36");
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(15, 41, 9), "  $1.1111");
        EXPECT_EQ(platform.Text(12, 16, 23), Pad("each(S) PER dozen", 23));
        EXPECT_EQ(platform.Text(10, 32, 4), "case");
      })
      .Key(kF6)
      .Check([&] {
        EXPECT_EQ(std::filesystem::file_size("STOCK.DAT"), 257u);
        EXPECT_EQ(platform.Text(5, 41, 9), "Red roses");  // still on the same item
      })
      .Key(kF6)
      .Key(kEsc);
  EXPECT_TRUE(EditStockItem(form, -1, colours));
  EXPECT_TRUE(platform.Exhausted());
  ASSERT_EQ(std::filesystem::file_size("STOCK.DAT"), 257u);
  const StockRecord r = Record(1);
  EXPECT_EQ(r.INGRNUM, 1);
  EXPECT_EQ(r.ITMDESCR, Pad("Red roses", 25));
  EXPECT_EQ(r.VENDOR, Pad("Dutch", 10));
  EXPECT_EQ(r.DEPT, Pad("ROSES", 8));
  EXPECT_EQ(r.PURCUNIT, Pad("case", 7));
  EXPECT_EQ(r.PACKUNIT, Pad("dozen", 7));
  EXPECT_EQ(r.USEDBY, Pad("each", 7));
  EXPECT_EQ(r.PACKCNT, 3.0f);
  EXPECT_EQ(r.CNTPERPK, 12.0f);
  EXPECT_EQ(r.YIELD, 90.0f);
  EXPECT_EQ(r.PURCCOST, 36.0);
  EXPECT_NEAR(r.UNITCOST, 36.0 / 3 / 12 / 0.9, 1e-4);  // as the form shows it, 4 decimals
  EXPECT_EQ(r.COSTDATE, DateToDay("12-22-2026"));
}

TEST_F(StockFormTest, EscWritesNothingAndReportsNoChange) {
  platform.Key(kEsc);
  EXPECT_FALSE(EditStockItem(form, -1, colours));
  EXPECT_EQ(StockRecordCount(), 0);

  StockRecord old;
  old.INGRNUM = 1;
  old.ITMDESCR = "Fern";
  old.COSTDATE = 16793;
  WriteBytes("STOCK.DAT", EncodeStockRecord(old));
  const std::string before = ReadBytes("STOCK.DAT");
  platform.Keys("Changed").Key(kTab).Key(kEsc);  // changed but not saved
  EXPECT_TRUE(EditStockItem(form, 1, colours));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
}

TEST_F(StockFormTest, CostDateFollowsAChangedPurchaseCostOnly) {
  StockRecord old;
  old.INGRNUM = 1;
  old.ITMDESCR = "Fern";
  old.PURCCOST = 5;
  old.COSTDATE = 16793;  // 12-22-2025
  WriteBytes("STOCK.DAT", EncodeStockRecord(old));
  for (int i = 0; i < 10; ++i) platform.Key(kTab);  // through PURCCOST unchanged
  platform.Check([&] { EXPECT_EQ(platform.Text(16, 41, 10), "12-22-2025"); })
      .Key(kF6)
      .Key(kEsc);
  EXPECT_FALSE(EditStockItem(form, 1, colours));
  EXPECT_EQ(Record(1).COSTDATE, 16793);

  for (int i = 0; i < 9; ++i) platform.Key(kTab);
  platform.Keys("7").Key(kTab)  // PURCCOST changed: today's date
      .Check([&] { EXPECT_EQ(platform.Text(16, 41, 10), "12-22-2026"); })
      .Keys("01021995").Key(kTab)  // a date typed by hand stays
      .Key(kF6)
      .Key(kEsc);
  EXPECT_TRUE(EditStockItem(form, 1, colours));
  EXPECT_EQ(Record(1).PURCCOST, 7.0);
  EXPECT_EQ(Record(1).COSTDATE, DateToDay("01-02-1995"));
  EXPECT_EQ(Record(1).INGRNUM, 1);
}

// A refused purchase cost gives the field its old text back: leaving it afterwards is
// no change, so the cost date and the unit cost stay.
TEST_F(StockFormTest, ARefusedPurchaseCostLeavesTheCostDate) {
  const StockRecord old = WriteCostedItem(5, static_cast<std::int16_t>(DateToDay("01-01-1999")));
  for (int i = 0; i < 9; ++i) platform.Key(kTab);
  platform.Keys("1000").Key(kTab)  // out of range: refused
      .Key(kTab)
      .Key(kTab)
      .Check([&] { EXPECT_EQ(platform.Text(16, 41, 10), "01-01-1999"); })
      .Key(kF6)
      .Key(kEsc);
  EditStockItem(form, 1, colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(Record(1).COSTDATE, old.COSTDATE);
  EXPECT_EQ(Record(1).PURCCOST, 5.0);
  EXPECT_EQ(Record(1).UNITCOST, 0.5);
}

// F6 straight from a changed purchase cost, its button clicked or the key pressed in
// the field, saves what the screen then shows: today's date and the unit cost as shown.
TEST_F(StockFormTest, F6StraightFromTheCostSavesTheNewDate) {
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "clicked" : "pressed");
    WriteCostedItem(30, 16793);  // 12-22-2025
    for (int i = 0; i < 9; ++i) platform.Key(kTab);
    platform.Keys("36");
    if (click)
      platform.Click(22, 30);  // the F6 button
    else
      platform.Key(kF6);
    platform
        .Check([&] {
          EXPECT_EQ(platform.Text(16, 41, 10), "12-22-2026");
          EXPECT_EQ(platform.Text(15, 41, 9), "  $1.1111");
        })
        .Key(kEsc);
    EXPECT_TRUE(EditStockItem(form, 1, colours));
    EXPECT_TRUE(platform.Exhausted());
    EXPECT_EQ(Record(1).PURCCOST, 36.0);
    EXPECT_EQ(Record(1).COSTDATE, DateToDay("12-22-2026"));
    EXPECT_DOUBLE_EQ(Record(1).UNITCOST, 1.1111);
  }
}

TEST_F(StockFormTest, UsedByLabelIsRebuiltWithoutLeftovers) {
  StockRecord old;
  old.INGRNUM = 1;
  old.ITMDESCR = "Tulips";
  old.PACKUNIT = "dozen";
  old.USEDBY = "bunch";
  WriteBytes("STOCK.DAT", EncodeStockRecord(old));
  for (int i = 0; i < 6; ++i) platform.Key(kTab);  // to USEDBY
  platform.Check([&] { EXPECT_EQ(platform.Text(12, 16, 23), Pad("bunch(S) PER dozen", 23)); })
      .Keys("each")
      .Key(kDel)  // "eachh" loses its last h
      .Check([&] { EXPECT_EQ(platform.Text(12, 16, 23), Pad("bunch(S) PER dozen", 23)); })
      .Key(kTab)
      .Check([&] {
        EXPECT_EQ(platform.Text(12, 16, 23), Pad("each(S) PER dozen", 23));
        EXPECT_EQ(platform.Text(12, 15, 1), " ");
      })
      .Key(kEsc);
  EXPECT_TRUE(EditStockItem(form, 1, colours));
}

TEST_F(StockFormTest, NewItemTakesTheLowestFreeRecordBehindAPartialTail) {
  StockRecord live;
  live.INGRNUM = 1;
  live.ITMDESCR = "one";
  StockRecord freed;  // record 2 is free
  WriteBytes("STOCK.DAT", EncodeStockRecord(live) + EncodeStockRecord(freed) + "partial");
  platform.Keys("two").Key(kTab).Key(kF6).Key(kEsc);
  EXPECT_TRUE(EditStockItem(form, -1, colours));
  EXPECT_EQ(Record(2).INGRNUM, 2);
  EXPECT_EQ(Record(2).ITMDESCR, Pad("two", 25));
  platform.Keys("three").Key(kTab).Key(kF6).Key(kEsc);
  EXPECT_TRUE(EditStockItem(form, -1, colours));
  EXPECT_EQ(std::filesystem::file_size("STOCK.DAT"), 3u * 257);
  EXPECT_EQ(Record(3).INGRNUM, 3);
}

// Keys typed while "Stock item saved." shows go on into the form: Esc typed right after
// F6 leaves it once the item is saved.
TEST_F(StockFormTest, KeysTypedDuringTheSaveMessageGoOnIntoTheForm) {
  platform.Keys("Fern").Key(kF6).TypedAhead(kEsc);
  EXPECT_TRUE(EditStockItem(form, -1, colours));
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(Record(1).ITMDESCR, Pad("Fern", 25));
}

TEST_F(StockFormTest, AFailedWriteIsNotReportedAsSaved) {
  // Writes to /dev/full fail as on a full disk.
  std::filesystem::create_symlink("/dev/full", "STOCK.DAT");
  testing::RecordingPlatform recorder;
  SetPlatform(&recorder);
  MouseReset();
  recorder.Keys("Lost").Key(kTab).Key(kF6).Key(kEsc);
  EditStockItem(form, -1, colours);
  EXPECT_TRUE(recorder.Exhausted());
  EXPECT_FALSE(recorder.Showed("Stock item saved."));
  EXPECT_TRUE(recorder.Showed("The stock item could not be saved."));
  EXPECT_EQ(recorder.Bells(), 1);
}


// UNITCOST goes to the file as the record buffer holds it at F6. Leaving PURCCOST
// restarts the form, which packs every field again from its shown text, so the file
// gets the 4-decimal value on screen; a change of another operand leaves the
// recalculated double in the buffer until the next restart.
TEST_F(StockFormTest, UnitCostIsWrittenAsTheRecordBufferHoldsIt) {
  struct Case {
    const char* what;
    int tabs;           // to the field that is changed
    const char* typed;
    double unitCost;
  };
  const Case cases[] = {
      {"purchase cost", 9, "36", 1.1111},
      {"pack count", 5, "3", 36.0 / 3 / 12 / 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StockRecord old;
    old.INGRNUM = 1;
    old.ITMDESCR = "Roses";
    old.PACKCNT = c.tabs == 9 ? 3 : 2;
    old.CNTPERPK = 12;
    old.YIELD = 90;
    old.PURCCOST = c.tabs == 9 ? 30 : 36;
    WriteBytes("STOCK.DAT", EncodeStockRecord(old));
    for (int i = 0; i < c.tabs; ++i) platform.Key(kTab);
    platform.Keys(c.typed).Key(kTab)
        .Check([&] { EXPECT_EQ(platform.Text(15, 41, 9), "  $1.1111"); })
        .Key(kF6)
        .Key(kEsc);
    EXPECT_TRUE(EditStockItem(form, 1, colours));
    EXPECT_DOUBLE_EQ(Record(1).UNITCOST, c.unitCost);
  }
}


TEST_F(StockFormTest, AFullDiskSaysWhyAndLeavesNoFragment) {
  StockRecord old;
  old.INGRNUM = 1;
  old.ITMDESCR = "Fern";
  WriteBytes("STOCK.DAT", EncodeStockRecord(old));
  const std::string before = ReadBytes("STOCK.DAT");
  testing::RecordingPlatform recorder;
  SetPlatform(&recorder);
  MouseReset();
  recorder.Keys("Lost").Key(kTab).Key(kF6).Key(kEsc);
  console::InjectFileFault({console::FileCall::Write, 1, console::FileFault::ShortCount, true});
  EditStockItem(form, -1, colours);
  console::ClearFileFaults();
  EXPECT_TRUE(recorder.Exhausted());
  EXPECT_FALSE(recorder.Showed("Stock item saved."));
  EXPECT_TRUE(recorder.Showed("The stock item could not be saved."));  // the box wraps here
  EXPECT_TRUE(recorder.Showed("No space left on device."));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
}

TEST_F(StockFormTest, AReadOnlyFileOpensItsItemAndRefusesTheSave) {
  StockRecord old;
  old.INGRNUM = 1;
  old.ITMDESCR = "Fern";
  WriteBytes("STOCK.DAT", EncodeStockRecord(old));
  ::chmod("STOCK.DAT", 0444);
  const std::string before = ReadBytes("STOCK.DAT");
  testing::RecordingPlatform recorder;
  SetPlatform(&recorder);
  MouseReset();
  recorder.Check([&] { EXPECT_EQ(recorder.Text(5, 41, 4), "Fern"); })
      .Keys("Changed")
      .Key(kTab)
      .Key(kF6)
      .Key(kEsc);
  EditStockItem(form, 1, colours);
  EXPECT_TRUE(recorder.Exhausted());
  EXPECT_TRUE(recorder.Showed("STOCK.DAT is read-only: changes"));  // the box wraps here
  EXPECT_TRUE(recorder.Showed("cannot be saved."));
  EXPECT_FALSE(recorder.Showed("Stock item saved."));
  ::chmod("STOCK.DAT", 0644);
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
}

}  // namespace
}  // namespace kalmira::stock
