/*
 * Turns mix entries into figures, sorts them into classes and writes the result as rows of text.
 * MixFiguresOf pairs entries with products by index; its result feeds AnalyseMix, which needs two
 * passes because both thresholds rest on totals over the whole mix; MixAnalysisCsv then reads the
 * finished analysis. The flag classified links the last two: while it is false, shares, thresholds
 * and class sums keep their zeros and the rows leave them out.
 */
#include "data/mix_analysis.h"

#include <cmath>

#include "data/csv.h"

namespace kalmira::data {

namespace {

// Shares and margins are sums of products of binary fractions; a comparison with the
// threshold allows for the rounding of those sums, so equal margins all count as high
// and equal quantities all count as popular.
bool AtLeast(double value, double threshold) {
  // The slack is 1e-9 for thresholds up to 1 in size and grows with larger ones: 2e-6 for 2000.
  const double slack = 1e-9 * std::fmax(1.0, std::fabs(threshold));
  return value >= threshold - slack;
}

// A figure with the places the screens show it with, rounded as their masks round it.
std::string Fixed(double value, int decimals) { return csv::Decimal(value, decimals); }

// A description without its padding: the blanks it ends with.
std::string Trimmed(std::string_view text) {
  // An all-blank text finds no last character and gives an empty string; leading blanks stay.
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

}  // namespace

std::string_view MixClassName(MixClass c) {
  switch (c) {
    case MixClass::Star: return "STAR";
    case MixClass::Plowhorse: return "PLOWHORSE";
    case MixClass::Puzzle: return "PUZZLE";
    case MixClass::Dog: return "DOG";
  }
  return "DOG";
}

MixAnalysis AnalyseMix(std::span<const MixFigures> entries) {
  MixAnalysis a;
  double weighted = 0;
  for (const auto& e : entries) {
    AnalysedEntry out;
    out.figures = e;
    out.margin = e.price - e.cost;
    out.revenue = static_cast<double>(e.quantity) * e.price;
    out.grossProfit = static_cast<double>(e.quantity) * out.margin;
    a.totalQuantity += e.quantity;
    weighted += out.grossProfit;
    a.entries.push_back(std::move(out));
  }
  // Leaving here keeps each entry's margin, revenue and gross profit, which need no total. NaN
  // passes the comparison with 0, so the test for a finite number has to catch it.
  if (a.entries.empty() || !(a.totalQuantity != 0) || !std::isfinite(a.totalQuantity)) return a;
  a.classified = true;
  // With 4 entries this is 0.7 x 0.25 = 0.175, a share of 17.5%.
  a.popularityThreshold = 0.7 * (1.0 / static_cast<double>(a.entries.size()));
  // 10 sold at a margin of 2 and 30 at a margin of 4 give (20 + 120) / 40 = 3.5, not the plain
  // average 3.
  a.marginThreshold = weighted / a.totalQuantity;
  for (auto& e : a.entries) {
    e.share = e.figures.quantity / a.totalQuantity;
    e.popular = AtLeast(e.share, a.popularityThreshold);
    e.highMargin = AtLeast(e.margin, a.marginThreshold);
    e.mixClass = e.popular ? (e.highMargin ? MixClass::Star : MixClass::Plowhorse)
                           : (e.highMargin ? MixClass::Puzzle : MixClass::Dog);
    // The enum's value is the index, so MixClass must count from 0 without gaps and agree with
    // kMixClassCount.
    auto& s = a.summary[static_cast<int>(e.mixClass)];
    ++s.count;
    s.revenue += e.revenue;
    s.grossProfit += e.grossProfit;
  }
  return a;
}

std::vector<MixFigures> MixFiguresOf(const std::vector<MixEntry>& entries,
                                     const std::vector<MixProduct>& products) {
  std::vector<MixFigures> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    MixFigures f;
    f.description = entries[i].description;
    f.quantity = static_cast<float>(MixQuantity(entries[i]));
    // An entry without a product at its index keeps price and cost 0.
    if (i < products.size()) {
      f.price = products[i].record.CurrPrc;
      f.cost = products[i].definedCost;
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::string MixAnalysisCsv(const MixAnalysis& a) {
  std::string out;
  csv::AppendRow(out, {"Record", "Description", "Count", "Quantity", "Price", "Cost", "Margin",
               "Share %", "Class", "Revenue", "Gross profit"});
  for (const auto& e : a.entries) {
    csv::AppendRow(out, {"entry", Trimmed(e.figures.description), "1", Fixed(e.figures.quantity, 1),
                 Fixed(e.figures.price, 2), Fixed(e.figures.cost, 3), Fixed(e.margin, 3),
                 a.classified ? Fixed(100.0 * e.share, 2) : "",
                 a.classified ? std::string(MixClassName(e.mixClass)) : "",
                 Fixed(e.revenue, 2), Fixed(e.grossProfit, 2)});
  }
  if (!a.classified) {
    // Blank fields bring this row to the header's eleven columns, as in the rows below.
    csv::AppendRow(out, {"note", "The quantities add up to 0: no shares or classes.", "", "", "", "",
                 "", "", "", "", ""});
    return out;
  }
  for (int c = 0; c < kMixClassCount; ++c) {
    const auto& s = a.summary[c];
    const std::string name(MixClassName(static_cast<MixClass>(c)));
    csv::AppendRow(out, {"class", name, std::to_string(s.count), "", "", "", "", "", name,
                 Fixed(s.revenue, 2), Fixed(s.grossProfit, 2)});
  }
  // Each threshold stands in the column it is compared with: popularity under Share %, in percent,
  // and the average under Margin.
  csv::AppendRow(out, {"threshold", "popularity (70% of 1/entries)", "", "", "", "", "",
               Fixed(100.0 * a.popularityThreshold, 2), "", "", ""});
  csv::AppendRow(out, {"threshold", "margin (weighted average)", "", "", "", "",
               Fixed(a.marginThreshold, 3), "", "", "", ""});
  return out;
}

}  // namespace kalmira::data
