/*
 * Computes where everything in the chart goes and writes the result out as SVG text.
 * LayOutMixChart fixes the value ranges first, then the plot area, and from there appends shapes
 * through Builder; the order of the appends is the drawing order, so later shapes cover earlier
 * ones. Occupied holds the boxes that point labels must keep clear of, and it has to be filled in
 * order: threshold captions, quadrant names, markers, then the labels themselves. MixChartSvg only
 * translates the finished shapes and takes no decisions about placing.
 */
#include "data/mix_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "console/cp437.h"
#include "console/textlib.h"

namespace kalmira::data {

// The comparisons are strict, so boxes that merely touch do not overlap: one from x = 0 to 10 and
// one from 10 to 20 are clear of each other.
bool Overlap(const ChartBox& a, const ChartBox& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// Shared edges count as inside, so a box lies inside itself.
bool Inside(const ChartBox& inner, const ChartBox& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

namespace {

// A text's box is 1.2 times its size high, the baseline 0.93 of the size below its top
// (the DejaVu faces' ascent).
constexpr double kBoxHeight = 1.2;
constexpr double kAscent = 0.93;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// Margins of this size or more are out of range. The tests ask whether the size is below the
// limit, which is false for NaN, so NaN lands on the out-of-range side too. Plotted points, the
// axis range, the threshold line and its caption all use this one limit and must agree.
constexpr double kLargestMargin = 1e12;

struct ClassColours {
  // The strong shade fills the markers, the pale one the quadrant's area, and the dark one letters
  // its name.
  ChartColour point, tint, name;
};

ClassColours ColoursOf(MixClass c) {
  switch (c) {
    case MixClass::Star: return {{0.93, 0.69, 0.05}, {1.0, 0.96, 0.85}, {0.55, 0.38, 0.0}};
    case MixClass::Plowhorse: return {{0.20, 0.47, 0.80}, {0.89, 0.94, 1.0}, {0.09, 0.25, 0.50}};
    case MixClass::Puzzle: return {{0.60, 0.30, 0.75}, {0.96, 0.91, 0.98}, {0.36, 0.14, 0.46}};
    case MixClass::Dog: return {{0.50, 0.50, 0.50}, {0.94, 0.94, 0.94}, {0.28, 0.28, 0.28}};
  }
  return {};
}

constexpr ChartColour kInk{0.1, 0.1, 0.1};
constexpr ChartColour kGrid{0.82, 0.82, 0.82};
constexpr ChartColour kThreshold{0.75, 0.1, 0.1};

// Ticks every 1, 2 or 5 times a power of ten, about six over the range.
double NiceStep(double span) {
  // The span must be above 0 for the logarithm; the caller widens its ranges to ensure that. A
  // span of 20 gives raw 3.33, magnitude 1 and norm 3.33, hence a step of 5; a span of 0.54 gives
  // raw 0.09, magnitude 0.01 and norm 9, hence 0.1.
  const double raw = span / 6;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

int DecimalsFor(double step) {
  // A step of 0.05 has the logarithm -1.3, whose floor -2 asks for 2 decimals; a step of 5 needs
  // none. The 1e-9 keeps a step of 0.1 at 1 decimal should its logarithm come out a hair below -1.
  return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 4);
}

std::string Percent(double share, int decimals) {
  char text[64];
  // Adding 0.0 turns a negative zero into a plain one. The tick loop can produce it: rounding -0.4
  // steps up gives -0, which would print as "-0%".
  std::snprintf(text, sizeof text, "%.*f%%", decimals, 100.0 * share + 0.0);
  return text;
}

std::string Dollars(double value, int decimals) {
  char text[64];
  // A value that would print as zero loses its sign first: -0.004 with 2 decimals is smaller than
  // 0.005 and becomes "$0.00". Other negatives get the minus before the dollar sign, as in
  // "-$1.50".
  const double rounded = std::fabs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
  std::snprintf(text, sizeof text, "%s$%.*f", rounded < 0 ? "-" : "", decimals, std::fabs(rounded));
  return text;
}

// Boxes already taken, bucketed on a grid so that a candidate is checked only against
// the boxes near it.
class Occupied {
 public:
  // One column and row more than the area needs are kept, so a box ending exactly on the far edge
  // has a cell of its own. A width of 600 with cells of 40 gives 16 columns.
  Occupied(double width, double height, double cell)
      : cell_(cell),
        cols_(std::max(1, static_cast<int>(std::ceil(width / cell)) + 1)),
        rows_(std::max(1, static_cast<int>(std::ceil(height / cell)) + 1)),
        cells_(static_cast<std::size_t>(cols_) * rows_) {}

  // The box is entered in each cell it touches, edges included. Boxes are not removed again, so an
  // index into boxes_ stays valid.
  void Add(const ChartBox& b) {
    const int id = static_cast<int>(boxes_.size());
    boxes_.push_back(b);
    for (int r = Row(b.y); r <= Row(b.Bottom()); ++r)
      for (int c = Col(b.x); c <= Col(b.Right()); ++c) cells_[Cell(r, c)].push_back(id);
  }

  // Two boxes that overlap share at least one cell, so looking through the cells under b is
  // enough. A box that spans several cells may be compared more than once, which does not change
  // the answer.
  bool Free(const ChartBox& b) const {
    for (int r = Row(b.y); r <= Row(b.Bottom()); ++r)
      for (int c = Col(b.x); c <= Col(b.Right()); ++c)
        for (int id : cells_[Cell(r, c)])
          if (Overlap(b, boxes_[id])) return false;
    return true;
  }

 private:
  std::size_t Cell(int r, int c) const { return static_cast<std::size_t>(r) * cols_ + c; }
  // Positions beyond the area fall into the border cells, for adding and for asking alike, so
  // boxes that stick out are still compared.
  int Col(double x) const { return std::clamp(static_cast<int>(std::floor(x / cell_)), 0, cols_ - 1); }
  int Row(double y) const { return std::clamp(static_cast<int>(std::floor(y / cell_)), 0, rows_ - 1); }

  double cell_;
  // Members are initialised in the order of declaration, and cells_ takes its size from these two,
  // so they must stay above it.
  int cols_, rows_;
  std::vector<std::vector<int>> cells_;
  std::vector<ChartBox> boxes_;
};

// Appends finished shapes to the layout it refers to. It holds references only, so the layout and
// the measuring function must outlive it.
struct Builder {
  MixChartLayout& out;
  const ChartTextWidth& measure;

  // x and y are the top left corner, not the baseline; Text derives the baseline from the box.
  ChartBox TextBox(std::string_view text, double size, bool bold, double x, double y) const {
    return {x, y, measure(text, size, bold), kBoxHeight * size};
  }

  // The label's box must already be final. For a vertical text the caller passes it turned, with
  // the line height as its width and the measured length as its height, since nothing is swapped
  // here.
  void Text(const ChartLabel& l, double size, bool bold, ChartColour colour, std::string role,
            bool vertical = false) {
    ChartShape s;
    s.kind = ChartShape::Kind::Text;
    s.box = l.box;
    s.text = l.text;
    s.fontSize = size;
    s.bold = bold;
    s.vertical = vertical;
    s.filled = true;
    s.fill = colour;
    if (vertical) {
      // Turned anticlockwise about its baseline start, the text runs upwards.
      s.x1 = l.box.x + kAscent * size;
      s.y1 = l.box.Bottom();
    } else {
      // At size 10 the box is 12 high and the baseline lies 9.3 below its top.
      s.x1 = l.box.x;
      s.y1 = l.box.y + kAscent * size;
    }
    s.role = std::move(role);
    out.shapes.push_back(std::move(s));
  }

  // A null fill or stroke leaves that part out; both colours are copied, so the pointers are
  // needed only during the call.
  void Rect(const ChartBox& b, const ChartColour* fill, const ChartColour* stroke, std::string role) {
    ChartShape s;
    s.kind = ChartShape::Kind::Rect;
    s.box = b;
    if (fill) s.filled = true, s.fill = *fill;
    if (stroke) s.stroked = true, s.stroke = *stroke;
    s.role = std::move(role);
    out.shapes.push_back(std::move(s));
  }

  void Line(double x1, double y1, double x2, double y2, ChartColour colour, double width,
            bool dashed, std::string role) {
    ChartShape s;
    s.kind = ChartShape::Kind::Line;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    s.box = {std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
    s.stroked = true;
    s.stroke = colour;
    s.strokeWidth = width;
    s.dashed = dashed;
    s.role = std::move(role);
    out.shapes.push_back(std::move(s));
  }
};

// The texts a point's label tries in turn: the description, shortened twice, the
// entry's number.
std::vector<std::string> LabelTexts(std::string_view description, int entry) {
  // For "GRILLED CHICKEN SALAD" as entry 2 the texts are the whole description, "GRILLED CHIC…",
  // "GRILLE…" and "#3".
  std::vector<std::string> texts;
  const std::string full = console::Trim(description);
  if (!full.empty()) texts.push_back(cp437::TextToUtf8(full));
  for (std::size_t keep : {12u, 6u}) {
    // The ellipsis takes one character, so cutting a text of 13 to 12 would gain nothing. The cut
    // is made on code page 437 text, one byte per character, and converted afterwards; cutting the
    // UTF-8 could split a character.
    if (full.size() <= keep + 1) continue;
    const std::string cut = console::Trim(std::string_view(full).substr(0, keep));
    if (!cut.empty()) texts.push_back(cp437::TextToUtf8(cut) + std::string(kEllipsis));
  }
  // The number is added in every case, so the list is not empty even for a blank description.
  texts.push_back("#" + std::to_string(entry + 1));
  return texts;
}

}  // namespace

// The stages depend on each other: ranges give the ticks, the tick widths give the plot's left
// edge, and the plot gives the mapping that all later positions use. An analysis without classes
// still gets its axes, over stand-by ranges, and a note in place of points.
MixChartLayout LayOutMixChart(const MixAnalysis& a, std::string_view title, double width,
                              double height, double fs, const ChartTextWidth& measure) {
  MixChartLayout out;
  out.width = width;
  out.height = height;
  out.classified = a.classified;
  Builder b{out, measure};

  const double pad = fs;
  const double titleSize = 1.4 * fs;
  const double nameSize = 1.3 * fs;
  const double row = 1.25 * fs;
  const double nameRow = 1.25 * nameSize;
  const ChartColour white{1, 1, 1};
  b.Rect({0, 0, width, height}, &white, nullptr, "background");

  const std::string titleText =
      "Menu engineering" + (title.empty() ? std::string() : ": " + cp437::TextToUtf8(console::Trim(title)));
  b.Text({titleText, b.TextBox(titleText, titleSize, true, pad, pad)}, titleSize, true, kInk, "title");

  // The ranges: shares from 0, with room for the threshold to sit well inside; margins
  // over the entries' spread and the average.
  std::vector<int> plotted;
  // Without plotted entries these stay 0 and the widening below supplies a usable range.
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  bool any = false;
  for (int i = 0; a.classified && i < static_cast<int>(a.entries.size()); ++i) {
    const auto& e = a.entries[i];
    // A margin no number, or beyond any price (a blank price read as the most negative
    // number), would leave no room for the others: such an entry is not drawn.
    if (!std::isfinite(e.share) || !(std::fabs(e.margin) < kLargestMargin)) {
      ++out.pointsLeftOut;
      continue;
    }
    plotted.push_back(i);
    // The share axis starts at 0 unless a negative share pulls it further left.
    xlo = std::min(xlo, e.share);
    xhi = std::max(xhi, e.share);
    // The first plotted entry sets both ends, so the margin axis is not forced to include 0.
    ylo = any ? std::min(ylo, e.margin) : e.margin;
    yhi = any ? std::max(yhi, e.margin) : e.margin;
    any = true;
  }
  // The average joins the range so that its line falls within the plot even where the points lie
  // to one side of it.
  if (a.classified && std::fabs(a.marginThreshold) < kLargestMargin) {
    ylo = any ? std::min(ylo, a.marginThreshold) : a.marginThreshold;
    yhi = any ? std::max(yhi, a.marginThreshold) : a.marginThreshold;
  }
  // Twice the threshold puts its line no further right than about the middle when no share is
  // negative. With 4 entries and a largest share of 0.3, 2 x 0.175 = 0.35 wins, the axis ends at
  // 0.378 and the line stands at 46% of the width. The 1e-6 keeps the range above 0 when there are
  // no shares.
  xhi = std::max({xhi, 2 * a.popularityThreshold, 1e-6}) * 1.08;
  if (xlo < 0) xlo *= 1.08;
  {
    const double span = yhi - ylo;
    // Equal margins leave no spread to divide by, so the range becomes one dollar either side:
    // 2.50 is drawn on an axis from 1.50 to 3.50. Otherwise 8% of the spread keeps the outermost
    // points off the frame.
    if (!(span > 1e-9 * std::max(1.0, std::fabs(yhi)))) {
      ylo -= 1;
      yhi += 1;
    } else {
      ylo -= 0.08 * span;
      yhi += 0.08 * span;
    }
  }

  // Ticks of the margin axis first: their width sets the left edge of the plot.
  const double yStep = NiceStep(yhi - ylo), xStep = NiceStep(xhi - xlo);
  // Shares are fractions but are printed as percentages, so their decimals follow from 100 times
  // the step: 0.05 is a step of 5% and needs none.
  const int yDecimals = DecimalsFor(yStep), xDecimals = std::max(0, DecimalsFor(xStep * 100));
  std::vector<std::pair<double, std::string>> yTicks, xTicks;
  // Starts at the first multiple of the step within the range: from 1.2 with a step of 0.5 that is
  // 1.5. The small allowance at the end keeps the last tick when repeated addition has carried it
  // just past the range.
  for (double v = std::ceil(ylo / yStep) * yStep; v <= yhi + 1e-9 * yStep; v += yStep)
    yTicks.emplace_back(v, Dollars(v, yDecimals));
  for (double v = std::ceil(xlo / xStep) * xStep; v <= xhi + 1e-9 * xStep; v += xStep)
    xTicks.emplace_back(v, Percent(v, xDecimals));
  double tickWidth = 0;
  for (const auto& t : yTicks) tickWidth = std::max(tickWidth, measure(t.second, fs, false));

  // A row for quadrant names is reserved above the plot, and another below it, whether or not they
  // are used; names that do not fit in their quadrant go there.
  const double top = pad + 1.25 * titleSize + nameRow;
  const double bottom = height - pad - row /*note*/ - nameRow - row /*axis title*/ - row - 4 /*ticks*/;
  const double left = pad + row + tickWidth + 6;
  const double right = width - pad - 2 * fs;
  // At least 1 each way, so a very small area cannot give the plot a zero or negative size.
  out.plot = {left, top, std::max(1.0, right - left), std::max(1.0, bottom - top)};
  const ChartBox& plot = out.plot;
  // X and Y map values to chart coordinates and rely on the widened ranges, whose spans are above
  // 0. With a range of 0 to 0.378 and a plot 400 wide starting at 60, a share of 0.175 lands at
  // about 245.
  auto X = [&](double v) { return plot.x + (v - xlo) / (xhi - xlo) * plot.w; };
  // Counted up from the bottom, because y grows downwards while larger margins belong higher.
  auto Y = [&](double v) { return plot.Bottom() - (v - ylo) / (yhi - ylo) * plot.h; };

  if (a.classified) {
    out.thresholdX = X(a.popularityThreshold);
    // An average beyond the drawn range (one entry without a price) lies past an edge.
    out.thresholdY = std::fabs(a.marginThreshold) < kLargestMargin ? Y(a.marginThreshold)
                     : a.marginThreshold < 0                       ? plot.Bottom()
                                                                   : plot.y;
  }
  const double tx = out.thresholdX, ty = out.thresholdY;
  // The threshold lines are the inner edges, so the four areas meet there: popular lies to the
  // right, high margin above.
  auto QuadrantOf = [&](MixClass c) -> ChartBox {
    const bool popular = c == MixClass::Star || c == MixClass::Plowhorse;
    const bool high = c == MixClass::Star || c == MixClass::Puzzle;
    const double x0 = popular ? tx : plot.x, x1 = popular ? plot.Right() : tx;
    const double y0 = high ? plot.y : ty, y1 = high ? ty : plot.Bottom();
    return {x0, y0, x1 - x0, y1 - y0};
  };

  // The tints come before the grid and frame, which would otherwise be painted over.
  if (a.classified) {
    for (int c = 0; c < kMixClassCount; ++c) {
      const ChartColour tint = ColoursOf(static_cast<MixClass>(c)).tint;
      b.Rect(QuadrantOf(static_cast<MixClass>(c)), &tint, nullptr, "quadrant-area");
    }
  }
  for (const auto& t : yTicks) b.Line(plot.x, Y(t.first), plot.Right(), Y(t.first), kGrid, 0.5, false, "grid");
  for (const auto& t : xTicks) b.Line(X(t.first), plot.y, X(t.first), plot.Bottom(), kGrid, 0.5, false, "grid");
  b.Rect(plot, nullptr, &kInk, "frame");

  // Tick values and the axes' names.
  double lastRight = -1e300;
  for (const auto& t : xTicks) {
    const double w = measure(t.second, fs, false);
    ChartBox box{X(t.first) - w / 2, plot.Bottom() + 4, w, kBoxHeight * fs};
    if (box.x < lastRight + fs / 2) continue;  // crowded: every other value
    lastRight = box.Right();
    b.Text({t.second, box}, fs, false, kInk, "tick");
  }
  for (const auto& t : yTicks) {
    const double w = measure(t.second, fs, false);
    b.Text({t.second, {plot.x - 4 - w, Y(t.first) - kBoxHeight * fs / 2, w, kBoxHeight * fs}}, fs, false, kInk,
           "tick");
  }
  const std::string xTitle = "Share of the quantity";
  const double xTitleW = measure(xTitle, fs, false);
  b.Text({xTitle, {plot.x + (plot.w - xTitleW) / 2, plot.Bottom() + 4 + row, xTitleW, kBoxHeight * fs}}, fs,
         false, kInk, "axis");
  const std::string yTitle = "Margin (price less defined cost)";
  const double yTitleW = measure(yTitle, fs, false);
  b.Text({yTitle, {pad, plot.y + (plot.h - yTitleW) / 2, kBoxHeight * fs, yTitleW}}, fs, false, kInk, "axis",
         true);

  // Stops before anything that needs shares or thresholds, so points, labels and captions stay
  // empty and the quadrant names blank.
  if (!a.classified) {
    const std::string says = a.entries.empty() ? "The mix has no entries." : "The quantities add up to 0: no shares or classes.";
    const double w = measure(says, fs * 1.2, false);
    b.Text({says, {plot.x + (plot.w - w) / 2, plot.y + plot.h / 2 - fs, w, kBoxHeight * 1.2 * fs}}, 1.2 * fs,
           false, kInk, "note");
    return out;
  }

  b.Line(tx, plot.y, tx, plot.Bottom(), kThreshold, 1.5, true, "threshold");
  b.Line(plot.x, ty, plot.Right(), ty, kThreshold, 1.5, true, "threshold");

  // Only captions, names inside quadrants, markers and point labels are entered. Tick values and
  // axis titles need no entry, as point labels must lie within the plot.
  Occupied taken(width, height, std::max(16.0, 4 * fs));

  // The thresholds' values beside their lines: the popularity one at the foot of its
  // line, the margin one above the left end of its own (below when there is no room).
  {
    const std::string xText = "popular from " + Percent(a.popularityThreshold, 1);
    ChartBox xb = b.TextBox(xText, fs, false, tx + 3, plot.Bottom() - kBoxHeight * fs - 2);
    // A caption that would run past the right edge moves to the left of its line; the next step
    // then keeps it from starting left of the plot, even if it crosses the line.
    if (xb.Right() > plot.Right()) xb.x = tx - 3 - xb.w;
    xb.x = std::max(xb.x, plot.x + 1);
    const std::string yText = "average margin " + (std::fabs(a.marginThreshold) < kLargestMargin
                                                        ? Dollars(a.marginThreshold, 2)
                                                        : std::string("out of range"));
    ChartBox yb = b.TextBox(yText, fs, false, plot.x + 3, ty - kBoxHeight * fs - 1);
    if (yb.y < plot.y) yb.y = ty + 1;
    // When the two captions collide, the margin one moves to the right end of its line.
    if (Overlap(xb, yb)) yb.x = std::max(plot.x + 1, plot.Right() - 3 - yb.w);
    out.captions = {{xText, xb}, {yText, yb}};
    for (const auto& c : out.captions) {
      taken.Add(c.box);
      b.Text(c, fs, false, kThreshold, "caption");
    }
  }

  // Each quadrant's name in its outer corner when it fits there, else beside the plot
  // on the quadrant's side (above for the high-margin ones, below for the others).
  for (int c = 0; c < kMixClassCount; ++c) {
    const MixClass cls = static_cast<MixClass>(c);
    const bool popular = cls == MixClass::Star || cls == MixClass::Plowhorse;
    const bool high = cls == MixClass::Star || cls == MixClass::Puzzle;
    const ChartBox q = QuadrantOf(cls);
    // Stored under the class's enum value, the order in which the layout promises them.
    ChartLabel& name = out.quadrants[c];
    name.text = std::string(MixClassName(cls));
    const double w = measure(name.text, nameSize, true), h = kBoxHeight * nameSize;
    const double inset = fs / 2;
    name.box = {popular ? q.Right() - inset - w : q.x + inset, high ? q.y + inset : q.Bottom() - inset - h, w, h};
    // A name has to fit its quadrant whole and miss the captions and the names placed before it.
    name.inside = Inside(name.box, q) && taken.Free(name.box);
    if (name.inside) {
      taken.Add(name.box);
    } else {
      // Below the plot, the tick values and the axis title take the first two rows, so the name
      // goes under them. It is not entered as taken because point labels stay inside the plot.
      const double y = high ? plot.y - nameRow : plot.Bottom() + 4 + 2 * row;
      name.box = {popular ? plot.Right() - w : plot.x, y, w, h};
    }
    b.Text(name, nameSize, true, ColoursOf(cls).name, "quadrant");
  }

  // The points; their markers are taken before any label is placed.
  const double radius = std::max(2.0, 0.35 * fs);
  for (int i : plotted) {
    const auto& e = a.entries[i];
    // The point keeps its index into the analysis, since entries left out make positions in the
    // two lists differ.
    out.points.push_back({X(e.share), Y(e.margin), i, e.mixClass});
    const auto& p = out.points.back();
    taken.Add({p.x - radius, p.y - radius, 2 * radius, 2 * radius});
  }
  for (const auto& p : out.points) {
    ChartShape s;
    s.kind = ChartShape::Kind::Circle;
    s.x1 = p.x, s.y1 = p.y, s.r = radius;
    s.box = {p.x - radius, p.y - radius, 2 * radius, 2 * radius};
    s.filled = s.stroked = true;
    s.fill = ColoursOf(p.mixClass).point;
    s.stroke = kInk;
    s.strokeWidth = 0.6;
    s.role = "point";
    out.shapes.push_back(std::move(s));
  }

  // Labels, the entries with the most revenue first: each takes the first free place
  // around its point with the longest text that fits.
  std::vector<int> order(out.points.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps entries of equal revenue in mix order, so the same input gives the same
  // labels.
  std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
    return a.entries[out.points[l].entry].revenue > a.entries[out.points[r].entry].revenue;
  });
  const double gap = radius + 2, diag = 0.7 * gap, h = kBoxHeight * fs;
  // Thin boxes around the threshold lines, 2 units across. They are tested apart from the taken
  // boxes because a label may cross a line when nothing better is free.
  const ChartBox lineX{tx - 1, plot.y, 2, plot.h}, lineY{plot.x, ty - 1, plot.w, 2};
  for (int k : order) {
    const auto& p = out.points[k];
    bool placed = false;
    const auto texts = LabelTexts(a.entries[p.entry].figures.description, p.entry);
    // The places are tried with and without crossing before the text is shortened, so a longer
    // label across a threshold line wins over a shorter one clear of it.
    for (std::size_t t = 0; t < texts.size() && !placed; ++t) {
      const double w = measure(texts[t], fs, false);
      // The order is the preference: right, left, above, below, then the corners.
      const ChartBox candidates[] = {
          {p.x + gap, p.y - h / 2, w, h},          {p.x - gap - w, p.y - h / 2, w, h},
          {p.x - w / 2, p.y - gap - h, w, h},      {p.x - w / 2, p.y + gap, w, h},
          {p.x + diag, p.y - diag - h, w, h},      {p.x + diag, p.y + diag, w, h},
          {p.x - diag - w, p.y - diag - h, w, h},  {p.x - diag - w, p.y + diag, w, h},
      };
      // A place off the threshold lines first, where the label reads best.
      for (int crossing = 0; crossing < 2 && !placed; ++crossing) {
        for (const auto& box : candidates) {
          if (!Inside(box, plot) || !taken.Free(box)) continue;
          if (!crossing && (Overlap(box, lineX) || Overlap(box, lineY))) continue;
          // Entered at once, so the labels of entries with less revenue have to avoid it.
          taken.Add(box);
          out.labels.push_back({texts[t], box, p.entry, t > 0});
          placed = true;
          break;
        }
      }
    }
    // Counted once per point, after every text has failed; the marker is drawn regardless.
    if (!placed) ++out.labelsLeftOut;
  }
  // Added after the markers, so the labels are drawn on top.
  for (const auto& l : out.labels) b.Text(l, fs, false, kInk, "label");

  std::string note;
  if (out.labelsLeftOut > 0)
    note = std::to_string(out.labelsLeftOut) + (out.labelsLeftOut == 1 ? " label" : " labels") +
           " left out for lack of room.";
  // Both messages share one line, parted by two blanks.
  if (out.pointsLeftOut > 0)
    note += (note.empty() ? "" : "  ") + std::to_string(out.pointsLeftOut) +
            (out.pointsLeftOut == 1 ? " entry" : " entries") + " not shown: share or margin out of range.";
  if (!note.empty())
    b.Text({note, b.TextBox(note, fs, false, pad, height - pad - kBoxHeight * fs)}, fs, false, kInk, "note");
  return out;
}

namespace {

// Two decimals for each coordinate; adding 0.0 keeps a negative zero from printing as "-0.00".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v + 0.0);
  return text;
}

// Components must lie between 0 and 1, or they would not fit two hex digits. The Star marker's
// 0.93, 0.69 and 0.05 become 237, 176 and 13, written "#edb00d".
std::string Rgb(const ChartColour& c) {
  char text[32];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
  return text;
}

// Works in a single pass, so the ampersands it writes are not escaped again. Bytes of multi-byte
// UTF-8 characters match none of the cases and go through unchanged.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

}  // namespace

// The viewBox repeats the width and height, so one layout unit is one point on the page.
std::string MixChartSvg(const MixChartLayout& layout) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Num(layout.width) + "pt\" height=\"" + Num(layout.height) + "pt\" viewBox=\"0 0 " +
                    Num(layout.width) + " " + Num(layout.height) + "\" version=\"1.1\">\n";
  for (const auto& s : layout.shapes) {
    // "none" has to be written out: SVG fills with black by default, and the unfilled frame would
    // hide the tints and the grid.
    std::string paint = " fill=\"" + (s.filled ? Rgb(s.fill) : std::string("none")) + "\"";
    if (s.stroked) {
      paint += " stroke=\"" + Rgb(s.stroke) + "\" stroke-width=\"" + Num(s.strokeWidth) + "\"";
      if (s.dashed) paint += " stroke-dasharray=\"6 4\"";
    }
    const std::string role = " class=\"" + s.role + "\"";
    switch (s.kind) {
      case ChartShape::Kind::Rect:
        svg += "<rect" + role + " x=\"" + Num(s.box.x) + "\" y=\"" + Num(s.box.y) + "\" width=\"" + Num(s.box.w) +
               "\" height=\"" + Num(s.box.h) + "\"" + paint + "/>\n";
        break;
      case ChartShape::Kind::Line:
        svg += "<line" + role + " x1=\"" + Num(s.x1) + "\" y1=\"" + Num(s.y1) + "\" x2=\"" + Num(s.x2) + "\" y2=\"" +
               Num(s.y2) + "\"" + paint + "/>\n";
        break;
      case ChartShape::Kind::Circle:
        svg += "<circle" + role + " cx=\"" + Num(s.x1) + "\" cy=\"" + Num(s.y1) + "\" r=\"" + Num(s.r) + "\"" + paint +
               "/>\n";
        break;
      case ChartShape::Kind::Text:
        // A vertical text is turned by -90 degrees about its own baseline start, which is the
        // point Text chose at the bottom of the box, so it reads upwards.
        svg += "<text" + role + " x=\"" + Num(s.x1) + "\" y=\"" + Num(s.y1) +
               "\" font-family=\"DejaVu Sans\" font-size=\"" + Num(s.fontSize) + "\"" +
               (s.bold ? " font-weight=\"bold\"" : "") +
               (s.vertical ? " transform=\"rotate(-90 " + Num(s.x1) + " " + Num(s.y1) + ")\"" : "") + paint + ">" +
               XmlEscaped(s.text) + "</text>\n";
        break;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace kalmira::data
