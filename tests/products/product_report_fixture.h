// Fixtures of the product report tests: stock items, one arrangement and products
// written as files, the printer and the scripted screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/printer.h"
#include "console/scripted_printer.h"
#include "data/arrangement_file.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/report.h"
#include "forms/scripted_screen.h"
#include "support/fixture_bytes.h"
#include "support/temp_dir.h"

namespace kalmira::products::fixture {

// Stock item 1 costs 1.00, item 2 0.25; arrangement 1 is 4 of item 1 over a net usable
// quantity of 2 (unit cost 2.00).
inline void WriteCatalogues() {
  std::string stock;
  const std::vector<std::pair<const char*, double>> items{{"Rose red", 1.0}, {"Ribbon", 0.25}};
  std::int32_t n = 0;
  for (const auto& [descr, cost] : items) {
    data::StockRecord r;
    // Numbers follow the list from 1, so Rose red is item 1 and Ribbon item 2; arrangement 1 and
    // the product lines refer to them by these numbers.
    r.INGRNUM = ++n;
    r.ITMDESCR = descr;
    r.DEPT = "FLOWERS";
    r.USEDBY = "each";
    r.UNITCOST = cost;
    stock += data::EncodeStockRecord(r);
  }
  testing::WriteBytes("STOCK.DAT", stock);
  data::ArrangementRecord a;
  a.Number = 1;
  a.RDescrip = "Rose posy";
  a.RDept = "POSIES";
  a.RUsedBy = "posy";
  a.RQty = 2;
  a.RYield = 100;
  a.LineItem[0] = 1;
  a.LineQty[0] = 4;
  testing::WriteBytes("ARRNG.DAT", data::EncodeArrangementRecord(a));
}

struct Product {
  std::string descr, dept = "WEDDING";
  double price = 10, dgpDollar = 5;
  float dgpPercent = 60;
  // Each tuple is source, item number and quantity; source 1 is a stock item, source 2 an
  // arrangement.
  std::vector<std::tuple<std::int16_t, std::int32_t, float>> lines{{1, 1, 4}};  // 4 roses: cost 4.00
  std::string note1 = {}, note2 = {}, note3 = {};
};

// Products are numbered from 1 in list order. Lines are copied by index, so a list must fit the
// record's line arrays; slots past its end keep the record's defaults.
inline std::string ProductFile(const std::vector<Product>& products) {
  std::string out;
  std::int32_t n = 0;
  for (const Product& p : products) {
    data::ProductRecord r;
    r.MNum = ++n;
    r.MDescrip = p.descr;
    r.MDept = p.dept;
    r.CurrPrc = p.price;
    r.DGPDllar = p.dgpDollar;
    r.DGPPrcnt = p.dgpPercent;
    r.PriceDate = 16000;  // 10-22-2023
    r.Note1 = p.note1;
    r.Note2 = p.note2;
    r.Note3 = p.note3;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
      r.MSrc[i] = std::get<0>(p.lines[i]);
      r.MItem[i] = std::get<1>(p.lines[i]);
      r.MQty[i] = std::get<2>(p.lines[i]);
    }
    out += data::EncodeProductRecord(r);
  }
  return out;
}

class ProductReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    console::SetPrinterDevice(1, &printer);
    screen.platform.SetToday(2024, 3, 15);
    // The settings outlive a single test, so values loaded by an earlier one would otherwise carry
    // over.
    data::CurrentSettings() = data::Settings{};
    WriteCatalogues();
  }
  // The device is cleared while the printer member still exists; the registered pointer would
  // otherwise outlive the fixture.
  void TearDown() override { console::SetPrinterDevice(1, nullptr); }

  // The entries are built from PROD.DAT, so the file is written first; a test that alters the file
  // later must build them again.
  void WriteProducts(const std::vector<Product>& products) {
    testing::WriteBytes("PROD.DAT", ProductFile(products));
    data::BuildProductEntries(entries);
  }

  testing::TempDirectory dir;
  testing::ScriptedScreen screen;
  console::ScriptedPrinter printer;
  console::ColourSet colours;
  forms::Report report{colours};
  data::ProductEntries entries;
  // A position in entries counted from 1; it follows the sort order and need not equal the product
  // number.
  std::int32_t highlighted = 1;
};

}  // namespace kalmira::products::fixture
