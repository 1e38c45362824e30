#include "data/mix_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalmira::data {
namespace {

// Every character 0.6 of the size wide (the test does not need a real font; it needs
// the layout to use the widths it is given).
double FixedWidth(std::string_view utf8, double size, bool bold) {
  std::size_t glyphs = 0;
  for (unsigned char c : utf8) glyphs += (c & 0xC0) != 0x80;
  return glyphs * size * (bold ? 0.7 : 0.6);
}

MixFigures F(std::string descr, float q, double p, float c) { return {std::move(descr), q, p, c}; }

MixChartLayout Lay(const std::vector<MixFigures>& mix, double w = 792, double h = 612) {
  return LayOutMixChart(AnalyseMix(mix), "SPRING.MMX", w, h, 9, FixedWidth);
}

// The boxes no label may overlap: the other labels, every point's marker, the
// thresholds' values and the quadrant names inside the plot.
void ExpectNoOverlaps(const MixChartLayout& l) {
  std::vector<ChartBox> texts, markers;
  for (const auto& c : l.captions) texts.push_back(c.box);
  for (const auto& q : l.quadrants)
    if (q.inside) texts.push_back(q.box);
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) EXPECT_FALSE(Overlap(texts[i], texts[j])) << i << " " << j;
  for (const auto& s : l.shapes)
    if (s.role == "point") markers.push_back(s.box);  // markers may sit on one another
  for (std::size_t i = 0; i < l.labels.size(); ++i) {
    EXPECT_TRUE(Inside(l.labels[i].box, l.plot)) << l.labels[i].text;
    for (const auto& t : texts) EXPECT_FALSE(Overlap(l.labels[i].box, t)) << l.labels[i].text;
    for (const auto& m : markers) EXPECT_FALSE(Overlap(l.labels[i].box, m)) << l.labels[i].text;
    for (std::size_t j = i + 1; j < l.labels.size(); ++j)
      EXPECT_FALSE(Overlap(l.labels[i].box, l.labels[j].box)) << l.labels[i].text << " / " << l.labels[j].text;
  }
}

TEST(MixChart, PointsSitInTheQuadrantOfTheirClass) {
  const std::vector<MixFigures> mix = {F("Vase of tulips", 50, 10, 4), F("Bowl of roses", 40, 5, 4),
                                       F("Orchid in moss", 5, 20, 5), F("Daisy posy", 5, 3, 2.5f)};
  const auto l = Lay(mix);
  ASSERT_TRUE(l.classified);
  ASSERT_EQ(l.points.size(), 4u);
  EXPECT_TRUE(l.thresholdX > l.plot.x && l.thresholdX < l.plot.Right());
  EXPECT_TRUE(l.thresholdY > l.plot.y && l.thresholdY < l.plot.Bottom());
  for (const auto& p : l.points) {
    const bool right = p.x > l.thresholdX, above = p.y < l.thresholdY;  // y grows downwards
    const MixClass expected = right ? (above ? MixClass::Star : MixClass::Plowhorse)
                                    : (above ? MixClass::Puzzle : MixClass::Dog);
    EXPECT_EQ(p.mixClass, expected) << mix[p.entry].description;
    EXPECT_TRUE(Inside({p.x, p.y, 0, 0}, l.plot));
  }
  // more quantity further right, more margin further up
  EXPECT_GT(l.points[0].x, l.points[1].x);
  EXPECT_LT(l.points[2].y, l.points[0].y);
  // Room enough: every label in full, each quadrant named inside its quadrant.
  ASSERT_EQ(l.labels.size(), 4u);
  for (const auto& label : l.labels) {
    EXPECT_FALSE(label.abbreviated);
    EXPECT_EQ(label.text, mix[label.entry].description);
  }
  const char* names[] = {"STAR", "PLOWHORSE", "PUZZLE", "DOG"};
  for (int c = 0; c < kMixClassCount; ++c) {
    EXPECT_EQ(l.quadrants[c].text, names[c]);
    EXPECT_TRUE(l.quadrants[c].inside) << names[c];
  }
  EXPECT_EQ(l.labelsLeftOut, 0);
  ExpectNoOverlaps(l);
}

