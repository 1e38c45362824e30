// The document ports: printouts set as a printer sets them, written as PDF documents
// (read back with poppler's pdftotext) and as plain text. The reports' own printouts
// come from the golden files their tests check byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <random>

#include "console/cp437.h"
#include "console/printer.h"
#include "support/fixture_bytes.h"

namespace kalmira::console {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// The standard output of a command; ok: it ran and exited 0.
std::string RunTool(const std::string& command, bool& ok) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ok = pipe != nullptr;
  if (!ok) return out;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
  ok = ::pclose(pipe) == 0;
  return out;
}

bool HavePoppler() { return std::system("pdftotext -v > /dev/null 2>&1") == 0; }

std::string TrimRight(std::string s) {
  const std::size_t end = s.find_last_not_of(" \t\r");
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t a = 0;
  for (std::size_t b; (b = text.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(text.substr(a, b - a));
  if (a < text.size()) lines.push_back(text.substr(a));
  return lines;
}

// The pages of a report's printout as the lines a reader sees: the readiness bytes
// dropped, lines at each line feed + carriage return, a line printed over another
// through a lone carriage return merged into it, no blanks at line ends.
std::vector<std::vector<std::string>> ReportPages(std::string bytes) {
  if (bytes.starts_with(" \b")) bytes.erase(0, 2);
  std::vector<std::vector<std::string>> pages;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t ff = bytes.find('\f', start);
    const std::string page = bytes.substr(start, ff == std::string::npos ? std::string::npos : ff - start);
    std::vector<std::string> lines;
    std::size_t a = 0;
    auto add = [&](const std::string& printed) {
      std::string merged;
      std::size_t s = 0;
      for (;;) {
        const std::size_t cr = printed.find('\r', s);
        const std::string part = printed.substr(s, cr == std::string::npos ? std::string::npos : cr - s);
        if (merged.size() < part.size()) merged.resize(part.size(), ' ');
        for (std::size_t i = 0; i < part.size(); ++i)
          if (part[i] != ' ') merged[i] = part[i];
        if (cr == std::string::npos) break;
        s = cr + 1;
      }
      lines.push_back(TrimRight(merged));
    };
    for (std::size_t b; (b = page.find("\n\r", a)) != std::string::npos; a = b + 2) add(page.substr(a, b - a));
    if (a < page.size() && !TrimRight(page.substr(a)).empty()) add(page.substr(a));
    pages.push_back(lines);
    if (ff == std::string::npos) break;
    start = ff + 1;
  }
  return pages;
}

struct Golden {
  const char* folder;
  const char* name;
};
const Golden kReports[] = {
    {"stock", "stock_one_item.prn"},
    {"stock", "stock_all_margins_2_3_headings_A.prn"},
    {"arrangements", "arrangement_detail.prn"},
    {"arrangements", "arrangement_summary_20.prn"},
    {"products", "product_detail.prn"},
    {"products", "product_summary_20.prn"},
    {"products", "price_changes.prn"},
    {"mix", "mix_60.prn"},
};

std::string GoldenBytes(const Golden& g) {
  return ReadBytes(std::string(KALMIRA_SOURCE_DIR) + "/tests/" + g.folder + "/data/" + g.name);
}

class DocumentPortTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetPrinterDevice(1, nullptr);
    ::unsetenv("PAPERSIZE");
  }
  // One printout through the port set to value.
  JobEnd Print(const std::string& value, std::string_view bytes, int linesPerPage = 60,
               DrawPage drawn = nullptr) {
    device = MakePrinterDevice(ParsePortSetting(1, value));
    SetPrinterDevice(1, device.get());
    SetPrintoutLines(1, linesPerPage);
    int status = 0;
    PrintToPort(1, bytes, status);
    EXPECT_EQ(status, -1);
    if (drawn) AddDrawnPage(1, drawn);
    return EndPrintJob(1);
  }
  testing::ScratchDir dir;
  std::unique_ptr<PrinterDevice> device;
};

