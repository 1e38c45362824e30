// The menu-engineering chart drawn with cairo: on a page of a printout, or as an SVG,
// PDF or PNG file of its own.
#pragma once

#include <string>
#include <string_view>

#include "console/cairo_library.h"
#include "data/mix_analysis.h"

namespace kalmira::mix {

// Draws the chart of the analysis on width x height (in the context's units) from the
// origin; title is the mix file's name (code page 437), shown at the top.
void DrawMixChart(const console::CairoFunctions& cairo, cairo_t* cr, double width, double height,
                  const data::MixAnalysis& analysis, std::string_view title = {});

// A chart file's kind, by the ending of its name (any letter case).
enum class ChartFormat { None, Svg, Pdf, Png };
ChartFormat ChartFormatOf(std::string_view fileName);

// The bytes of a chart file of that kind; empty when it could not be made. When the
// cairo library could not be loaded, why (if given) receives the message saying so.
std::string MixChartDocument(ChartFormat format, const data::MixAnalysis& analysis,
                             std::string_view title, std::string* why = nullptr);

}  // namespace kalmira::mix
