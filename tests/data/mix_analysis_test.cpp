/*
 * Tests how a product mix is sorted into Star, Plowhorse, Puzzle and Dog by setting each entry's
 * share of the quantity and its margin, price less cost, against two thresholds. F makes the
 * entries, AnalyseMix works out shares, thresholds, classes and sums per class, and MixAnalysisCsv
 * turns that result into text. The last test hands the text to a Python script, so python3 must be
 * installed.
 */
#include "data/mix_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kalmira::data {
namespace {

struct Case {
  const char* name;
  std::vector<MixFigures> mix;
  std::vector<MixClass> classes;  // expected, in entry order
};

// The arguments are quantity, price and cost, so F(50, 10, 4) has a margin of 6; the tests that
// use it never look at the description.
MixFigures F(float q, double p, float c) { return {"X", q, p, c}; }

using enum MixClass;

// The popularity threshold is 0.7 divided by the number of entries: a single entry has share 1
// against 0.7 and equals its own average margin, hence a Star.
TEST(MixAnalysis, ClassesWorkedOutByHand) {
  const std::vector<Case> cases = {
      // shares .50 .40 .05 .05 against 0.175; weighted margin 417.5 / 100 = 4.175
      {"all four", {F(50, 10, 4), F(40, 5, 4), F(5, 20, 5), F(5, 3, 2.5f)},
       {Star, Plowhorse, Puzzle, Dog}},
      {"one entry", {F(3, 10, 4)}, {Star}},
      // shares 1/3 each against 0.2333; margins 6 1 1 against 16 / 6
      {"equal quantities", {F(2, 10, 4), F(2, 5, 4), F(2, 5, 4)}, {Star, Plowhorse, Plowhorse}},
      // margins -3 and 6 against 1.5
      {"negative margin", {F(10, 2, 5), F(10, 10, 4)}, {Plowhorse, Star}},
      // a quantity of 0 still counts as an entry: threshold 0.7 / 3
      {"zero quantity", {F(10, 10, 4), F(10, 10, 4), F(0, 30, 4)}, {Star, Star, Puzzle}},
      // shares 1/7 1/7 5/7 against 0.2333; equal margins all count as high, although
      // their weighted average comes out one rounding step above each of them
      {"equal margins", {F(0.1f, 0.3, 0.2f), F(0.1f, 0.3, 0.2f), F(0.5f, 0.3, 0.2f)},
       {Puzzle, Puzzle, Star}},
  };
  for (const auto& c : cases) {
    const MixAnalysis a = AnalyseMix(c.mix);
    ASSERT_TRUE(a.classified) << c.name;
    ASSERT_EQ(a.entries.size(), c.classes.size()) << c.name;
    for (std::size_t i = 0; i < c.classes.size(); ++i)
      EXPECT_EQ(MixClassName(a.entries[i].mixClass), MixClassName(c.classes[i]))
          << c.name << " entry " << i + 1;
  }
}

TEST(MixAnalysis, ThresholdsAndClassSummary) {
  const std::vector<MixFigures> mix = {F(50, 10, 4), F(40, 5, 4), F(5, 20, 5), F(5, 3, 2.5f)};
  const MixAnalysis a = AnalyseMix(mix);
  EXPECT_DOUBLE_EQ(a.totalQuantity, 100);
  EXPECT_DOUBLE_EQ(a.popularityThreshold, 0.175);
  EXPECT_DOUBLE_EQ(a.marginThreshold, 4.175);
  EXPECT_DOUBLE_EQ(a.entries[1].share, 0.4);
  // The summary is indexed by the class's enum value. One entry is a Star, giving 50 x 10 = 500 of
  // revenue and 50 x (10 - 4) = 300 of gross profit.
  const auto& star = a.summary[static_cast<int>(Star)];
  EXPECT_EQ(star.count, 1);
  EXPECT_DOUBLE_EQ(star.revenue, 500);
  EXPECT_DOUBLE_EQ(star.grossProfit, 300);
  const auto& dog = a.summary[static_cast<int>(Dog)];
  EXPECT_EQ(dog.count, 1);
  EXPECT_DOUBLE_EQ(dog.revenue, 15);
  EXPECT_DOUBLE_EQ(dog.grossProfit, 2.5);
}

TEST(MixAnalysis, NoQuantityMeansNoClasses) {
  // Neither mix has a total to divide by, so there are no shares and no class may count an entry,
  // yet the CSV must still say why.
  for (const auto& mix : {std::vector<MixFigures>{}, std::vector<MixFigures>{F(0, 10, 4), F(0, 5, 1)}}) {
    const MixAnalysis a = AnalyseMix(mix);
    EXPECT_FALSE(a.classified);
    for (const auto& s : a.summary) EXPECT_EQ(s.count, 0);
    const std::string csv = MixAnalysisCsv(a);
    EXPECT_NE(csv.find("The quantities add up to 0"), std::string::npos);
  }
}

// Python's csv module reads back every field, a comma and a quote in a description
// included.
TEST(MixAnalysis, CsvReadsBackWithPythonsCsvModule) {
  // The rose has share 3 / 5 = 60.00 percent and margin 6 against an average of (18 + 7) / 5 = 5,
  // a Star; the bud vase has share 0.4 against 0.35 but margin 3.5, a Plowhorse. The padding
  // blanks must be gone from the CSV.
  std::vector<MixFigures> mix = {{"Rose, \"deluxe\" vase      ", 3, 10, 4}, {"Bud vase", 2, 5, 1.5f}};
  const std::string csv = MixAnalysisCsv(AnalyseMix(mix));
  ASSERT_EQ(csv.substr(0, 7), "Record,");
  EXPECT_NE(csv.find("\r\n"), std::string::npos);
  testing::TempDirectory dir;
  dir.Write("mix.csv", csv);
  const std::string path = (dir.Path() / "mix.csv").string();
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "assert all(len(r)==11 for r in rows), rows\n"
      "e=rows[1]\n"
      "assert e[1]=='Rose, \"deluxe\" vase', e\n"
      "assert e[3:11]==['3.0','10.00','4.000','6.000','60.00','STAR','30.00','18.00'], e\n"
      "assert rows[2][1]=='Bud vase' and rows[2][8]=='PLOWHORSE', rows[2]\n"
      "assert [r[1] for r in rows if r[0]=='class']==['STAR','PLOWHORSE','PUZZLE','DOG']\n"
      "print('ok')\n";
  dir.Write("check.py", script);
  const std::string scriptPath = (dir.Path() / "check.py").string();
  std::string out;
  // Standard error goes into out as well, so a failed assertion in the script shows its row here.
  EXPECT_EQ(testing::RunCommand("python3 " + scriptPath + " " + path + " 2>&1", out), 0) << out;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace kalmira::data
