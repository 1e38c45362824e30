// The stock listing driven by the mouse through a real terminal: dragging the scroll
// bar's thumb, clicking its arrows, and a double click that opens the item.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

void Put(std::string& rec, std::size_t off, const void* value, std::size_t size) {
  std::memcpy(rec.data() + off, value, size);  // the test machine is little-endian
}

// Forty live stock items "ITEM 01" .. "ITEM 40", all of one department.
void WriteStock(const std::string& dir) {
  std::string file;
  for (std::int32_t i = 1; i <= 40; ++i) {
    std::string rec(257, ' ');
    const std::string descr = "ITEM " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    rec.replace(0, descr.size(), descr);
    rec.replace(25, 4, "VEND");
    rec.replace(35, 7, "FLOWERS");
    rec.replace(43, 3, "box");
    rec.replace(50, 5, "bunch");
    rec.replace(61, 4, "stem");
    const float packs = 1, perPack = 10, yield = 100;
    const double cost = 5.0, unit = 0.5;
    const std::int16_t date = 17000;
    Put(rec, 57, &packs, 4);
    Put(rec, 68, &perPack, 4);
    Put(rec, 72, &yield, 4);
    Put(rec, 76, &cost, 8);
    Put(rec, 84, &date, 2);
    Put(rec, 245, &i, 4);
    Put(rec, 249, &unit, 8);
    file += rec;
  }
  std::ofstream(dir + "/STOCK.DAT", std::ios::binary) << file;
}

TEST(ListingMouseE2E, ThumbDragArrowsAndDoubleClickOpenTheItem) {
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  WriteStock(dir);
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("1");
  ASSERT_TRUE(term.WaitForText("Stock Item Listing")) << term.Screen();
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(6, 79, 1) == "♦"; })) << term.Screen();
  const std::string firstRow = term.Text(5, 14, 7);

  // Drag the thumb to the bottom of the track: the list shows its last page.
  term.Send(MousePress(6, 79));
  term.Pump(50);
  term.Send(MouseDrag(12, 79));
  term.Pump(50);
  term.Send(MouseDrag(21, 79));
  term.Pump(50);
  term.Send(MouseRelease(21, 79));
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(21, 79, 1) == "♦"; })) << term.Screen();
  EXPECT_NE(term.Text(5, 14, 7), firstRow) << term.Screen();

  // The up arrow at the top of the bar scrolls back one line at a time.
  const std::string topAfterDrag = term.Text(5, 14, 7);
  term.Send(MouseClick(5, 79));
  term.Pump(100);
  term.Send(MouseClick(5, 79));
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(5, 14, 7) != topAfterDrag; })) << term.Screen();

  // A double click on a row opens the stock item form on that item.
  const std::string picked = term.Text(10, 14, 7);
  ASSERT_EQ(picked.substr(0, 5), "ITEM ") << term.Screen();
  term.Send(MouseClick(10, 20));
  term.Send(MouseClick(10, 20));
  ASSERT_TRUE(term.WaitForText("Define/Edit Stock Item")) << term.Screen();
  EXPECT_EQ(term.Text(5, 41, 7), picked) << term.Screen();

  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Stock Item Listing")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
  RemoveTree(dir);
}

}  // namespace
}  // namespace kalmira::e2e
