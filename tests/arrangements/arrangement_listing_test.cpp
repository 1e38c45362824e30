/*
 * Drives the arrangement listing against small data files and a scripted platform, then compares
 * the outcome, the screen and the file bytes with fixed expectations. A test first queues its keys
 * and screen checks on the platform and only then starts the listing, which works through them in
 * that order, so a check sees the screen as the keys before it left it. The fixture writes the
 * stock and arrangement files, and tests add the settings or product file they need. Listing,
 * editor and platform belong to the fixture and keep their state between runs within one test.
 */
#include "arrangements/arrangement_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "arrangement_test_support.h"
#include "console/input.h"
#include "console/video.h"
#include "data/settings.h"
#include "data/usage.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::arrangements {
namespace {

using namespace console;
using namespace data;
using namespace fixture;
using testing::ReadBytes;
using testing::WriteBytes;

// The choice is stored as a raw byte, not a digit: choice 3 gives byte value 3 at offset 10, with
// the other 53 bytes zero.
std::string SortChoiceFile(int arrangementChoice) {
  std::string s(54, '\0');
  s[10] = static_cast<char>(arrangementChoice);
  return s;
}

class ArrangementListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
    // The empty third record gives the file a free slot between used ones, so a listing entry's
    // place and its record number can differ: in file order "Mixed" is entry 3 but record 4.
    WriteBytes("STOCK.DAT", StockFile({{"Rose"}, {"Vase"}}));
    WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "Zinnia pot", {{1, 1}}, "B"),
                                             Arrangement(2, "Aster vase", {{2, 1}}, "B"),
                                             ArrangementRecord{},
                                             Arrangement(4, "Mixed", {{1, 2}}, "A")}));
  }
  // Runs before the fixture's members are destroyed, so the global platform pointer never outlives
  // the platform it points to.
  void TearDown() override { SetPlatform(nullptr); }

  // Loads again on every call, so files rewritten between two runs take effect. The cursor is put
  // at row 4, column 22, where the frame's upper left corner is then expected.
  ArrangementOutcome Run() {
    LoadArrangementListing(listing);
    Locate(4, 22);
    return RunArrangementListing(listing, editor, picker, false, colours);
  }
  // The frame stands in columns 22 and 60. The 35 columns from 24 leave one column free inside
  // each border.
  std::string Row(int row) const { return platform.Text(row, 24, 35); }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ColourSet colours;
  ArrangementListing listing;
  ArrangementEditor editor;
  StockPicker picker;
};