TEST_F(DocumentPortTest, APrintoutIsSetAsAPrinterSetsIt) {
  struct Case {
    std::string bytes, text;
  };
  const std::vector<Case> cases{
      {" \bTITLE\n\r\n\r  line\n\r", "TITLE\n\n  line\n"},
      // Lone carriage returns: the text printed over keeps what it does not strike.
      {"    Usage unit:     bunch\n\r      bunch(s) (gross)\r                        :  12.0\n\r",
       "    Usage unit:     bunch\n      bunch(s) (gross)  :  12.0\n"},
      {"ab\r  cd\n\r", "abcd\n"},
      {"ab\ncd\n\r", "ab\n  cd\n"},  // a line feed alone keeps the column, as on paper
      // The page number line ends with a lone carriage return, then the form feed.
      {"a\n\r" + std::string(36, ' ') + "Page  1\r\fb\n\r\f", "a\n" + std::string(36, ' ') + "Page  1\n\f\nb\n\f\n"},
      {"\f\f", "\f\n\f\n"},  // blank pages are pages
      {"Caf\x82 \x01\x1b\n\r", "Caf\xc3\xa9 \xe2\x98\xba\xe2\x86\x90\n"},  // code page 437 glyphs
      {"trailing   \n\rtab\tx\n\r", "trailing\ntab     x\n"},
      {"no line end", "no line end\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintoutText(c.bytes), c.text) << c.bytes;

  // The text equals the lines of the pages SetPrintout sets, for printouts made of the
  // bytes a printer acts on.
  std::mt19937 random(7);
  const std::string alphabet = std::string("\n\r\b\t\f  \0ab_\x82\x01", 15);
  for (int n = 0; n < 2000; ++n) {
    std::string bytes(random() % 60, ' ');
    for (char& b : bytes) b = alphabet[random() % alphabet.size()];
    std::string expected;
    for (const PrintedPage& page : SetPrintout(bytes)) {
      for (const PrintedLine& line : page.lines) {
        const std::size_t end = line.text.find_last_not_of(' ');
        if (end != std::string::npos) expected += cp437::TextToUtf8(line.text.substr(0, end + 1));
        expected += '\n';
      }
      if (page.fed) expected += "\f\n";
    }
    ASSERT_EQ(PrintoutText(bytes), expected) << ::testing::PrintToString(bytes);
  }

  const std::vector<PrintedPage> pages = SetPrintout("Total\rTotal  x\r_\n\r");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].lines.size(), 1u);
  const PrintedLine& line = pages[0].lines[0];
  EXPECT_EQ(line.text, "_otal  x");
  EXPECT_FALSE(line.Bold(0));  // T then _: different characters, not bold
  for (int col = 1; col < 5; ++col) EXPECT_TRUE(line.Bold(col)) << col;
  EXPECT_FALSE(line.Bold(7));
  ASSERT_EQ(line.under.size(), 6u);
  EXPECT_EQ(line.under[5].col, 0);
  EXPECT_EQ(line.under[5].ch, 'T');
}

TEST_F(DocumentPortTest, TextPortsAppendEachReportAsItsLines) {
  std::string expected;
  for (const Golden& g : kReports) {
    const std::string bytes = GoldenBytes(g);
    ASSERT_FALSE(bytes.empty()) << g.name;
    ASSERT_EQ(Print("text:reports.txt", bytes), JobEnd::Printed) << g.name;
    for (const std::vector<std::string>& page : ReportPages(bytes)) {
      for (const std::string& line : page) expected += line + "\n";
      expected += "\f\n";
    }
    EXPECT_EQ(ReadBytes("reports.txt"), expected) << g.name;
  }
  EXPECT_EQ(ReadBytes("reports.txt").find_first_of("\r\b"), std::string::npos);
}

// A line's words, for pdftotext -layout, which sets its own spacing between them.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t a = 0;
  while ((a = line.find_first_not_of(' ', a)) != std::string::npos) {
    const std::size_t b = line.find(' ', a);
    words.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
    a = b;
  }
  return words;
}

std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) out += cp437::DecodeUtf8(utf8, pos);
  return out;
}

