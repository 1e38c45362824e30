#include "forms/formedit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/dates.h"
#include "forms/formmsg.h"
#include "forms/recordio.h"
#include "scripted_screen.h"
#include "stock/stock_form_def.h"

namespace kalmira::forms {
namespace {

using kalmira::testing::Chars;
namespace st = kalmira::stock;

std::uint32_t BitsAt(const std::string& record, int position) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(record[static_cast<std::size_t>(position - 1 + i)]);
  return bits;
}

float SingleAt(const std::string& record, int position) {
  const std::uint32_t bits = BitsAt(record, position);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

double DoubleAt(const std::string& record, int position) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(record[static_cast<std::size_t>(position - 1 + i)]);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

std::int16_t Int16At(const std::string& record, int position) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(record[static_cast<std::size_t>(position - 1)]) |
                                   static_cast<unsigned char>(record[static_cast<std::size_t>(position)]) << 8);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// Drives one form through the scripted platform, one editor step per scripted event.
class FormFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    ShowFormMessage("");
    ChoiceTable() = TextTable(0, 1);
  }
  void Start(int field = 1) {
    state = FormState{};
    state.CurField = static_cast<std::int16_t>(field);
    action = kFormStart;
    screen.platform.Wait(1);
    FormEdit(texts, fields, state, colours, action);
  }
  void Step() { FormEdit(texts, fields, state, colours, action); }
  // A step without a key: the pointer moving on the spot ends its wait, as any input
  // event does (a step waiting for input waits for as long as it takes).
  void Idle() {
    int col = 0, row = 0, buttons = 0;
    console::MouseCellState(col, row, buttons);
    screen.platform.Move(row > 0 ? row : 1, col > 0 ? col : 1);
    Step();
  }
  void Key(int code) {
    screen.platform.Key(code);
    Step();
  }
  void Type(std::string_view keys) {
    for (char c : keys) Key(static_cast<unsigned char>(c));
  }
  // A click: the step that takes the press, and one more for the release unless the
  // button feedback took it.
  void Click(int row, int col, int button = 1) {
    screen.platform.Click(row, col, button);
    Step();
    if (!screen.platform.Exhausted()) Step();
  }
  std::string& Text(int i) { return texts(i, kTextColumn); }
  const std::string& Record() { return texts(0, kTextColumn); }

  kalmira::testing::ScriptedScreen screen;
  FieldTable fields;
  FormText texts;
  FormState state;
  console::ColourSet colours;
  int action = kFormStart;
};

class StockFormEdit : public FormFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(st::LoadStockForm(fields, texts));
    Text(st::kItmDescr) = "Roses";
    Text(st::kPurcUnit) = "case";
    Text(st::kPackUnit) = "bunch";
    Text(st::kPackCnt) = "1";
    Text(st::kUsedBy) = "stem";
    Text(st::kCntPerPk) = "25";
    Text(st::kYield) = "80";
    Text(st::kPurcCost) = "12.00";
    Text(st::kCostDate) = "12-22-2026";
  }
};

TEST_F(StockFormEdit, StartPadsStoresAndShowsEveryField) {
  Start();
  EXPECT_EQ(action, kFormStep);
  EXPECT_EQ(state.CurField, 1);
  EXPECT_EQ(state.PrevField, 1);
  EXPECT_EQ(state.FormChanged, 0);
  EXPECT_EQ(Record().size(), 257u);
  EXPECT_EQ(Text(st::kItmDescr), "Roses" + std::string(20, ' '));
  EXPECT_EQ(Record().substr(0, 25), Text(st::kItmDescr));
  EXPECT_EQ(Text(st::kPackCnt), "    1.00");
  EXPECT_EQ(Text(st::kYield), " 80.0");
  EXPECT_FLOAT_EQ(SingleAt(Record(), 58), 1.0f);
  EXPECT_DOUBLE_EQ(DoubleAt(Record(), 77), 12.0);
  EXPECT_EQ(Int16At(Record(), 85), console::DateToDay("12-22-2026"));
  EXPECT_EQ(Chars(10, 41, 8), "    1.00");
  EXPECT_EQ(Chars(5, 41, 5), "Roses");
  // The cursor sits at the start of the first field, visible, overtype shape.
  EXPECT_EQ(console::CursorRow(), 5);
  EXPECT_EQ(console::CursorCol(), 41);
  EXPECT_TRUE(console::Video().cursorVisible);
  EXPECT_EQ(console::Video().cursorStart, 6);
  EXPECT_EQ(console::Video().cursorStop, 7);
}