TEST_F(ArrangementListingTest, SortChoicesOrderTheEntriesAndChooseTheRowLayout) {
  struct Case {
    int stored;
    const char* header;
    std::vector<std::string> rows;
  };
  // Choice 1 keeps the file order, 0 sorts by department and then description (A Mixed, B Aster
  // vase, B Zinnia pot), and 3 sorts by description and also puts that column first.
  const Case cases[] = {
      {1, "    DEPT           DESCRIPTION         ",
       {"B         Zinnia pot               ", "B         Aster vase               ", "A         Mixed                    "}},
      {0, "    DEPT           DESCRIPTION         ",
       {"A         Mixed                    ", "B         Aster vase               ", "B         Zinnia pot               "}},
      {3, "         DESCRIPTION           DEPT    ",
       {"Aster vase                 B       ", "Mixed                      A       ", "Zinnia pot                 B       "}},
      {9, "    DEPT           DESCRIPTION         ",  // damaged: the default
       {"A         Mixed                    ", "B         Aster vase               ", "B         Zinnia pot               "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteBytes("SETUP.DAT", SortChoiceFile(c.stored));
    platform.Check([&] {
      EXPECT_EQ(platform.Text(3, 22, 39), c.header);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(5 + i), c.rows[i]) << i;
      EXPECT_EQ(platform.Text(4, 22, 1), "\xC9");
      EXPECT_EQ(platform.Text(4, 60, 1), "\xBB");
      EXPECT_EQ(platform.Text(8, 22, 1), "\xC8");
      // Columns 23 and 59 lie just inside the borders, so the colour has to cover the whole inner
      // width, not only the 35 columns of text.
      EXPECT_EQ(platform.AttrOf(5, 23), colours.Attr5);
      EXPECT_EQ(platform.AttrOf(5, 59), colours.Attr5);
    }).Key(kEsc);
    EXPECT_EQ(Run(), ArrangementOutcome::Leave);
  }
  // Slots counts the free third record, live does not.
  EXPECT_EQ(listing.live, 3);
  EXPECT_EQ(listing.slots, 4);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(ArrangementListingTest, F2StoresANewChoiceAtOffsetTenAndEscKeepsTheOrder) {
  WriteBytes("SETUP.DAT", SortChoiceFile(0));
  std::string setup = ReadBytes("SETUP.DAT");
  platform.Key(kF2).Check([&] { EXPECT_EQ(platform.Text(11, 33, 16), "NO SORTING      "); }).Key(kEsc)
      .Key(kF2).Key(kEnter)  // the same choice
      .Key(kEsc);
  EXPECT_EQ(Run(), ArrangementOutcome::Leave);
  EXPECT_EQ(ReadBytes("SETUP.DAT"), setup);

  // One step down from stored choice 0 reaches the choice stored as 3, so the menu's order is not
  // that of the stored numbers. No Esc follows, because a changed choice ends the run by itself.
  platform.Key(kF2).Key(kDown).Key(kEnter);
  EXPECT_EQ(Run(), ArrangementOutcome::Sort);
  // Only this byte may change; the comparison covers the rest of the settings file as well.
  setup[10] = 3;
  EXPECT_EQ(ReadBytes("SETUP.DAT"), setup);
  platform.Check([&] { EXPECT_EQ(Row(5), "Aster vase                 B       "); }).Key(kEsc);
  Run();
}

TEST_F(ArrangementListingTest, AnArrangementUsedByAProductIsNotDeletedAndF5ListsTheProduct) {
  // Product 1 uses arrangement 2 (kind 2); product 2 names stock item 4 (kind 1), not
  // arrangement 4; product 3 is free.
  std::string prod = ProductRecord(1, "Wedding table", {{1, 1}, {2, 2}}) + ProductRecord(2, "Loose", {{1, 4}}) +
                     ProductRecord(0, "Gone", {{2, 4}});
  WriteBytes("PROD.DAT", prod);
  EXPECT_TRUE(IsArrangementUsed(2));
  // Two near misses in one check: product 2 has the number 4 under the stock item kind, and
  // product 3 has the right kind but is a free record.
  EXPECT_FALSE(IsArrangementUsed(4));
  EXPECT_FALSE(IsArrangementUsed(1));
  const std::string before = ReadBytes("ARRNG.DAT");
  WriteBytes("SETUP.DAT", SortChoiceFile(3));  // Aster vase (2), Mixed (4), Zinnia pot (1)
  platform.Key(kF4).Key('y')
      .Key(kF5)
      .Check([&] {
        EXPECT_EQ(platform.Text(2, 22, 19), "Aster vase used in:");
        EXPECT_EQ(platform.Text(7, 23, 35), "Wedding table                      ");
        EXPECT_EQ(platform.Text(8, 23, 10), std::string(10, ' '));
      })
      .Key(' ')
      .Key(kDown).Key(kF5)
      .Key(' ')  // "Arrangement is not used in products."
      .Key(kEsc);
  EXPECT_EQ(Run(), ArrangementOutcome::Leave);
  EXPECT_TRUE(platform.Showed("This arrangement is needed in one or more"));
  EXPECT_TRUE(platform.Showed("Arrangement is not used in products."));
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);

  // Mixed is not used: deleted by a click on the Y.
  listing.selected = 2;
  // Started without Run, so the listing is not loaded again and the selection set above is used as
  // it stands.
  platform.Key(kF4).Click(11, 50);
  Locate(4, 22);
  EXPECT_EQ(RunArrangementListing(listing, editor, picker, false, colours), ArrangementOutcome::Sort);
  EXPECT_EQ(listing.selected, 1);
  ArrangementRecord r;
  ReadArrangementRecord(4, r);
  // Deleting clears the record in place. The file keeps its size, so later records keep their
  // numbers and the products' references to them stay valid.
  EXPECT_EQ(r.Number, 0);
  EXPECT_EQ(ReadBytes("ARRNG.DAT").size(), before.size());

  std::filesystem::remove("PROD.DAT");
  platform.Key(kF5).Key(' ').Key(kEsc);
  Run();
  EXPECT_TRUE(platform.Showed("No products are defined."));
}

TEST_F(ArrangementListingTest, AnUnreadableProductFileIsNamedWhenDeletingOrListingUses) {
  WriteBytes("PROD.DAT", ProductRecord(1, "Loose", {{1, 4}}));
  // Write permission alone makes reading fail for an ordinary user; root would still be able to
  // read the file.
  ASSERT_EQ(::chmod("PROD.DAT", 0200), 0);
  std::string why;
  // A file that cannot be read counts as a use, so the deletion is refused when the answer is
  // unknown. The reason text tells this apart from a real use.
  EXPECT_TRUE(IsArrangementUsed(4, &why));
  EXPECT_EQ(why, "PROD.DAT cannot be read: Permission denied");
  const std::string before = ReadBytes("ARRNG.DAT");
  platform.Key(kF4).Key('y').Key(kF5).Key(' ').Key(kEsc);
  Run();
  ::chmod("PROD.DAT", 0644);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
  EXPECT_TRUE(platform.Showed("The arrangement could not be"));
  EXPECT_TRUE(platform.Showed("The uses cannot be listed."));
  EXPECT_TRUE(platform.Showed("PROD.DAT cannot be read:"));
  // The failure must not be passed off as a use that was found, nor as a missing product file.
  EXPECT_FALSE(platform.Showed("needed in one or more"));
  EXPECT_FALSE(platform.Showed("No products are defined."));

  // Readable again, and read-only: the usage check reads it as usual.
  ASSERT_EQ(::chmod("PROD.DAT", 0444), 0);
  // Emptied first, since the text of the failed check is still in it and the next line but one
  // expects none.
  why.clear();
  EXPECT_FALSE(IsArrangementUsed(4, &why));
  EXPECT_EQ(why, "");
  ::chmod("PROD.DAT", 0644);
}

TEST_F(ArrangementListingTest, EnterOpensTheArrangementAndASavedHeaderReloadsTheListing) {
  // Choice 1 keeps the file order, so a single Down reaches record 2.
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  // Enter and Esc without a change: the list continues.
  platform.Key(kEnter)
      .Check([&] { EXPECT_EQ(platform.Text(14, 17, 10), "Zinnia pot"); })
      .Key(kEsc)
      .Check([&] { EXPECT_EQ(Row(5), "B         Zinnia pot               "); })
      .Key(kDown).Key(kEnter)
      .Key(kF7).Keys("Renamed").Key(kF6)
      .Check([&] { EXPECT_EQ(platform.Text(14, 17, 7), "Renamed"); })
      .Key(kEsc);
  // The last Esc closes the editor, not the listing. The saved header alone makes the listing end
  // with Sort, while the first visit, without a save, returned to the list.
  EXPECT_EQ(Run(), ArrangementOutcome::Sort);
  ArrangementRecord r;
  ReadArrangementRecord(2, r);
  EXPECT_EQ(r.RDescrip.substr(0, 7), "Renamed");
  EXPECT_EQ(editor.record, 2);
}

}  // namespace
}  // namespace kalmira::arrangements