std::string Attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(name + "=\"");
  return at == std::string::npos ? std::string() : tag.substr(at + name.size() + 2, tag.find('"', at + name.size() + 2) - at - name.size() - 2);
}

// The non-empty lines of each page as pdftotext -bbox places its words: each word at
// the column its left edge stands in (the margin is half an inch, the column width that
// of the page's longest word), so that the report's spacing is checked too.
std::vector<std::vector<std::u32string>> PlacedLines(const std::string& bbox) {
  std::vector<std::vector<std::u32string>> pages;
  std::size_t pos = 0;
  while ((pos = bbox.find("<page ", pos)) != std::string::npos) {
    const std::size_t end = std::min(bbox.find("</page>", pos), bbox.size());
    struct Word {
      double x, y, width;
      std::u32string text;
    };
    std::vector<Word> words;
    for (std::size_t w = bbox.find("<word ", pos); w < end; w = bbox.find("<word ", w + 1)) {
      const std::size_t close = bbox.find('>', w);
      const std::string tag = bbox.substr(w, close - w);
      std::string text = bbox.substr(close + 1, bbox.find("</word>", close) - close - 1);
      for (auto [entity, ch] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
        for (std::size_t e; (e = text.find(entity)) != std::string::npos;) text.replace(e, std::strlen(entity), ch);
      const double x = std::stod(Attribute(tag, "xMin"));
      words.push_back({x, std::stod(Attribute(tag, "yMin")), std::stod(Attribute(tag, "xMax")) - x, Decode(text)});
    }
    double advance = 0;
    std::size_t longest = 0;
    for (const Word& w : words)
      if (w.text.size() > longest) {
        longest = w.text.size();
        advance = w.width / static_cast<double>(w.text.size());
      }
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
      return a.y + 0.5 < b.y || (std::abs(a.y - b.y) <= 0.5 && a.x < b.x);
    });
    std::vector<std::u32string> lines;
    double lineY = -100;
    for (const Word& w : words) {
      if (std::abs(w.y - lineY) > 0.5) {
        lines.emplace_back();
        lineY = w.y;
      }
      const auto col = static_cast<std::size_t>(std::llround((w.x - 36) / advance));
      std::u32string& line = lines.back();
      if (line.size() < col) line.resize(col, U' ');
      line.replace(std::min(col, line.size()), w.text.size(), w.text);
    }
    pages.push_back(lines);
    pos = end;
  }
  return pages;
}

TEST_F(DocumentPortTest, PdfPortsHoldEachPageOfEveryReport) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  for (const Golden& g : kReports) {
    const std::string bytes = GoldenBytes(g);
    ASSERT_EQ(Print("pdf:report.pdf", bytes), JobEnd::Printed) << g.name;
    const auto expected = ReportPages(bytes);
    ASSERT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\f')), expected.size()) << g.name;
    bool ok = false;
    const std::string text = RunTool("pdftotext -layout report.pdf -", ok);
    ASSERT_TRUE(ok) << g.name;
    std::vector<std::string> got;  // pdftotext ends every page with a form feed
    std::size_t a = 0;
    for (std::size_t b; (b = text.find('\f', a)) != std::string::npos; a = b + 1) got.push_back(text.substr(a, b - a));
    ASSERT_EQ(got.size(), expected.size()) << g.name;
    const auto placed = PlacedLines(RunTool("pdftotext -bbox report.pdf -", ok));
    ASSERT_TRUE(ok) << g.name;
    ASSERT_EQ(placed.size(), expected.size()) << g.name;
    for (std::size_t p = 0; p < got.size(); ++p) {
      // The page's lines that hold text, word by word as -layout reads them, and
      // column by column as the words stand on the page.
      std::vector<std::vector<std::string>> want, have;
      std::vector<std::u32string> wantPlaced;
      for (const std::string& line : expected[p])
        if (!line.empty()) {
          want.push_back(Words(line));
          wantPlaced.push_back(Decode(cp437::TextToUtf8(line)));
        }
      for (const std::string& line : SplitLines(got[p]))
        if (!TrimRight(line).empty()) have.push_back(Words(line));
      EXPECT_EQ(have, want) << g.name << " page " << p + 1;
      EXPECT_TRUE(placed[p] == wantPlaced) << g.name << " page " << p + 1;
    }
  }
}

