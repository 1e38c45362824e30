/*
 * Converts the settings between their fields in memory and a 54-byte record, and moves that record
 * to and from the settings file. The usual path is to create the file if needed, load into the one
 * shared Settings object, then let a screen's defaults replace the zeros. Encoding and decoding
 * neither check nor correct values; that is left to the default and sort-choice steps after
 * loading. Changes to the shared object reach the disk only through SaveSettings.
 */
#include "data/settings.h"

#include <algorithm>
#include <string>

#include "console/files.h"
#include "data/record_file.h"

namespace kalmira::data {
namespace {

// Stores the low byte first whatever the machine's byte order. Going through the unsigned type
// keeps the bit pattern of negative values: -2 becomes 0xFFFE, stored as FE FF.
void PutInt16(SettingsBytes& b, int at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

void PutInt64(SettingsBytes& b, int at, std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  for (int k = 0; k < 8; ++k) {
    b[at + k] = static_cast<std::uint8_t>(u & 0xFF);
    u >>= 8;
  }
}

std::int16_t GetInt16(const SettingsBytes& b, int at) {
  // The bytes are joined as an int, then narrowed to 16 bits and made signed, so FE FF gives 65534
  // and then -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

std::int64_t GetInt64(const SettingsBytes& b, int at) {
  std::uint64_t u = 0;
  // Starts at the highest byte, since each step shifts the earlier ones up; this reverses the
  // order PutInt64 wrote.
  for (int k = 7; k >= 0; --k) u = (u << 8) | b[at + k];
  return static_cast<std::int64_t>(u);
}

void PutChar(SettingsBytes& b, int at, char c) { b[at] = static_cast<std::uint8_t>(c); }
char GetChar(const SettingsBytes& b, int at) { return static_cast<char>(b[at]); }

}  // namespace

// The object is built on the first call and lives until the program ends, so the reference may be
// kept. A change made through it is seen by every other user of the shared record, saved or not.
Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

// Fields are packed without padding, some 16-bit ones at odd offsets such as 25, so the record is
// built byte by byte and not copied from the struct. Each offset must match the one in
// DecodeSettings.
SettingsBytes EncodeSettings(const Settings& s) {
  SettingsBytes b{};
  PutInt16(b, 0, s.StockSort);
  PutInt16(b, 2, s.StockTopMargin);
  PutInt16(b, 4, s.StockBottomMargin);
  PutInt16(b, 6, s.StockLinesPerPage);
  PutChar(b, 8, s.StockNotes);
  PutChar(b, 9, s.StockHeadings);
  PutInt16(b, 10, s.ArrangementSort);
  PutInt16(b, 12, s.ArrangementTopMargin);
  PutInt16(b, 14, s.ArrangementBottomMargin);
  PutInt16(b, 16, s.ArrangementLinesPerPage);
  PutChar(b, 18, s.ArrangementSummary);
  // Writing these four bytes back keeps a load followed by a save from zeroing them in the file.
  for (int k = 0; k < 4; ++k) b[19 + k] = s.Unused19[k];
  PutChar(b, 23, s.ArrangementNotes);
  PutChar(b, 24, s.ArrangementHeadings);
  PutInt16(b, 25, s.ProductSort);
  PutInt16(b, 27, s.ProductTopMargin);
  PutInt16(b, 29, s.ProductBottomMargin);
  PutInt16(b, 31, s.ProductLinesPerPage);
  PutChar(b, 33, s.ProductSummary);
  PutChar(b, 34, s.ProductNotes);
  PutChar(b, 35, s.ProductHeadings);
  PutInt64(b, 36, s.PriceChangeMinPercent);
  PutInt64(b, 44, s.PriceChangeMinDollar);
  PutInt16(b, 52, s.PrinterPort);
  return b;
}

// Takes values as stored, with zeros left as zeros, because the Apply functions recognise an unset
// field by its 0.
Settings DecodeSettings(const SettingsBytes& b) {
  Settings s;
  s.StockSort = GetInt16(b, 0);
  s.StockTopMargin = GetInt16(b, 2);
  s.StockBottomMargin = GetInt16(b, 4);
  s.StockLinesPerPage = GetInt16(b, 6);
  s.StockNotes = GetChar(b, 8);
  s.StockHeadings = GetChar(b, 9);
  s.ArrangementSort = GetInt16(b, 10);
  s.ArrangementTopMargin = GetInt16(b, 12);
  s.ArrangementBottomMargin = GetInt16(b, 14);
  s.ArrangementLinesPerPage = GetInt16(b, 16);
  s.ArrangementSummary = GetChar(b, 18);
  for (int k = 0; k < 4; ++k) s.Unused19[k] = b[19 + k];
  s.ArrangementNotes = GetChar(b, 23);
  s.ArrangementHeadings = GetChar(b, 24);
  s.ProductSort = GetInt16(b, 25);
  s.ProductTopMargin = GetInt16(b, 27);
  s.ProductBottomMargin = GetInt16(b, 29);
  s.ProductLinesPerPage = GetInt16(b, 31);
  s.ProductSummary = GetChar(b, 33);
  s.ProductNotes = GetChar(b, 34);
  s.ProductHeadings = GetChar(b, 35);
  s.PriceChangeMinPercent = GetInt64(b, 36);
  s.PriceChangeMinDollar = GetInt64(b, 44);
  s.PrinterPort = GetInt16(b, 52);
  return s;
}

bool LoadSettings(Settings& settings) {
  RecordFile file(std::string(kSettingsFile).c_str(), kSettingsLength);
  // Read into a separate buffer so a short file leaves the record untouched.
  std::string bytes;
  // A successful read gives exactly kSettingsLength bytes, so the copy below fills the array
  // without overrunning it.
  if (!file.Read(1, bytes)) return false;
  SettingsBytes b{};
  std::copy(bytes.begin(), bytes.end(), b.begin());
  settings = DecodeSettings(b);
  return true;
}

// Replaces all 54 bytes, so settings should come from a loaded record; otherwise fields of other
// screens are overwritten too. In a newly created empty file, record 1 is count + 1, and the first
// save appends it.
bool SaveSettings(const Settings& settings, std::string* why) {
  const SettingsBytes b = EncodeSettings(settings);
  return WriteRecordOf(std::string(kSettingsFile).c_str(), kSettingsLength, 1,
                       std::string(b.begin(), b.end()), why);
}

void CreateSettingsFileIfMissing() {
  if (console::FileExists(kSettingsFile) == 0) console::CreateEmptyFile(kSettingsFile);
}

Settings& LoadOrCreateSettings(void (*applyDefaults)(Settings&)) {
  CreateSettingsFileIfMissing();
  Settings& s = CurrentSettings();
  // The result is ignored on purpose: a file just created has no record 1, so the shared object
  // keeps its values and the defaults fill whatever is still 0. Those defaults stay in memory
  // until something saves them.
  LoadSettings(s);
  if (applyDefaults) applyDefaults(s);
  return s;
}

// With no file, the default is returned before the shared record is touched. Otherwise the whole
// record is reloaded, which replaces unsaved changes to any field, not just the one asked for.
int StoredSortChoice(std::int16_t Settings::*field, int count) {
  if (console::FileExists(kSettingsFile) == 0) return kSettingsDefaults.Sort;
  Settings& s = CurrentSettings();
  LoadSettings(s);  // a short file leaves the record in memory as it was
  // With a count of 3, a stored 3 stays 3, while 0 and 7 both give 2. The field itself is not
  // corrected.
  return ValidSortChoice(OrDefault(s.*field, kSettingsDefaults.Sort), count);
}

// Changes the record in place, so a later save stores the defaults as real values. Only 0 is
// replaced: lines per page 0 becomes 60, but a negative or odd value passes through.
void ApplyStockPrintDefaults(Settings& s) {
  const auto& d = kSettingsDefaults;
  s.StockTopMargin = OrDefault(s.StockTopMargin, d.TopMargin);
  s.StockBottomMargin = OrDefault(s.StockBottomMargin, d.BottomMargin);
  s.StockLinesPerPage = OrDefault(s.StockLinesPerPage, d.LinesPerPage);
  s.StockNotes = OrDefault(s.StockNotes, d.Notes);
  s.StockHeadings = OrDefault(s.StockHeadings, d.Headings);
  s.PrinterPort = OrDefault(s.PrinterPort, d.PrinterPort);
}

void ApplyArrangementPrintDefaults(Settings& s) {
  const auto& d = kSettingsDefaults;
  s.ArrangementTopMargin = OrDefault(s.ArrangementTopMargin, d.TopMargin);
  s.ArrangementBottomMargin = OrDefault(s.ArrangementBottomMargin, d.BottomMargin);
  s.ArrangementLinesPerPage = OrDefault(s.ArrangementLinesPerPage, d.LinesPerPage);
  s.ArrangementSummary = OrDefault(s.ArrangementSummary, d.Summary);
  s.ArrangementNotes = OrDefault(s.ArrangementNotes, d.Notes);
  s.ArrangementHeadings = OrDefault(s.ArrangementHeadings, d.Headings);
  // The port is one field shared by the three print dialogs, so whichever applies its defaults
  // first settles it for the others.
  s.PrinterPort = OrDefault(s.PrinterPort, d.PrinterPort);
}

void ApplyProductPrintDefaults(Settings& s) {
  const auto& d = kSettingsDefaults;
  s.ProductTopMargin = OrDefault(s.ProductTopMargin, d.TopMargin);
  s.ProductBottomMargin = OrDefault(s.ProductBottomMargin, d.BottomMargin);
  s.ProductLinesPerPage = OrDefault(s.ProductLinesPerPage, d.LinesPerPage);
  s.ProductSummary = OrDefault(s.ProductSummary, d.Summary);
  s.ProductNotes = OrDefault(s.ProductNotes, d.Notes);
  s.ProductHeadings = OrDefault(s.ProductHeadings, d.Headings);
  s.PrinterPort = OrDefault(s.PrinterPort, d.PrinterPort);
}

// A minimum of 0 cannot be kept: it becomes 100, which is 0.01 in currency scaled by 10000.
void ApplyPriceChangeDefaults(Settings& s) {
  const auto& d = kSettingsDefaults;
  s.PriceChangeMinPercent = OrDefault(s.PriceChangeMinPercent, d.PriceChangeMin);
  s.PriceChangeMinDollar = OrDefault(s.PriceChangeMinDollar, d.PriceChangeMin);
}

// Defaults go only into the returned layout, leaving the product fields as they are. A margin of 0
// becomes 2 here, even after ApplyProductPrintDefaults, whose own margin default is 0.
PageLayout PriceChangePageLayout(const Settings& s) {
  const auto& d = kSettingsDefaults;
  return {OrDefault(s.ProductTopMargin, d.PriceChangeMargin),
          OrDefault(s.ProductBottomMargin, d.PriceChangeMargin),
          OrDefault(s.ProductLinesPerPage, d.LinesPerPage),
          OrDefault(s.PrinterPort, d.PrinterPort)};
}

// Margins are taken as stored, 0 included. The 66-line default applies only while the field is
// still 0; once ApplyProductPrintDefaults has run on the same record it holds 60, and 60 is what
// this returns.
PageLayout MixReportPageLayout(const Settings& s) {
  const auto& d = kSettingsDefaults;
  return {s.ProductTopMargin, s.ProductBottomMargin,
          OrDefault(s.ProductLinesPerPage, d.MixReportLinesPerPage),
          OrDefault(s.PrinterPort, d.PrinterPort)};
}

}  // namespace kalmira::data
