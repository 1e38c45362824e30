#include "data/catalogue_export.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "forms/recordio.h"

namespace kalmira::data {
namespace {

// A text of the field's width: words, and now and then a comma, a quote, a byte of the
// code page beyond ASCII, a control byte or a NUL; or blanks only.
std::string Text(std::mt19937& rng, std::size_t width) {
  static const char* const kWords[] = {"Rose", "Tulip", "Fern", "Caf\x82", "a, b", "say \"hi\"", "tab\there",
                                       "nul\0x", "line\r\nbreak", "\x01\x7F\xFF", "", "    "};
  std::string t;
  for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
    const char* w = kWords[rng() % std::size(kWords)];
    t += std::string(w, std::strlen(w) == 3 && w[0] == 'n' ? 5 : std::strlen(w)) + " ";
  }
  t.resize(width, rng() % 3 ? ' ' : '\0');
  return t;
}

// A catalogue of every kind of record the exports meet: free records, blank fields,
// figures beyond the plain digits, lines naming free, missing and out-of-range items,
// and records without lines.
struct Catalogue {
  std::string stock, arrangements, products;
};

Catalogue Generate(std::uint32_t seed) {
  std::mt19937 rng(seed);
  Catalogue c;
  const int items = 2500, arrangements = 300, products = 400;
  auto figure = [&rng]() -> double {
    switch (rng() % 8) {
      case 0: return 0;
      case 1: return 1e15 + rng();  // beyond the quick way of writing numbers
      case 2: return -static_cast<double>(rng() % 10000) / 100;
      default: return static_cast<double>(rng() % 100000) / 1000;
    }
  };
  for (int n = 1; n <= items; ++n) {
    StockRecord r;
    r.INGRNUM = rng() % 10 == 0 ? 0 : n;
    r.ITMDESCR = Text(rng, 25);
    r.VENDOR = Text(rng, 10);
    r.DEPT = Text(rng, 8);
    r.PURCUNIT = Text(rng, 7);
    r.PACKUNIT = Text(rng, 7);
    r.USEDBY = Text(rng, 7);
    r.PACKCNT = rng() % 9 == 0 ? std::bit_cast<float>(forms::kBlankSingleBits) : static_cast<float>(figure());
    r.CNTPERPK = static_cast<float>(figure());
    r.YIELD = static_cast<float>(rng() % 1001) / 10;
    r.PURCCOST = rng() % 9 == 0 ? std::bit_cast<double>(forms::kBlankDoubleBits) : figure();
    r.UNITCOST = figure();
    r.COSTDATE = static_cast<std::int16_t>(rng() % 7 == 0 ? -32768 : 10000 + rng() % 9000);
    r.INOTE1 = Text(rng, 53);
    r.INOTE2 = Text(rng, 53);
    r.INOTE3 = Text(rng, 53);
    c.stock += EncodeStockRecord(r);
  }
  auto item = [&rng](int count) {
    const int pick = static_cast<int>(rng() % 20);
    return pick == 0 ? 0 : pick == 1 ? count + 5 : pick == 2 ? -3 : 1 + static_cast<int>(rng() % count);
  };
  for (int n = 1; n <= arrangements; ++n) {
    ArrangementRecord a;
    a.Number = rng() % 12 == 0 ? 0 : n;
    a.RDescrip = Text(rng, 25);
    a.RDept = Text(rng, 8);
    a.RUsedBy = Text(rng, 7);
    a.RQty = static_cast<float>(rng() % 50) / 2;
    a.RYield = static_cast<float>(rng() % 101);
    a.Note1 = Text(rng, 74);
    const int lines = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % kArrangementLines);
    for (int i = 0; i < lines; ++i) {
      a.LineItem[static_cast<std::size_t>(i)] = item(items);
      a.LineQty[static_cast<std::size_t>(i)] = static_cast<float>(figure());
    }
    c.arrangements += EncodeArrangementRecord(a);
  }
  for (int n = 1; n <= products; ++n) {
    ProductRecord p;
    p.MNum = rng() % 12 == 0 ? 0 : n;
    p.MDescrip = Text(rng, 25);
    p.MDept = Text(rng, 8);
    p.CurrPrc = figure();
    p.DGPDllar = figure();
    p.DGPPrcnt = static_cast<float>(rng() % 1000) / 10;
    p.PriceDate = static_cast<std::int16_t>(10000 + rng() % 9000);
    p.Note2 = Text(rng, 74);
    const int lines = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % kProductLines);
    for (int i = 0; i < lines; ++i) {
      const bool stock = rng() % 2 == 0;
      p.MSrc[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(stock ? 1 : 2);
      p.MItem[static_cast<std::size_t>(i)] = item(stock ? items : arrangements);
      p.MQty[static_cast<std::size_t>(i)] = static_cast<float>(figure());
    }
    c.products += EncodeProductRecord(p);
  }
  return c;
}

std::string Joined(const std::vector<CsvPiece>& pieces) {
  std::string all;
  for (const CsvPiece& p : pieces) all += p.View();
  return all;
}

// The files made in many pieces on several threads are the files made in one piece on
// one thread, byte for byte; each begins with its header row once.
TEST(CatalogueExportTest, PiecesMadeSideBySideJoinToTheFileMadeAlone) {
  const Catalogue c = Generate(7);
  CatalogueImage alone, sideBySide;
  alone.stock = sideBySide.stock = c.stock;
  alone.arrangements = sideBySide.arrangements = c.arrangements;
  const CatalogueCsvs one = MakeCatalogueCsvs(alone, c.products, 1, 0);
  const CatalogueCsvs many = MakeCatalogueCsvs(sideBySide, c.products, 13, 5);
  ASSERT_EQ(one.stock.size(), 1u);
  ASSERT_EQ(many.products.size(), 13u);
  const std::string files[3][2] = {{Joined(one.stock), Joined(many.stock)},
                                   {Joined(one.arrangements), Joined(many.arrangements)},
                                   {Joined(one.products), Joined(many.products)}};
  const char* const headers[3] = {"number,description,", "arrangement_number,", "product_number,"};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(headers[f]);
    EXPECT_EQ(files[f][1], files[f][0]);
    EXPECT_EQ(files[f][0].rfind(headers[f], 0), 0u);
    EXPECT_EQ(files[f][0].find(headers[f], 1), std::string::npos);
    EXPECT_GT(files[f][0].size(), 40000u);  // rows of every record, not a header alone
    EXPECT_EQ(files[f][0].substr(files[f][0].size() - 2), "\r\n");
  }
  // Texts that call for quotes and glyphs came out as such.
  EXPECT_NE(files[0][0].find("\"a, b "), std::string::npos);
  EXPECT_NE(files[0][0].find("Café"), std::string::npos);
  EXPECT_NE(files[0][0].find("\"say \"\"hi\"\""), std::string::npos);
  EXPECT_EQ(sideBySide.tables.unitCost, alone.tables.unitCost);
}

// A catalogue without records gives the header rows alone, whatever the pieces.
TEST(CatalogueExportTest, EmptyCataloguesGiveTheirHeaderRows) {
  CatalogueImage image;
  const CatalogueCsvs csvs = MakeCatalogueCsvs(image, {}, 4, 2);
  EXPECT_EQ(Joined(csvs.stock).rfind("number,description,", 0), 0u);
  EXPECT_EQ(Joined(csvs.stock).find("\r\n"), Joined(csvs.stock).size() - 2);
  EXPECT_EQ(Joined(csvs.products).find("\r\n"), Joined(csvs.products).size() - 2);
}

}  // namespace
}  // namespace kalmira::data