TEST(MixChart, CrowdedLabelsAreShortenedOrLeftOutButNeverOverlap) {
  // 300 entries spread over the chart: most labels cannot have their full text.
  std::vector<MixFigures> mix;
  for (int i = 0; i < 300; ++i)
    mix.push_back(F("Long description number " + std::to_string(i), static_cast<float>(1 + i * 37 % 101),
                    5.0 + (i * 53 % 97) / 4.0, 4));
  const auto l = Lay(mix);
  ASSERT_EQ(l.points.size(), 300u);
  EXPECT_EQ(l.labels.size() + l.labelsLeftOut, 300u);
  int shortened = 0;
  for (const auto& label : l.labels) shortened += label.abbreviated;
  EXPECT_GT(shortened, 0);
  EXPECT_GT(l.labelsLeftOut, 0);
  ExpectNoOverlaps(l);
  // the chart says how many it left out
  bool noted = false;
  for (const auto& s : l.shapes)
    noted |= s.role == "note" && s.text == std::to_string(l.labelsLeftOut) + " labels left out for lack of room.";
  EXPECT_TRUE(noted);
}

TEST(MixChart, ANameThatDoesNotFitItsQuadrantGoesBesideThePlot) {
  // One entry takes nearly all the quantity: the unpopular quadrants are a thin strip.
  std::vector<MixFigures> mix = {F("Big seller", 5000, 10, 4)};
  for (int i = 0; i < 9; ++i) mix.push_back(F("Other " + std::to_string(i), 1, 5.0 + 2 * i, 3));
  const auto l = Lay(mix, 400, 300);
  for (MixClass c : {MixClass::Puzzle, MixClass::Dog}) {
    const auto& name = l.quadrants[static_cast<int>(c)];
    EXPECT_FALSE(name.inside) << name.text;
    EXPECT_FALSE(Overlap(name.box, l.plot)) << name.text;
    EXPECT_TRUE(Inside(name.box, {0, 0, 400, 300})) << name.text;
  }
  for (int a = 0; a < kMixClassCount; ++a)
    for (int b = a + 1; b < kMixClassCount; ++b)
      EXPECT_FALSE(Overlap(l.quadrants[a].box, l.quadrants[b].box)) << a << " " << b;
  ExpectNoOverlaps(l);
}

TEST(MixChart, LabelsOfDataTextAreUtf8AndShortenedWholeCharacters) {
  // cp437 0x82 is é; the shortened forms cut the stored bytes, never a UTF-8 sequence.
  std::vector<MixFigures> mix = {F("Caf\x82 bouquet \x82\x82\x82\x82\x82\x82\x82   ", 10, 9, 4)};
  const auto texts = Lay(mix).labels;
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Café bouquet ééééééé");
  // far too narrow for the full text: the label is shortened
  const auto narrow = Lay(mix, 170, 200);
  ASSERT_EQ(narrow.labels.size(), 1u) << narrow.labelsLeftOut;
  EXPECT_TRUE(narrow.labels[0].abbreviated);
  const std::string& t = narrow.labels[0].text;
  EXPECT_TRUE(t == "Café bouquet…" || t == "Café b…" || t == "#1") << t;
}

TEST(MixChart, AMixWithoutSharesSaysSoAndHasNoPoints) {
  for (const auto& mix : {std::vector<MixFigures>{}, std::vector<MixFigures>{F("Zero", 0, 5, 1)}}) {
    const auto l = Lay(mix);
    EXPECT_FALSE(l.classified);
    EXPECT_TRUE(l.points.empty());
    bool said = false;
    for (const auto& s : l.shapes) {
      EXPECT_NE(s.role, "threshold");
      said |= s.role == "note";
    }
    EXPECT_TRUE(said);
  }
}

TEST(MixChart, AnEntryWithoutAUsablePriceIsLeftOutAndTheRestStaysOnTheChart) {
  const double blank = -1.7976931348623157e308;  // a blank price as stored
  const auto l = Lay({F("Vase of tulips", 50, 10, 4), F("No price", 5, blank, 2), F("Daisy posy", 5, 3, 2.5f)});
  EXPECT_EQ(l.pointsLeftOut, 1);
  ASSERT_EQ(l.points.size(), 2u);
  for (const auto& p : l.points) EXPECT_TRUE(Inside({p.x, p.y, 0, 0}, l.plot));
  // the weighted average is far below every drawn margin: its line is the plot's foot
  EXPECT_EQ(l.thresholdY, l.plot.Bottom());
  const std::string svg = MixChartSvg(l);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_NE(svg.find(">average margin out of range</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1 entry not shown: share or margin out of range.</text>"), std::string::npos);
}

TEST(MixChart, SvgEscapesTextAndNamesItsShapes) {
  const auto svg = MixChartSvg(Lay({F("Tulip & <iris>", 10, 9, 4), F("Rose \"red\"", 5, 3, 2)}));
  EXPECT_NE(svg.find(">Tulip &amp; &lt;iris&gt;</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">Rose &quot;red&quot;</text>"), std::string::npos);
  EXPECT_EQ(svg.find("Tulip & "), std::string::npos);
}

}  // namespace
}  // namespace kalmira::data