TEST_F(StockFormEdit, FirstKeyReplacesANumberButEditsInPlaceAfterAMove) {
  Start(st::kPackCnt);
  Type("3");
  EXPECT_EQ(Text(st::kPackCnt), "3       ");
  Key(console::kTab);
  EXPECT_EQ(state.PrevField, st::kPackCnt);
  EXPECT_EQ(state.CurField, st::kUsedBy);
  EXPECT_EQ(state.FieldChanged, -1);
  EXPECT_EQ(state.FormChanged, -1);
  EXPECT_EQ(Text(st::kPackCnt), "    3.00");
  EXPECT_EQ(Chars(10, 41, 8), "    3.00");
  EXPECT_FLOAT_EQ(SingleAt(Record(), 58), 3.0f);

  Key(console::kShiftTab);  // back to PACKCNT
  Key(console::kRight);
  Type("7");
  EXPECT_EQ(Text(st::kPackCnt), " 7  3.00");
  Key(console::kTab);
  EXPECT_FLOAT_EQ(SingleAt(Record(), 58), 73.0f);

  Key(console::kShiftTab);
  Key(console::kEnd);  // on the last digit: typing it auto-skips to the next field
  Type("5");
  EXPECT_EQ(state.CurField, st::kUsedBy);
  EXPECT_FLOAT_EQ(SingleAt(Record(), 58), 73.05f);
}

TEST_F(StockFormEdit, AutoSkipAfterTheLastCharacterAndBackspaceToThePreviousField) {
  Start();
  Type("Long stemmed red roses 50");  // 25 characters
  EXPECT_EQ(state.CurField, st::kVendor);
  EXPECT_EQ(Record().substr(0, 25), "Long stemmed red roses 50");
  Key(console::kBackspace);  // at position 1 of VENDOR
  EXPECT_EQ(state.CurField, st::kItmDescr);
  Idle();
  EXPECT_EQ(state.CursorPos, 1);
  EXPECT_EQ(Text(st::kItmDescr), "Long stemmed red roses 50");
}

TEST_F(StockFormEdit, InsertModeShiftsTheTextAndSetsTheCursorShape) {
  Start();
  Key(console::kIns);
  EXPECT_EQ(state.InsertMode, -1);
  EXPECT_EQ(console::Video().cursorStart, 3);
  EXPECT_EQ(console::Video().cursorStop, 7);
  Type("Red ");
  EXPECT_EQ(Text(st::kItmDescr), "Red Roses" + std::string(16, ' '));
  Key(console::kBackspace);  // deletes the blank, the rest moves left
  EXPECT_EQ(Text(st::kItmDescr), "RedRoses" + std::string(17, ' '));
  Key(console::kHome);
  Key(console::kDel);
  EXPECT_EQ(Text(st::kItmDescr), "edRoses" + std::string(18, ' '));
  EXPECT_EQ(Chars(5, 41, 9), "edRoses  ");
  Key(console::kIns);
  Type("Z");  // overtype
  EXPECT_EQ(Text(st::kItmDescr), "ZdRoses" + std::string(18, ' '));
}

TEST_F(StockFormEdit, DateCursorJumpsTheDashesAndDeleteKeepsTheYear) {
  Start(st::kCostDate);
  Key(console::kRight);
  Key(console::kRight);
  EXPECT_EQ(state.CursorPos, 4);
  Key(console::kLeft);
  EXPECT_EQ(state.CursorPos, 2);
  Key(console::kRight);
  Key(console::kDel);  // column 5 moves into column 4, column 5 blank
  EXPECT_EQ(Text(st::kCostDate), "12-2 -2026");
  Key(console::kEnd);
  EXPECT_EQ(state.CursorPos, 10);
  Key(console::kTab);  // normalised to 12-02-2026 and stored
  EXPECT_EQ(Text(st::kCostDate), "12-02-2026");
  EXPECT_EQ(Int16At(Record(), 85), console::DateToDay("12-02-2026"));
}

// A click that puts the cursor on a dash goes on by the distance and direction of the
// jump: from column 1 onto the first dash (two to the right) it lands two further on.
TEST_F(StockFormEdit, ACursorPutOnADashGoesOnByTheDistanceOfTheMove) {
  struct Case {
    int from, clicked;   // positions in the date text
    int field, landed;   // where the cursor ends
  };
  const Case cases[] = {
      {1, 3, st::kCostDate, 5},
      {8, 6, st::kCostDate, 4},
      {4, 3, st::kCostDate, 2},
      {2, 6, st::kCostDate, 10},
      {1, 6, st::kINote1, 1},  // five on from 6 is past the end: the next field
  };
  const int left = fields[st::kCostDate].LeftCol, row = fields[st::kCostDate].Row;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.clicked);
    Start(st::kCostDate);
    if (c.from != 1) Click(row, left + c.from - 1);
    ASSERT_EQ(state.CursorPos, c.from);
    Click(row, left + c.clicked - 1);
    Idle();
    EXPECT_EQ(state.CurField, c.field);
    EXPECT_EQ(state.CursorPos, c.landed);
  }
}

