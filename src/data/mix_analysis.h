// Menu-engineering analysis of a product mix: each product's popularity (its share of
// the quantity sold) and contribution margin (price less defined cost) are compared
// with the mix as a whole, which puts it into one of four classes.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix_file.h"

namespace kalmira::data {

// One entry of the mix with the figures the mix screen shows for it.
struct MixFigures {
  std::string description;  // 25 characters as stored
  float quantity = 0;
  double price = 0;  // CurrPrc
  double cost = 0;   // the defined cost, as the mix screen has it
};

enum class MixClass { Star, Plowhorse, Puzzle, Dog };
inline constexpr int kMixClassCount = 4;

// "STAR", "PLOWHORSE", "PUZZLE", "DOG".
std::string_view MixClassName(MixClass c);

struct AnalysedEntry {
  MixFigures figures;
  double margin = 0;       // price - cost
  double share = 0;        // quantity / total quantity
  bool popular = false;    // share >= the popularity threshold
  bool highMargin = false; // margin >= the weighted average margin
  MixClass mixClass = MixClass::Dog;
  double revenue = 0;      // quantity x price
  double grossProfit = 0;  // quantity x margin
};

struct ClassSummary {
  int count = 0;
  double revenue = 0;
  double grossProfit = 0;
};

struct MixAnalysis {
  std::vector<AnalysedEntry> entries;
  double totalQuantity = 0;
  // False when the quantities add up to 0 (or to no number): there are no shares and no
  // classes then.
  bool classified = false;
  double popularityThreshold = 0;  // 0.7 x (1 / number of entries)
  double marginThreshold = 0;      // sum(q x m) / sum(q)
  std::array<ClassSummary, kMixClassCount> summary{};
};

// The rule, in one line (74 characters), as the analysis window states it.
inline constexpr std::string_view kMixAnalysisRule =
    "Popular: share >= 0.7 / entries.  High margin: margin >= weighted average.";

MixAnalysis AnalyseMix(std::span<const MixFigures> entries);

// The figures of an open mix file's entries as its screen shows them (a quantity that is
// no number counts as 0); products holds one per entry.
std::vector<MixFigures> MixFiguresOf(const std::vector<MixEntry>& entries,
                                     const std::vector<MixProduct>& products);

// The analysis as comma-separated values (RFC 4180), a header row first, lines ending in
// CR LF: one row per entry, then one per class and one per threshold.
std::string MixAnalysisCsv(const MixAnalysis& analysis);

}  // namespace kalmira::data
