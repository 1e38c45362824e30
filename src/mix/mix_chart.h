// The menu-engineering chart drawn with cairo: on a page of a printout, or as an SVG,
// PDF or PNG file of its own.
#pragma once

#include <string>
#include <string_view>

#include "data/mix_analysis.h"

typedef struct _cairo cairo_t;

namespace kalmira::mix {

// Draws the chart of the analysis on width x height (in the context's units) from the
// origin; title is the mix file's name (code page 437), shown at the top.
void DrawMixChart(cairo_t* cr, double width, double height, const data::MixAnalysis& analysis,
                  std::string_view title = {});

// A chart file's kind, by the ending of its name (any letter case).
enum class ChartFormat { None, Svg, Pdf, Png };
ChartFormat ChartFormatOf(std::string_view fileName);

// The bytes of a chart file of that kind; empty when it could not be made.
std::string MixChartDocument(ChartFormat format, const data::MixAnalysis& analysis,
                             std::string_view title);

}  // namespace kalmira::mix