TEST_F(StockFormEdit, TabSkipsProtectedFieldsAndStopsAtTheEnds) {
  Start(st::kINote3);
  Key(console::kTab);
  Idle();
  EXPECT_EQ(state.CurField, st::kSaveButton);
  EXPECT_EQ(console::CursorRow(), 22);
  EXPECT_EQ(console::CursorCol(), 31);  // the middle of the button
  Key(console::kTab);
  Idle();
  EXPECT_EQ(state.CurField, st::kEscButton);
  Key(console::kTab);  // on the last field: it is entered again
  Idle();
  EXPECT_EQ(state.CurField, st::kEscButton);
  Key(console::kCtrlHome);
  Idle();
  EXPECT_EQ(state.CurField, st::kItmDescr);
  Key(console::kShiftTab);
  Idle();
  EXPECT_EQ(state.CurField, st::kItmDescr);
  Key(console::kCtrlEnd);
  Idle();
  EXPECT_EQ(state.CurField, st::kEscButton);
  Key(console::kShiftTab);
  Idle();
  EXPECT_EQ(state.CurField, st::kSaveButton);
  Key(console::kShiftTab);  // back over the protected fields to INOTE3
  Idle();
  EXPECT_EQ(state.CurField, st::kINote3);
}

TEST_F(StockFormEdit, UpAndDownFindTheFieldOnTheNearestRow) {
  Start(st::kPurcCost);
  Key(console::kDown);  // UNITCOST on row 15 is protected: COSTDATE on row 16
  Idle();
  EXPECT_EQ(state.CurField, st::kCostDate);
  Key(console::kDown);
  Idle();
  EXPECT_EQ(state.CurField, st::kINote1);
  Key(console::kUp);
  Idle();
  EXPECT_EQ(state.CurField, st::kCostDate);
  Key(console::kDown);
  Key(console::kDown);
  Key(console::kDown);
  Idle();
  EXPECT_EQ(state.CurField, st::kINote3);
  Key(console::kDown);  // column 14: no button starts left of it, the first one is taken
  Idle();
  EXPECT_EQ(state.CurField, st::kSaveButton);
  Key(console::kUp);
  Idle();
  EXPECT_EQ(state.CurField, st::kINote3);
  Click(20, 60);  // cursor to column 60 of INOTE3
  EXPECT_EQ(state.CursorPos, 47);
  Key(console::kDown);
  Idle();
  EXPECT_EQ(state.CurField, st::kEscButton);
  Key(console::kDown);  // Down on the last field is PgDn: no next page, it stays
  Idle();
  EXPECT_EQ(state.CurField, st::kEscButton);
  Key(console::kCtrlHome);
  Key(console::kUp);  // Up on the first field: no previous page
  Idle();
  EXPECT_EQ(state.CurField, st::kItmDescr);
}

TEST_F(StockFormEdit, ChangedPurchaseCostRecalculatesUnitCost) {
  Start(st::kPurcCost);
  Type("36");
  Key(console::kTab);
  // 36 / 1 / 25 / 0.8
  EXPECT_NEAR(DoubleAt(Record(), 250), 1.8, 1e-9);
  EXPECT_NE(Text(st::kUnitCost).find("1.8000"), std::string::npos) << Text(st::kUnitCost);
  EXPECT_EQ(Chars(15, 41, 9), Text(st::kUnitCost));
  // Yield 0: the division fails and UNITCOST becomes 0.
  Key(console::kShiftTab);
  Key(console::kShiftTab);
  Idle();
  ASSERT_EQ(state.CurField, st::kYield);
  Type("0");
  Key(console::kTab);
  EXPECT_EQ(DoubleAt(Record(), 250), 0.0);
}

TEST_F(StockFormEdit, ChangedUsedByRewritesTheLabels) {
  Start(st::kUsedBy);
  Type("each");
  Key(console::kTab);
  EXPECT_EQ(Trimmed(Text(st::kString2)), "each(S) PER bunch");
  EXPECT_EQ(Trimmed(Text(st::kString4)), "each");
  EXPECT_EQ(Chars(12, 16, 17), "each(S) PER bunch");
}

TEST_F(StockFormEdit, OutOfRangeValueIsRefusedWithTheRangeMessage) {
  Start(st::kYield);
  Type("101");
  Key(console::kTab);
  EXPECT_EQ(state.CurField, st::kYield);
  EXPECT_EQ(state.KeyCode, 0);
  EXPECT_EQ(state.CursorPos, 1);
  EXPECT_EQ(Text(st::kYield), " 80.0");
  EXPECT_EQ(state.FieldChanged, 0);  // its previous text is back: no longer changed
  EXPECT_EQ(Chars(13, 41, 5), " 80.0");
  EXPECT_FLOAT_EQ(SingleAt(Record(), 73), 80.0f);
  EXPECT_EQ(screen.platform.Bells(), 1);
  ASSERT_TRUE(FormMessageShown());
  const std::string first = std::string("Value out of range!  \xC4\xC4\xC4") + '\x10' + "(101  )";
  const int left = 40 - (static_cast<int>(first.size()) + 2) / 2;
  EXPECT_EQ(Chars(15, left + 1, static_cast<int>(first.size())), first);  // below the field's row
  EXPECT_EQ(Chars(16, left + 1, 10), " 0 ..  100");

  // F6 while the message is shown only removes it.
  Key(console::kF6);
  EXPECT_EQ(state.KeyCode, 0);
  EXPECT_FALSE(FormMessageShown());
  Key(console::kF6);
  EXPECT_EQ(state.KeyCode, console::kF6);

  // A second refusal brings back the valid value, not the first rejected text.
  Type("200");
  Key(console::kTab);
  Type("300");
  Key(console::kTab);
  EXPECT_EQ(Text(st::kYield), " 80.0");
}

