// The menu-engineering chart of a product mix: each entry a labelled point at (share of
// the quantity, margin), the two thresholds as lines that divide the plot into the four
// classes, each quadrant named. The layout is computed here, without any drawing
// library: it ends in a list of shapes that a renderer draws as they stand (cairo for
// PDF and PNG, the SVG text below).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix_analysis.h"

namespace kalmira::data {

// A rectangle, origin at the top left, y growing downwards.
struct ChartBox {
  double x = 0, y = 0, w = 0, h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
};
bool Overlap(const ChartBox& a, const ChartBox& b);
bool Inside(const ChartBox& inner, const ChartBox& outer);

struct ChartColour {
  double r = 0, g = 0, b = 0;
};

// One thing to draw. Rect: box; Line: (x1, y1) to (x2, y2); Circle: centre (x1, y1),
// radius r; Text: the UTF-8 text with its baseline starting at (x1, y1), turned a
// quarter anticlockwise when vertical. The role names what it shows ("point",
// "threshold", "quadrant", "label", ...), for readers of the SVG.
struct ChartShape {
  enum class Kind { Rect, Line, Circle, Text };
  Kind kind = Kind::Rect;
  ChartBox box;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;
  bool filled = false, stroked = false;
  ChartColour fill, stroke;
  double strokeWidth = 1;
  bool dashed = false;
  std::string text;
  double fontSize = 0;
  bool bold = false, vertical = false;
  std::string role;
};

// The advance width of a UTF-8 text in the chart's font at a size.
using ChartTextWidth = std::function<double(std::string_view utf8, double size, bool bold)>;

struct ChartLabel {
  std::string text;  // UTF-8
  ChartBox box;
  int entry = -1;    // index into the analysis' entries; -1 for texts of the chart itself
  bool abbreviated = false;
  bool inside = true;  // quadrant names: inside their quadrant, else beside the plot
};

struct MixChartLayout {
  double width = 0, height = 0;
  ChartBox plot;          // the area the points and quadrants fill
  bool classified = false;
  double thresholdX = 0;  // the popularity threshold's line, in chart coordinates
  double thresholdY = 0;  // the margin threshold's line
  struct Point {
    double x = 0, y = 0;
    int entry = 0;
    MixClass mixClass = MixClass::Dog;
  };
  std::vector<Point> points;  // one per entry with finite figures, in entry order
  std::array<ChartLabel, kMixClassCount> quadrants;  // indexed by MixClass
  std::vector<ChartLabel> captions;  // the two thresholds' values
  std::vector<ChartLabel> labels;    // the points' labels that found room
  int labelsLeftOut = 0;             // points whose label found no room at any length
  int pointsLeftOut = 0;             // entries whose share or margin is no number or too large
  std::vector<ChartShape> shapes;    // everything, in drawing order
};

// Lays the chart out on a width x height area (points, or pixels) with labels of the
// given font size; title is code page 437 text shown at the top (the mix file's name).
// A point's label is its description; where that finds no free room beside the point
// it is shortened, and at last replaced by the entry's number in the mix ("#3"). No
// label overlaps another label, a point, a threshold's value or a quadrant's name.
MixChartLayout LayOutMixChart(const MixAnalysis& analysis, std::string_view title, double width,
                              double height, double fontSize, const ChartTextWidth& textWidth);

// The chart as an SVG document, its texts as text elements in the DejaVu Sans font.
std::string MixChartSvg(const MixChartLayout& layout);

}  // namespace kalmira::data
