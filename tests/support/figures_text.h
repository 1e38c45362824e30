// Reading the figures and texts of screens, printouts, tables and CSVs, for the tests
// that compare one place with another.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/display.h"
#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "console/textlib.h"
#include "console/video.h"
#include "data/csv.h"
#include "data/settings.h"
#include "support/fixture_bytes.h"
#include "support/printout.h"
#include "support/recording_platform.h"

namespace kalmira::testing {

// A figure as a mask shows it, in a CSV's form: without blanks, "$" and thousands
// commas. An overflowed figure keeps its "%" and so never equals a plain number.
inline std::string Plain(std::string_view shown) {
  std::string out;
  for (char c : shown)
    if (c != ' ' && c != '$' && c != ',') out += c;
  return out;
}

inline std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A CSV text as rows of (column -> field), the header row naming the columns.
using CsvRows = std::vector<std::map<std::string, std::string>>;
inline CsvRows ReadCsv(std::string_view text) {
  const auto rows = data::csv::Parse(text);
  CsvRows out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_TRUE(rows[r].error.empty()) << rows[r].error;
    EXPECT_EQ(rows[r].fields.size(), rows[0].fields.size()) << "row " << r;
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < rows[r].fields.size() && c < rows[0].fields.size(); ++c)
      row[rows[0].fields[c]] = rows[r].fields[c];
    out.push_back(std::move(row));
  }
  return out;
}

// A text of the data files as the CSVs give it: UTF-8, without the blanks that pad it.
inline std::string Unpadded(std::string_view cp437Text) {
  std::string t(cp437Text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return cp437::TextToUtf8(t);
}

// The lines of a printout, all pages together.
inline std::vector<std::string> PrintedLines(const std::string& printed) {
  std::vector<std::string> lines;
  for (const auto& page : Pages(printed)) lines.insert(lines.end(), page.begin(), page.end());
  return lines;
}

inline std::vector<std::string> Split(std::string_view text, std::string_view sep = "\n") {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(sep, at);
    parts.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? text.size() : end + sep.size();
  }
  return parts;
}

// The row of the price list's table for stock item n (its number in columns 7 to 13).
inline std::string ImportRow(const std::string& table, std::int32_t n) {
  for (const std::string& line : Split(table))
    if (line.size() > 13 && console::Trim(line.substr(6, 7)) == std::to_string(n) && line.find(" -> ") != std::string::npos)
      return line;
  ADD_FAILURE() << "no row for stock item " << n << " in\n" << table;
  return {};
}

// A scratch data folder with every listing in record order, the scripted screen and a
// printer on port 1 that keeps what it is sent: the places of one catalogue side by side.
class PlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::SetPlatform(&platform);
    data::CurrentSettings() = data::Settings{};
    std::string setup(54, '\0');
    setup[0] = setup[10] = setup[25] = 1;  // every listing in record order
    WriteBytes("SETUP.DAT", setup);
    console::MouseReset();
    console::ClearScreen(31);
  }
  void TearDown() override {
    console::SetPrinterDevice(1, nullptr);
    console::SetPlatform(nullptr);
  }

  ScratchDir dir;
  RecordingPlatform platform;
  console::ColourSet colours;
  console::ScriptedPrinter printer;
};

}  // namespace kalmira::testing