TEST_F(StockFormEdit, YieldTakesOneDecimalUpTo100) {
  Start(st::kYield);
  Type("100");
  Key(console::kTab);
  EXPECT_FLOAT_EQ(SingleAt(Record(), 73), 100.0f);
  Key(console::kShiftTab);
  Type("100.1");  // the fifth character leaves the field: refused
  EXPECT_EQ(state.CurField, st::kYield);
  EXPECT_TRUE(FormMessageShown());
  EXPECT_EQ(Text(st::kYield), "100.0");
  EXPECT_FLOAT_EQ(SingleAt(Record(), 73), 100.0f);
}

TEST_F(StockFormEdit, InvalidDateMessage) {
  Start(st::kCostDate);
  Type("02301995");  // the last digit leaves the field: refused, back in it
  EXPECT_EQ(state.CurField, st::kCostDate);
  EXPECT_EQ(state.PrevField, st::kCostDate);
  EXPECT_EQ(Text(st::kCostDate), "12-22-2026");
  ASSERT_TRUE(FormMessageShown());
  const std::string message = std::string("Invalid Date!  \xC4\xC4\xC4") + '\x10' + "(02-30-1995)";
  EXPECT_NE(Chars(18, 1, 80).find(message), std::string::npos) << Chars(18, 1, 80);
}

TEST_F(StockFormEdit, BlankedNumberIsStoredAsTheBlankValue) {
  Start(st::kPackCnt);
  Key(' ');
  Key(console::kTab);
  EXPECT_EQ(BitsAt(Record(), 58), kBlankSingleBits);
  EXPECT_EQ(Text(st::kPackCnt), std::string(8, ' '));
}

TEST_F(StockFormEdit, RejectedCharactersAreIgnoredSilently) {
  Start(st::kPackCnt);
  Type("x$");
  EXPECT_EQ(Text(st::kPackCnt), "    1.00");
  EXPECT_EQ(state.FieldChanged, 0);
  Type("2");  // the replace-on-first-key flag survived the rejected keys
  EXPECT_EQ(Text(st::kPackCnt), "2       ");
  EXPECT_EQ(screen.platform.Bells(), 0);
}

TEST_F(StockFormEdit, ButtonsReturnTheirKeysAfterTheFieldIsStored) {
  Start(st::kPurcCost);
  Type("15");
  Click(22, 30);  // the F6 button
  EXPECT_EQ(state.KeyCode, console::kF6);
  EXPECT_EQ(state.PrevField, st::kPurcCost);
  EXPECT_EQ(state.CurField, st::kSaveButton);
  EXPECT_DOUBLE_EQ(DoubleAt(Record(), 77), 15.0);
  EXPECT_NEAR(DoubleAt(Record(), 250), 0.75, 1e-9);

  Key(console::kEnter);  // Enter on the F6 button
  EXPECT_EQ(state.KeyCode, console::kF6);
  Click(22, 50);  // the Esc button
  EXPECT_EQ(state.KeyCode, 27);
}

TEST_F(StockFormEdit, RefusedFieldKeepsTheButtonFromActing) {
  Start(st::kYield);
  Type("500");
  Click(22, 30);
  EXPECT_EQ(state.KeyCode, 0);
  EXPECT_EQ(state.CurField, st::kYield);
  EXPECT_TRUE(FormMessageShown());
}

TEST_F(StockFormEdit, KeysForTheCallerComeBackAfterTheFieldIsCompleted) {
  Start(st::kVendor);
  Type("Dutch");
  Key(console::kF6);
  EXPECT_EQ(state.KeyCode, console::kF6);
  EXPECT_EQ(state.CurField, st::kVendor);
  EXPECT_EQ(Record().substr(25, 10), "Dutch     ");
  EXPECT_EQ(state.FormChanged, -1);
  Type("X");  // the field was entered again: cursor back at its start
  EXPECT_EQ(Text(st::kVendor), "Xutch     ");
  Key(console::kF10);
  EXPECT_EQ(state.KeyCode, console::kF10);
}

TEST_F(StockFormEdit, ClickOnAProtectedFieldOrOutsideGoesToTheCaller) {
  Start();
  Type("Tulip");
  Click(15, 45);  // UNITCOST, protected
  EXPECT_EQ(state.MouseClicks, 0);  // the release step reports no new press
  EXPECT_EQ(state.CurField, st::kItmDescr);
  EXPECT_EQ(Record().substr(0, 5), "Tulip");
  screen.platform.Click(2, 2);
  Step();
  EXPECT_EQ(state.MouseClicks, 1);
  EXPECT_EQ(state.MouseRow, 2);
  EXPECT_EQ(state.MouseCol, 2);
  EXPECT_EQ(state.KeyCode, 0);
  Step();  // the release
  Click(9, 43);  // PACKUNIT: becomes the current field, cursor at its start
  Idle();
  EXPECT_EQ(state.CurField, st::kPackUnit);
  EXPECT_EQ(state.CursorPos, 1);
  Click(9, 44);  // inside the current field: the cursor goes there
  EXPECT_EQ(state.CursorPos, 4);
  Type("x");
  EXPECT_EQ(Text(st::kPackUnit), "bunxh  ");
}