namespace kalmira::arrangements {
namespace {

TEST_F(ArrangementListingTest, EntriesCarryTheirRecordsPosition) {
  // Record 2 holds the number 9: its entry stands for record 2.
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "One", {{1, 1}}), Arrangement(9, "Two", {{2, 1}})}));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  LoadArrangementListing(listing);
  // Stops the test here if an entry is absent, as the next line reads entry 2.
  ASSERT_EQ(listing.shown, 2);
  EXPECT_EQ(ArrangementEntryNumber(listing.Entry(2)), 2);
  EXPECT_TRUE(listing.problem.empty());
  listing.selected = 2;
  // Queued beforehand as the answer to the question the deletion asks.
  platform.Key('y');
  EXPECT_TRUE(DeleteArrangementEntry(listing, colours));
  ArrangementRecord r;
  // Reads record 2, though the number stored in it was 9: the deletion has to go by position.
  ReadArrangementRecord(2, r);
  EXPECT_EQ(r.Number, 0);
}

// A listing longer than a screen is drawn with its first screen before the rest of its
// order is made, and has the whole order before the first key: End shows the last rows
// of the order a listing loaded whole has, and the entries end in that order, equal
// keys (departments A and a, repeated descriptions) included.
TEST_F(ArrangementListingTest, TheFirstScreenComesFirstAndTheOrderIsWholeBeforeAKey) {
  // The factor yields 23 different descriptions for 60 records, so they repeat. Records 3 and 26,
  // for example, are both "Vase 5", in departments A and a, which tie when case is ignored.
  std::vector<ArrangementRecord> records;
  const char* depts[] = {"B", "a", "A", "C"};
  for (int i = 0; i < 60; ++i)
    records.push_back(Arrangement(i + 1, "Vase " + std::to_string(i * 37 % 23), {{1, 1}}, depts[i % 4]));
  WriteBytes("ARRNG.DAT", ArrangementFile(records));
  for (int choice : {2, 3}) {
    SCOPED_TRACE(choice);
    WriteBytes("SETUP.DAT", SortChoiceFile(choice));
    // The reference: the same file loaded in one go, with its order complete from the start.
    ArrangementListing whole;
    LoadArrangementListing(whole);
    // The listing is used for both choices, and End in the first pass leaves it at the bottom,
    // while the first check expects entry 1 at the top.
    listing.selected = 1;
    LoadArrangementListing(listing, true);
    // The order is still pending at this point, yet the count of entries is already final.
    EXPECT_TRUE(listing.ordering != nullptr);
    EXPECT_EQ(listing.shown, 60);
    platform
        .Check([&] {
          for (int i = 0; i < 18; ++i) EXPECT_EQ(Row(5 + i), ArrangementListingRow(whole.Entry(i + 1), choice)) << i;
        })
        .Key(kEnd)
        .Check([&] {
          // With 18 rows to a screen, the last one starts at entry 60 - 18 + 1 = 43.
          for (int i = 0; i < 18; ++i) EXPECT_EQ(Row(5 + i), ArrangementListingRow(whole.Entry(43 + i), choice)) << i;
        })
        .Key(kEsc);
    Locate(4, 22);
    EXPECT_EQ(RunArrangementListing(listing, editor, picker, false, colours), ArrangementOutcome::Leave);
    EXPECT_TRUE(listing.ordering == nullptr);
    // Compares all entries, so ties between the two screens checked above must also fall as in the
    // reference.
    EXPECT_EQ(listing.entries, whole.entries);
  }
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::arrangements