// The font is sized to the report: its page length and 80 columns (or the longest
// line) fit inside the margins, and the text is no smaller than it must be.
TEST_F(DocumentPortTest, TheTextFitsThePageAtTheLargestSizeThatFits) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    int linesPerPage, lines, width;
  };
  for (const Case& c : {Case{60, 60, 80}, Case{66, 66, 80}, Case{20, 20, 80}, Case{60, 90, 80}, Case{60, 60, 132}}) {
    std::string bytes;
    for (int i = 0; i < c.lines; ++i) bytes += std::string(static_cast<std::size_t>(c.width), 'W') + "\n\r";
    bytes += "\f";
    ASSERT_EQ(Print("pdf:fit.pdf", bytes, c.linesPerPage), JobEnd::Printed);
    bool ok = false;
    const std::string bbox = RunTool("pdftotext -bbox fit.pdf -", ok);
    ASSERT_TRUE(ok);
    double right = 0, bottom = 0, top = 1e9;
    int words = 0;
    for (std::size_t w = bbox.find("<word "); w != std::string::npos; w = bbox.find("<word ", w + 1)) {
      const std::string tag = bbox.substr(w, bbox.find('>', w) - w);
      right = std::max(right, std::stod(Attribute(tag, "xMax")));
      bottom = std::max(bottom, std::stod(Attribute(tag, "yMax")));
      top = std::min(top, std::stod(Attribute(tag, "yMin")));
      ++words;
    }
    EXPECT_EQ(words, c.lines);
    EXPECT_LE(right, 612 - 36 + 0.5) << c.linesPerPage << " " << c.lines << " " << c.width;
    EXPECT_LE(bottom, 792 - 36 + 0.5) << c.linesPerPage << " " << c.lines << " " << c.width;
    // One of the two fills its side of the page.
    const double lineHeight = (bottom - top) / c.lines;
    const double rows = static_cast<double>(std::max(c.linesPerPage, c.lines));
    EXPECT_TRUE(right > 612 - 36 - 2 || rows * lineHeight > 720 - 24) << c.linesPerPage << " " << c.width;
  }
  // Text struck twice is set in the bold face; other text is not.
  ASSERT_EQ(Print("pdf:bold.pdf", "Totals:\rTotals:\n\r\f"), JobEnd::Printed);
  ASSERT_EQ(Print("pdf:plain.pdf", "Totals:\n\r\f"), JobEnd::Printed);
  bool ok = false;
  EXPECT_NE(RunTool("pdffonts bold.pdf", ok).find("Bold"), std::string::npos);
  EXPECT_EQ(RunTool("pdffonts plain.pdf", ok).find("Bold"), std::string::npos);
}

TEST_F(DocumentPortTest, ThePapersizeFileNamesThePaperWhenTheEnvironmentDoesNot) {
  struct Case {
    const char* file;
    double width;
  };
  for (const Case& c : {Case{"a4\n", 595.2756}, Case{"# paper for this machine\n\n  A4  \n", 595.2756},
                        Case{"letter\n", 612}, Case{"", 612}, Case{"# a4\nletter\n", 612}}) {
    WriteBytes("papersize", c.file);
    EXPECT_EQ(DocumentPaper("papersize").width, c.width) << c.file;
  }
  EXPECT_EQ(DocumentPaper("no-such-file").width, 612);
  WriteBytes("papersize", "letter\n");
  ::setenv("PAPERSIZE", "a4", 1);
  EXPECT_EQ(DocumentPaper("papersize").width, 595.2756);  // the environment first
}