TEST_F(StockFormEdit, HelpAndTheRightButton) {
  Start(st::kPackUnit);
  Key(console::kF1);
  ASSERT_TRUE(FormMessageShown());
  std::string shown;
  for (int r = 10; r <= 13; ++r) shown += Chars(r, 1, 80);
  EXPECT_NE(shown.find("\"case\""), std::string::npos);
  Key(console::kF1);  // nothing while a message is shown
  EXPECT_TRUE(FormMessageShown());
  Click(1, 1, 2);  // right click: only removes the message
  EXPECT_FALSE(FormMessageShown());
  EXPECT_EQ(state.KeyCode, 0);
  Click(1, 1, 2);  // otherwise it is Esc
  EXPECT_EQ(state.KeyCode, 27);
}

TEST_F(StockFormEdit, MessageStaysWhileWorkingInTheFieldAndGoesWhenLeaving) {
  Start(st::kVendor);
  Key(console::kF1);
  Type("ab");
  EXPECT_TRUE(FormMessageShown());
  Key(console::kTab);
  EXPECT_FALSE(FormMessageShown());
  EXPECT_EQ(state.CurField, st::kDept);
}

TEST_F(StockFormEdit, ContinueEntersTheFieldAgainWithoutRedrawing) {
  Start(0);  // at or below the page start: the first field
  EXPECT_EQ(state.CurField, st::kItmDescr);
  Key(console::kRight);
  Key(console::kRight);
  EXPECT_EQ(state.CursorPos, 3);
  Text(st::kVendor) = "Changed   ";
  action = kFormContinue;
  Idle();
  EXPECT_EQ(action, kFormStep);
  EXPECT_EQ(state.CurField, st::kItmDescr);
  EXPECT_EQ(state.CursorPos, 1);
  EXPECT_EQ(Chars(6, 41, 7), "       ");  // nothing was redrawn
  action = kFormStart;
  Idle();
  EXPECT_EQ(Chars(6, 41, 7), "Changed");
}

TEST_F(StockFormEdit, IdleStepsWaitForInputNotTheClock) {
  // Without input a step returns at the next clock tick once; the step after it waits
  // for the next key however long: 36 ticks of waiting take two steps, not 36.
  Start();
  screen.platform.Wait(36).Key('x');
  int steps = 0;
  while (!screen.platform.Exhausted() && steps < 1000) {
    Step();
    ++steps;
  }
  EXPECT_LE(steps, 3);
  EXPECT_EQ(Chars(5, 41, 1), "x");
}

// ---- Small forms built in code ----------------------------------------------------

FieldDef Header(int count, int recordLength) { return MakePageHeader(count, recordLength); }

FieldDef Field(int position, int row, int left, int right, int storeLen, int type, const char* name) {
  return MakeField(position, row, left, right, storeLen, type, name);
}

class CodeFormEdit : public FormFixture {
 protected:
  void Build(FieldTable table, int columns = 3) {
    fields = std::move(table);
    texts = FormText(static_cast<int>(fields.size()) - 1, columns);
  }
};

TEST_F(CodeFormEdit, PagesChangeForwardAndBackward) {
  Build({Header(2, 40), Field(1, 5, 10, 19, 10, kText, "A"), Field(11, 6, 10, 19, 10, kText, "B"),
         Header(2, 40), Field(21, 5, 10, 19, 10, kText, "C"), Field(31, 6, 10, 19, 10, kText, "D")});
  Text(1) = "alpha";
  Text(4) = "gamma";
  Start();
  EXPECT_EQ(Chars(5, 10, 5), "alpha");
  Type("x");
  Key(console::kTab);
  EXPECT_EQ(state.FormChanged, -1);
  Key(console::kTab);  // past the last field of page 1
  EXPECT_EQ(state.PageStart, 3);
  EXPECT_EQ(state.CurField, 4);
  EXPECT_EQ(action, kFormStart);
  Idle();  // the next call draws the new page
  EXPECT_EQ(action, kFormStep);
  EXPECT_EQ(state.FormChanged, 0);
  EXPECT_EQ(Chars(5, 10, 5), "gamma");
  EXPECT_EQ(Record().substr(0, 5), "xlpha");
  Key(console::kTab);
  Key(console::kTab);  // the last field of the last page: no wrap-around
  Idle();
  EXPECT_EQ(state.PageStart, 3);
  EXPECT_EQ(state.CurField, 5);
  Key(console::kPgUp);  // to the previous page, on its last field
  EXPECT_EQ(state.PageStart, 0);
  EXPECT_EQ(state.CurField, 2);
  Idle();
  EXPECT_EQ(Chars(5, 10, 5), "xlpha");
  Key(console::kPgDn);
  Idle();
  EXPECT_EQ(state.PageStart, 3);
  EXPECT_EQ(state.CurField, 4);
  Key(console::kShiftTab);  // before the first field of page 2
  Idle();
  EXPECT_EQ(state.PageStart, 0);
  EXPECT_EQ(state.CurField, 2);
}

