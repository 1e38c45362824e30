// The arrangement catalogue in the built program: from two stock items written as
// STOCK.DAT, define an arrangement of both, check its costs on the screen, quit, and
// read ARRNG.DAT field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up in the
// caller's size check.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::int32_t Int32At(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  // Works from the highest byte down, so 04 03 02 01 becomes 0x01020304 on any host. The cast to
  // unsigned char matters: a byte such as 0xfe held in a signed char would otherwise set all the
  // higher bits.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[off + i]);
  return static_cast<std::int32_t>(v);
}
float SingleAt(const std::string& b, std::size_t off) {
  const std::uint32_t v = static_cast<std::uint32_t>(Int32At(b, off));
  float f;
  // Copies the bit pattern; a cast would convert the integer's value instead.
  std::memcpy(&f, &v, 4);
  return f;
}
void PutLittleEndian(std::string& b, std::size_t off, std::uint64_t v, int bytes) {
  // Overwrites bytes in place, so the string must already reach off + bytes.
  for (int i = 0; i < bytes; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string Padded(std::string s, std::size_t width) {
  // Cuts as well as pads: a text longer than the width loses its end.
  s.resize(width, ' ');
  return s;
}

// A live 257-byte stock record with the fields the arrangement screen shows.
std::string StockRecord(std::int32_t number, const std::string& descr, const std::string& dept,
                        const std::string& usedBy, double unitCost) {
  // Starting from blanks leaves the unset texts empty, but the number fields must then be zeroed:
  // two blanks in the date would read as 0x2020 = 8224.
  std::string r(257, ' ');
  r.replace(0, 25, Padded(descr, 25));
  r.replace(35, 8, Padded(dept, 8));
  r.replace(61, 7, Padded(usedBy, 7));
  for (std::size_t off : {57u, 68u, 72u}) PutLittleEndian(r, off, 0, 4);
  PutLittleEndian(r, 76, 0, 8);
  PutLittleEndian(r, 84, 0, 2);
  PutLittleEndian(r, 245, static_cast<std::uint32_t>(number), 4);
  std::uint64_t bits;
  std::memcpy(&bits, &unitCost, 8);
  PutLittleEndian(r, 249, bits, 8);
  return r;
}

class ArrangementE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    // A fatal failure here skips the test body, so the program is not started without a folder.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { RemoveTree(dir); }
  std::string dir;
};

TEST_F(ArrangementE2E, DefineAnArrangementOfTwoStockItems) {
  WriteFile(dir + "/STOCK.DAT", StockRecord(1, "Red roses", "FLOWERS", "stem", 1.1111) +
                                    StockRecord(2, "Glass vase", "GLASS", "each", 2.5));
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("2");
  ASSERT_TRUE(term.WaitForText("There are no arrangements in the")) << term.Screen();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Define/Edit Arrangement")) << term.Screen();
  // One value per form field, in the order in which the record stores them at 0, 25, 33, 40 and
  // 44; Tab moves on after each.
  for (const char* v : {"Bridal bouquet", "WEDDING", "each", "1", "100"}) {
    term.Send(v);
    term.Send(keys::kTab);
    term.Pump(30);
  }
  term.Send(keys::kF6);
  ASSERT_TRUE(term.WaitForText("F7 to Edit")) << term.Screen();
  // Waits instead of checking once, because the heading can arrive before the rest of the screen
  // is drawn.
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(14, 17, 14) == "Bridal bouquet"; })) << term.Screen();

  // The vase first, then the roses inserted above it.
  struct Pick {
    std::string_view key;
    const char* name;
    const char* qty;
  };
  for (const Pick& p : {Pick{keys::kDown, "Glass vase", "1"}, Pick{keys::kUp, "Red roses", "12"}}) {
    term.Send(keys::kF3);
    ASSERT_TRUE(term.WaitForText("Select Stock Item to Insert")) << term.Screen();
    term.Send(p.key);
    term.Pump(50);
    term.Send(keys::kEnter);
    ASSERT_TRUE(term.WaitForText("Edit Stock Item Quantity")) << term.Screen();
    // Confirms which item was picked before a quantity is typed, so a key that lands on the wrong
    // row fails here and not later in the costs.
    ASSERT_TRUE(term.WaitUntil([&] { return term.Text(18, 28, 10) == Padded(p.name, 10); })) << term.Screen();
    term.Send(p.qty);
    term.Pump(30);
    term.Send(keys::kF6);
    // The next F3 must not be sent while this form is still up.
    ASSERT_TRUE(term.WaitForGone("Edit Stock Item Quantity")) << term.Screen();
  }
  ASSERT_TRUE(term.WaitUntil([&] {
    return term.Text(4, 4, 9) == "Red roses" && term.Text(5, 4, 10) == "Glass vase";
  })) << term.Screen();
  // Quantity times unit cost: 12 * 1.1111 = 13.3332 and 1 * 2.5 = 2.5, which add up to the 15.8332
  // below.
  EXPECT_EQ(term.Text(4, 55, 23), "   $1.1111     $13.3332");
  EXPECT_EQ(term.Text(5, 55, 23), "   $2.5000      $2.5000");
  EXPECT_EQ(term.Text(14, 66, 12), "    $15.8332");  // defined cost
  // The same as the defined cost, since the arrangement was entered as 1 each at 100 %.
  EXPECT_EQ(term.Text(18, 66, 12), "    $15.8332");  // cost per net usable each

  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Arrangement Listing")) << term.Screen();
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(5, 24, 25) == "WEDDING   Bridal bouquet "; })) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  // ARRNG.DAT is read only after the program has ended, so that all its writes are done.
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);

  const std::string r = ReadFile(dir + "/ARRNG.DAT");
  // One record with room for 30 lines: item numbers from 274 and quantities from 394, 4 bytes
  // each, so 394 + 30 * 4 = 514.
  ASSERT_EQ(r.size(), 514u);
  EXPECT_EQ(r.substr(0, 25), Padded("Bridal bouquet", 25));
  EXPECT_EQ(r.substr(25, 8), Padded("WEDDING", 8));
  EXPECT_EQ(r.substr(33, 7), Padded("each", 7));
  EXPECT_EQ(SingleAt(r, 40), 1.0f);
  EXPECT_EQ(SingleAt(r, 44), 100.0f);
  EXPECT_EQ(r.substr(48, 222), std::string(222, ' '));
  EXPECT_EQ(Int32At(r, 270), 1);
  EXPECT_EQ(Int32At(r, 274), 1);
  // The roses come first although they were added last: the file keeps the order on the screen,
  // not the order of entry.
  EXPECT_EQ(Int32At(r, 278), 2);
  EXPECT_EQ(SingleAt(r, 394), 12.0f);
  EXPECT_EQ(SingleAt(r, 398), 1.0f);
  // 28 unused lines of 4 bytes make 112, reaching exactly to the quantities at 394.
  EXPECT_EQ(r.substr(282, 112), std::string(112, '\0'));  // lines 3 to 30: number 0
  EXPECT_EQ(r.substr(402, 112), std::string(112, '\0'));  // and quantity 0
}

}  // namespace
}  // namespace kalmira::e2e