TEST_F(DocumentPortTest, PaperIsLetterUnlessA4IsAskedFor) {
  if (!HavePoppler()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  struct Case {
    const char* papersize;
    const char* size;
  };
  for (const Case& c : {Case{"a4", "595.276 x 841.89"}, Case{"A4\n", "595.276 x 841.89"},
                        Case{"letter", "612 x 792"}, Case{"legal", "612 x 792"}}) {
    ::setenv("PAPERSIZE", c.papersize, 1);
    ASSERT_EQ(Print("pdf:paper.pdf", "x\n\r\f"), JobEnd::Printed);
    bool ok = false;
    const std::string info = RunTool("pdfinfo paper.pdf", ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(info.find(std::string(c.size) + " pts"), std::string::npos) << c.papersize << info;
  }
}

TEST_F(DocumentPortTest, ACounterKeepsEachDocumentElseTheFileIsReplaced) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  bool ok = false;
  WriteBytes("out-1.pdf", "someone else's");
  ASSERT_EQ(Print("pdf:out-{n}.pdf", "first\n\r\f"), JobEnd::Printed);
  ASSERT_EQ(Print("pdf:out-{n}.pdf", "second\n\r\f"), JobEnd::Printed);
  EXPECT_EQ(ReadBytes("out-1.pdf"), "someone else's");
  EXPECT_NE(RunTool("pdftotext out-2.pdf -", ok).find("first"), std::string::npos);
  EXPECT_NE(RunTool("pdftotext out-3.pdf -", ok).find("second"), std::string::npos);

  ASSERT_EQ(Print("pdf:same.pdf", "first\n\r\f"), JobEnd::Printed);
  ::chmod("same.pdf", 0640);
  ASSERT_EQ(Print("pdf:same.pdf", "second\n\r\f"), JobEnd::Printed);
  const std::string text = RunTool("pdftotext same.pdf -", ok);
  EXPECT_EQ(text.find("first"), std::string::npos);
  EXPECT_NE(text.find("second"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat("same.pdf", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions kept

  // No folder to write in: not ready, and nothing left behind on resume.
  EXPECT_EQ(Print("pdf:missing/out.pdf", "x\n\r\f"), JobEnd::NotReady);
  EXPECT_EQ(Print("text:missing/out.txt", "x\n\r\f"), JobEnd::NotReady);
  ::mkdir("missing", 0755);
  EXPECT_EQ(EndPrintJob(1), JobEnd::Printed);  // the text port's resume
  EXPECT_EQ(ReadBytes("missing/out.txt"), "x\n\f\n");
}

TEST_F(DocumentPortTest, ACallerDrawsAPageAfterThePrintoutOnPdfPortsOnly) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  double seenWidth = 0, seenHeight = 0;
  auto chart = [&](const CairoFunctions& cairo, cairo_t* cr, double width, double height) {
    seenWidth = width;
    seenHeight = height;
    cairo.rectangle(cr, 72, 72, width - 144, height - 144);
    cairo.stroke(cr);
    cairo.select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo.set_font_size(cr, 14);
    cairo.move_to(cr, 100, 100);
    cairo.show_text(cr, "QUADRANT CHART");
  };
  ASSERT_EQ(Print("pdf:analysis.pdf", "table\n\r\f", 60, chart), JobEnd::Printed);
  EXPECT_TRUE(PortDrawsPages(1));
  EXPECT_EQ(seenWidth, 612);
  EXPECT_EQ(seenHeight, 792);
  bool ok = false;
  const std::string text = RunTool("pdftotext -layout analysis.pdf -", ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
  EXPECT_NE(text.substr(text.find('\f')).find("QUADRANT CHART"), std::string::npos) << text;

  // The next printout carries no page of its own.
  ASSERT_EQ(Print("pdf:analysis.pdf", "again\n\r\f"), JobEnd::Printed);
  const std::string again = RunTool("pdftotext analysis.pdf -", ok);
  EXPECT_EQ(again.find("QUADRANT"), std::string::npos);

  seenWidth = 0;
  ASSERT_EQ(Print("text:analysis.txt", "table\n\r\f", 60, chart), JobEnd::Printed);
  EXPECT_FALSE(PortDrawsPages(1));
  EXPECT_EQ(seenWidth, 0);
  EXPECT_EQ(ReadBytes("analysis.txt"), "table\n\f\n");
}

}  // namespace
}  // namespace kalmira::console