TEST_F(CodeFormEdit, BackToAPreviousPageSkipsItsProtectedLastFieldBackward) {
  Build({Header(2, 40), Field(1, 5, 10, 19, 10, kText, "A"), Field(11, 6, 10, 19, 10, kText, "TOTAL"),
         Header(2, 40), Field(21, 5, 10, 19, 10, kText, "C"), Field(31, 6, 10, 19, 10, kText, "D")});
  fields[2].Protected = -1;
  Start();
  Key(console::kTab);  // onto the protected TOTAL: skipped onto the next page
  Step();
  ASSERT_EQ(state.PageStart, 3);
  ASSERT_EQ(state.CurField, 4);
  Idle();
  Key(console::kShiftTab);  // back: the last field of page 1 is protected, so A
  EXPECT_EQ(state.PageStart, 0);
  EXPECT_EQ(state.CurField, 1);
  EXPECT_EQ(action, kFormStart);
  Idle();
  Idle();
  EXPECT_EQ(state.PageStart, 0);
  EXPECT_EQ(state.CurField, 1);
  EXPECT_EQ(state.PrevField, 1);
  EXPECT_EQ(action, kFormStep);
  Key(console::kPgDn);
  Idle();
  ASSERT_EQ(state.PageStart, 3);
  Key(console::kPgUp);  // the same through PgUp
  Idle();
  EXPECT_EQ(state.PageStart, 0);
  EXPECT_EQ(state.CurField, 1);
}

TEST_F(CodeFormEdit, ListChoiceFieldOpensThePickList) {
  Build({Header(2, 20), Field(1, 5, 20, 29, 10, kListChoice, "MREPT"), Field(11, 6, 20, 29, 10, kText, "X")});
  TextTable& choices = ChoiceTable();
  choices = TextTable(3, 1);
  choices(0, 0) = "1";
  choices(1, 0) = "Summary";
  choices(2, 0) = "Detail";
  Text(1) = "Summary";
  Start();
  Key(console::kEnter);
  EXPECT_EQ(state.ListOpen, -1);
  EXPECT_EQ(state.KeyCode, 0);
  // The list at column RightCol + 1 on the field's row.
  EXPECT_EQ(Chars(5, 30, 1), "\xC9");
  EXPECT_EQ(Chars(6, 32, 7), "Summary");
  Key(console::kDown);
  Key(console::kEnter);
  EXPECT_EQ(state.ListOpen, 0);
  EXPECT_EQ(state.FieldChanged, -1);
  EXPECT_EQ(Text(1), "Detail    ");
  EXPECT_EQ(Chars(5, 20, 10), "Detail    ");
  EXPECT_NE(Chars(5, 30, 1), "\xC9");  // the box is gone

  // A typed letter opens the list and is searched for there.
  Type("s");
  EXPECT_EQ(state.ListOpen, -1);
  Step();
  Key(console::kEnter);
  EXPECT_EQ(Text(1), "Summary   ");
  Key(console::kTab);
  EXPECT_EQ(Record().substr(0, 10), "Summary   ");

  // Esc closes the list without a change and is not handed back.
  Key(console::kShiftTab);
  Key(console::kEnter);
  Key(console::kDown);
  Key(console::kEsc);
  EXPECT_EQ(state.ListOpen, 0);
  EXPECT_EQ(state.KeyCode, 0);
  EXPECT_EQ(Text(1), "Summary   ");
  Idle();
  EXPECT_EQ(state.KeyCode, 0);

  // A right click closes it too, and is not Esc for the form.
  Key(console::kEnter);
  Click(1, 1, 2);
  EXPECT_EQ(state.ListOpen, 0);
  Idle();
  EXPECT_EQ(state.KeyCode, 0);

  // A click on the other field closes the list and moves there.
  Key(console::kEnter);
  Click(6, 22);
  Idle();
  EXPECT_EQ(state.ListOpen, 0);
  EXPECT_EQ(state.CurField, 2);
}

TEST_F(CodeFormEdit, RightClickWithAMessageShownOnlyRemovesItAndKeepsTheListOpen) {
  Build({Header(2, 20), Field(1, 5, 20, 29, 10, kListChoice, "MREPT"), Field(11, 6, 20, 29, 10, kText, "X")});
  TextTable& choices = ChoiceTable();
  choices = TextTable(2, 1);
  choices(0, 0) = "1";
  choices(1, 0) = "Summary";
  choices(2, 0) = "Detail";
  Start();
  Key(console::kF1);
  ASSERT_TRUE(FormMessageShown());
  Key(console::kEnter);
  ASSERT_EQ(state.ListOpen, -1);
  Key(console::kDown);
  Click(1, 1, 2);
  EXPECT_FALSE(FormMessageShown());
  EXPECT_EQ(state.ListOpen, -1);
  EXPECT_EQ(Chars(5, 30, 1), "\xC9");
  EXPECT_EQ(Chars(7, 45, 8), std::string(8, ' '));  // the window's cells beside the list are back
  Key(console::kEnter);  // the highlight stayed on the second entry
  EXPECT_EQ(Text(1), "Detail    ");
  Key(console::kEnter);
  Click(1, 1, 2);  // without a message it is Esc: the list closes, nothing for the caller
  EXPECT_EQ(state.ListOpen, 0);
  EXPECT_EQ(state.KeyCode, 0);
  EXPECT_EQ(Chars(5, 30, 1), " ");
}

