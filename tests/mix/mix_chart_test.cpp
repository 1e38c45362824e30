/*
 * Checks the menu engineering chart as SVG, PDF and PNG, and the printed analysis that carries it.
 * One worked mix with an entry in each class feeds the chart and printing tests. The results are
 * written to a temporary directory and read back by outside programs, so python3 and pdftotext
 * must be on the path; the PNG is checked from its header bytes alone. The last test needs no
 * files and covers the choice of format from a file name.
 */
#include "mix/mix_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/video.h"
#include "mix/mix_analysis_screen.h"
#include "support/recording_platform.h"
#include "support/temp_dir.h"

namespace kalmira::mix {
namespace {

using data::MixFigures;

// All four classes (shares .50 .40 .05 .05, weighted margin 4.175), names with the
// characters XML and code page 437 care about.
data::MixAnalysis FourClasses() {
  // Quantities add up to 100, so each is also its share in percent. Margins of 6, 1, 15 and 0.50
  // give (300 + 40 + 75 + 2.5) / 100 = 4.175. Against that and the 17.5% popularity limit the
  // entries are, in order, STAR, PLOWHORSE, PUZZLE and DOG.
  const std::vector<MixFigures> mix = {{"Vase of tulips & iris", 50, 10, 4},
                                       {"Bowl of <roses>", 40, 5, 4},
                                       {"Orchid caf\x82", 5, 20, 5},
                                       {"Daisy posy", 5, 3, 2.5f}};
  return data::AnalyseMix(mix);
}

// Runs a command and gives its standard output and error; status is its exit status.
std::string RunCommand(const std::string& command, int& status) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  // status is left untouched here, so callers start it at -1 to make a command that never ran fail
  // their check for 0.
  if (p == nullptr) return {};
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // pclose gives a wait status, not the bare exit code: 0 still means success, but an exit code of
  // 1 arrives as 256 on Linux.
  status = pclose(p);
  return out;
}

TEST(MixChartFile, SvgParsesAndHoldsEveryPointBothThresholdsAndTheFourClasses) {
  kalmira::testing::TempDirectory dir;
  const std::string svg = MixChartDocument(ChartFormat::Svg, FourClasses(), "SPRING.MMX");
  ASSERT_FALSE(svg.empty());
  dir.Write("chart.svg", svg);
  // A failed assert ends the script with a non-zero status and its traceback lands in the output
  // shown by the test. The set of x1 == x2 results must hold both True and False, so one threshold
  // is vertical and the other is not. The parser undoes the XML escapes, so labels compare as
  // plain text, with byte 0x82 now é.
  dir.Write("check.py",
            "import sys, xml.etree.ElementTree as ET\n"
            "ns = '{http://www.w3.org/2000/svg}'\n"
            "root = ET.parse(sys.argv[1]).getroot()\n"
            "assert root.tag == ns + 'svg', root.tag\n"
            "of = lambda tag, role: [e for e in root.iter(ns + tag) if e.get('class') == role]\n"
            "assert len(of('circle', 'point')) == 4, len(of('circle', 'point'))\n"
            "lines = of('line', 'threshold')\n"
            "assert len(lines) == 2, len(lines)\n"
            "assert {l.get('x1') == l.get('x2') for l in lines} == {True, False}\n"
            "names = sorted(t.text for t in of('text', 'quadrant'))\n"
            "assert names == ['DOG', 'PLOWHORSE', 'PUZZLE', 'STAR'], names\n"
            "labels = sorted(t.text for t in of('text', 'label'))\n"
            "assert labels == ['Bowl of <roses>', 'Daisy posy', 'Orchid caf\\u00e9', 'Vase of tulips & iris'], labels\n"
            "print('ok')\n");
  int status = -1;
  const std::string out = RunCommand("python3 " + (dir.Path() / "check.py").string() + " " +
                                  (dir.Path() / "chart.svg").string(), status);
  EXPECT_EQ(status, 0) << out;
  // Standard error is merged into out, so a warning from python3 would fail this too.
  EXPECT_EQ(out, "ok\n");
}

TEST(MixChartFile, PdfIsOnePageWithTheTextsAndPngIsAnImageOfTheChartsSize) {
  kalmira::testing::TempDirectory dir;
  const std::string pdf = MixChartDocument(ChartFormat::Pdf, FourClasses(), "SPRING.MMX");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  dir.Write("chart.pdf", pdf);
  int status = -1;
  const std::string text = RunCommand("pdftotext " + (dir.Path() / "chart.pdf").string() + " -", status);
  ASSERT_EQ(status, 0) << text;
  // "$4.1" stops before the cents, so it matches 4.175 rounded either way.
  for (const char* want : {"STAR", "PLOWHORSE", "PUZZLE", "DOG", "Menu engineering: SPRING.MMX",
                           "Orchid café", "average margin $4.1", "popular from 17.5%"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  // pdftotext ends each page with a form feed; a second page would put the last one at a different
  // position from the first.
  EXPECT_EQ(text.find('\f'), text.rfind('\f')) << "one page";

  const std::string png = MixChartDocument(ChartFormat::Png, FourClasses(), "SPRING.MMX");
  // The signature, chunk length, chunk type, width and height take 8 + 4 + 4 + 4 + 4 = 24 bytes,
  // so this must stop the test before be32 reads up to byte 23.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // PNG stores numbers with the high byte first: 00 00 06 30 is 6 x 256 + 48 = 1584. The casts
  // keep bytes from 0x80 up from turning negative.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 1584u);  // IHDR width and height: a landscape page at 2 pixels a point
  EXPECT_EQ(be32(20), 1224u);
}

// F10 in the analysis window on a port that makes documents: the table's page, then the
// chart's; a port of plain text gets the table alone.
TEST(MixChartFile, TheAnalysisPrintedToAPdfPortCarriesTheChartOnAPageOfItsOwn) {
  kalmira::testing::TempDirectory dir;
  kalmira::testing::RecordingPlatform platform;
  console::SetPlatform(&platform);
  const console::ColourSet colours;
  // The port names are relative while the results are read from dir, so the test relies on dir
  // being the working directory.
  for (const char* port : {"pdf:analysis.pdf", "text:analysis.txt"}) {
    auto device = console::MakePrinterDevice(console::ParsePortSetting(1, port));
    console::SetPrinterDevice(1, device.get());
    EXPECT_TRUE(PrintMixAnalysis("SPRING.MMX", FourClasses(), colours)) << port;
    // The port holds a plain pointer to a device that ends with this pass of the loop, so it is
    // taken off first.
    console::SetPrinterDevice(1, nullptr);
  }
  console::SetPlatform(nullptr);

  int status = -1;
  const std::string text = RunCommand("pdftotext " + (dir.Path() / "analysis.pdf").string() + " -", status);
  ASSERT_EQ(status, 0) << text;
  // Two form feeds mean two pages. The split below depends on this: table is the text before the
  // first one, chart everything from it on.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
  const std::string table = text.substr(0, text.find('\f')), chart = text.substr(text.find('\f'));
  EXPECT_NE(table.find("MENU ENGINEERING ANALYSIS"), std::string::npos) << table;
  EXPECT_EQ(table.find("Share of the quantity"), std::string::npos);
  for (const char* want : {"Menu engineering: SPRING.MMX", "Share of the quantity", "STAR", "PLOWHORSE", "PUZZLE",
                           "DOG", "Daisy posy", "Orchid café"})
    EXPECT_NE(chart.find(want), std::string::npos) << want << " in\n" << chart;

  const std::string plain = dir.Read("analysis.txt");
  EXPECT_NE(plain.find("MENU ENGINEERING ANALYSIS"), std::string::npos);
  EXPECT_EQ(plain.find("Share of the quantity"), std::string::npos);
}

TEST(MixChartFile, TheKindComesFromTheNamesEnding) {
  const struct {
    const char* name;
    ChartFormat format;
  } cases[] = {{"a.svg", ChartFormat::Svg}, {"out/SPRING.PDF", ChartFormat::Pdf}, {"x.y.Png", ChartFormat::Png},
               {"chart", ChartFormat::None}, {"chart.jpg", ChartFormat::None}, {"dir.svg/chart", ChartFormat::None},
               {"", ChartFormat::None}};
  for (const auto& c : cases) EXPECT_EQ(ChartFormatOf(c.name), c.format) << c.name;
}

}  // namespace
}  // namespace kalmira::mix