TEST_F(CodeFormEdit, ListChoiceWithoutAListMovesOnAndWideListsGoBelow) {
  Build({Header(2, 20), Field(1, 5, 60, 69, 10, kListChoice, "MREPT"), Field(11, 6, 20, 29, 10, kText, "X")});
  Start();
  Key(console::kEnter);  // the choice table holds its single empty cell
  EXPECT_EQ(state.ListOpen, 0);
  EXPECT_EQ(state.CurField, 2);

  TextTable& choices = ChoiceTable();
  choices = TextTable(2, 2);
  choices(0, 0) = "7";
  choices(1, 0) = "Other";
  choices(0, 1) = "3,1";
  choices(1, 1) = "Summary";
  Key(console::kShiftTab);
  Key(console::kEnter);
  ASSERT_EQ(state.ListOpen, -1);
  // 75 - 7 < 70: column 68 on the row below.
  EXPECT_EQ(Chars(6, 68, 1), "\xC9");
  EXPECT_EQ(Chars(7, 70, 7), "Summary");
}

TEST_F(CodeFormEdit, TwoLetterChoiceTogglesAndRecalculatesAtOnce) {
  FieldTable table{Header(3, 10), Field(1, 5, 20, 20, 1, kChoice, "PNOTES"), Field(2, 6, 20, 29, 5, kText, "X"),
                   Field(9, 7, 20, 20, 0, kText, "LABEL")};
  table[1].Choices = "Y N";
  table[3].Protected = -1;
  Build(table);
  texts(3, kFormulaColumn) = "PNOTES";
  PrepareFormulas(fields, texts);
  Text(1) = "Y";
  Start();
  Key(' ');
  EXPECT_EQ(Text(1), "N");
  EXPECT_EQ(state.CurField, 1);  // the toggle leaves the cursor where it is
  EXPECT_EQ(Chars(7, 20, 1), "N");  // the label followed at once
  Key(' ');
  EXPECT_EQ(Text(1), "Y");
  Type("x");  // not one of the letters
  EXPECT_EQ(Text(1), "Y");
  Type("n");
  EXPECT_EQ(Text(1), "N");
  EXPECT_EQ(state.CurField, 2);  // auto-skip
  EXPECT_EQ(Record().substr(0, 1), "N");
  Click(5, 20);  // a click on the current choice field toggles
  Idle();
  Click(5, 20);
  EXPECT_EQ(Text(1), "Y");
}

TEST_F(CodeFormEdit, MaskedFieldsSkipTheirSeparatorsAndStoreTheDigits) {
  Build({Header(4, 40), Field(1, 5, 20, 33, 10, kTelephone, "PHONE"), Field(11, 6, 20, 30, 9, kNineDigit, "SSN"),
         Field(20, 7, 20, 29, 9, kPostalCode, "ZIP"), Field(29, 8, 20, 29, 2, kDateDmy, "DAY")});
  fields[4].MinValue = 2923;
  fields[4].MaxValue = 31368;
  Start();
  EXPECT_EQ(Text(1), "(   )    -    ");
  EXPECT_EQ(state.CursorPos, 2);  // after the "("
  Type("5551234567");
  EXPECT_EQ(state.CurField, 2);
  EXPECT_EQ(Text(1), "(555) 123-4567");
  EXPECT_EQ(Record().substr(0, 10), "5551234567");
  Type("123456789");
  EXPECT_EQ(Text(2), "123-45-6789");
  EXPECT_EQ(Record().substr(10, 9), "123456789");
  Type("123456789");
  EXPECT_EQ(Text(3), "12345-6789");
  EXPECT_EQ(Record().substr(19, 9), "123456789");
  Type("31121999");
  EXPECT_EQ(Int16At(Record(), 29), console::DmyToDay("31-12-1999"));
  Idle();
  Type("30021999");  // 30 February: refused
  Idle();
  EXPECT_EQ(state.CurField, 4);
  EXPECT_EQ(Text(4), "31-12-1999");
  EXPECT_TRUE(FormMessageShown());
  Key(console::kCtrlHome);
  Idle();
  EXPECT_EQ(state.CursorPos, 2);
  Key(console::kRight);
  Key(console::kRight);
  Key(console::kRight);  // from 4 over ") " one key at a time: the fourth digit
  EXPECT_EQ(state.CursorPos, 7);
  Key(console::kLeft);
  EXPECT_EQ(state.CursorPos, 4);
  Click(5, 24);  // on the ")", one column on from 4: on by one more
  EXPECT_EQ(state.CursorPos, 7);
  Key(console::kHome);  // onto the "(", 6 to the left: on past the start, the previous
  Idle();               // field, which on the first field of the page is that field
  EXPECT_EQ(state.CurField, 1);
}

TEST_F(CodeFormEdit, DayFirstDateRangeIsShownDayFirst) {
  Build({Header(1, 4), Field(1, 8, 20, 29, 2, kDateDmy, "DAY")});
  fields[1].MinValue = 2923;
  fields[1].MaxValue = 31368;
  Start();
  Type("01011950");
  ASSERT_TRUE(FormMessageShown());
  EXPECT_NE(Chars(11, 1, 80).find("01-01-1988 .. 17-11-2065"), std::string::npos) << Chars(10, 1, 80);
}

TEST_F(CodeFormEdit, EntryRulesByType) {
  Build({Header(5, 40), Field(1, 5, 20, 29, 10, kProperText, "NAME"), Field(11, 6, 20, 25, 0, kInteger, "QTY"),
         Field(13, 7, 20, 29, 10, kUpperText, "CODE"), Field(23, 8, 20, 29, 10, kMoney, "PRICE"),
         Field(31, 9, 20, 27, 4, kAlias, "RATE")});
  fields[2].MaxValue = 1000;
  fields[4].MaxValue = 1000;
  fields[4].Decimals = 2;
  fields[4].Currency = "$";
  fields[5].Aux = kSingle;  // typed and stored as a single
  fields[5].MaxValue = 10;
  fields[5].Decimals = 1;
  Start();
  Type("red roses");
  EXPECT_EQ(Text(1), "Red Roses ");
  Key(console::kTab);
  Type("1.5");  // the point is not accepted in an integer field
  EXPECT_EQ(Text(2), "15    ");
  Key(console::kTab);
  EXPECT_EQ(Int16At(Record(), 11), 15);  // stored although StoreLen is 0
  Type("ab-1");
  EXPECT_EQ(Text(3), "AB-1      ");
  Key(console::kTab);
  Type("$1,2x5.5");
  Key(console::kTab);
  EXPECT_DOUBLE_EQ(DoubleAt(Record(), 23), 125.5);
  Type("2.5$");
  EXPECT_EQ(Text(5), "2.5     ");
  Key(console::kTab);
  EXPECT_FLOAT_EQ(SingleAt(Record(), 31), 2.5f);
}

TEST_F(CodeFormEdit, NotesFieldHasALineEditorInsideItsBox) {
  FieldTable table{Header(2, 10), Field(1, 5, 10, 29, 4, kNotes, "NOTE"), Field(5, 9, 10, 19, 5, kText, "X")};
  table[1].Aux = 7;  // rows 5 to 7
  Build(table, 2);
  texts(1, kHelpColumn) = "Notes help";
  Start();
  EXPECT_EQ(console::CursorRow(), 5);
  EXPECT_EQ(console::CursorCol(), 10);
  Type("Hello");
  Key(console::kEnter);
  Type("World");
  EXPECT_EQ(Text(1), "Hello\r\nWorld");
  EXPECT_EQ(state.FieldChanged, -1);
  EXPECT_EQ(Chars(5, 10, 20), "Hello" + std::string(15, ' '));
  EXPECT_EQ(Chars(6, 10, 20), "World" + std::string(15, ' '));
  EXPECT_EQ(console::CursorRow(), 6);
  Key(console::kHome);
  Key(console::kBackspace);  // joins the line with the one above
  EXPECT_EQ(Text(1), "HelloWorld");
  Key(console::kF1);
  EXPECT_TRUE(FormMessageShown());
  Key(console::kDown);
  Key(console::kDown);
  EXPECT_EQ(state.CurField, 1);
  Key(console::kDown);  // Down on the last line leaves the box
  EXPECT_EQ(state.CurField, 2);
  EXPECT_FALSE(FormMessageShown());
  Key(console::kUp);
  Idle();
  EXPECT_EQ(state.CurField, 1);
  Key(console::kTab);
  EXPECT_EQ(state.CurField, 2);
  EXPECT_EQ(Text(1), "HelloWorld");
}

TEST_F(CodeFormEdit, TablesWithoutAFormulaColumnAreNotRecalculated) {
  Build({Header(2, 20), Field(1, 5, 20, 29, 10, kText, "A"), Field(11, 6, 20, 29, 10, kText, "B")}, 1);
  Start();
  Type("abc");
  Key(console::kTab);
  EXPECT_EQ(Record().substr(0, 3), "abc");
  Key(console::kF1);  // no help column: the general text
  EXPECT_TRUE(FormMessageShown());
  EXPECT_NE(Chars(8, 1, 80).find("No help for this field."), std::string::npos);
}

TEST_F(CodeFormEdit, DamagedTablesDoNotCrash) {
  fields = {Header(5, 10), Field(1, 5, 20, 29, 10, kText, "A")};  // header claims 5 fields
  texts = FormText(0, 3);  // too few rows for the table
  screen.platform.Key(console::kEsc);
  FormEdit(texts, fields, state, colours, action);
  EXPECT_EQ(state.KeyCode, 27);

  texts = FormText(1, 3);
  Start();
  Type("x");
  Key(console::kTab);
  Idle();
  EXPECT_EQ(state.CurField, 1);
}

}  // namespace
}  // namespace kalmira::forms
