/*
 * Paints the menu-engineering chart through cairo and makes whole chart files of it.
 * data::LayOutMixChart places the shapes, using text widths measured here on a cairo context, and
 * Render paints them in the order of the list. Printed pages, PDF and PNG go through DrawMixChart;
 * for SVG cairo only measures and data::MixChartSvg writes the text. Cairo is reached through a
 * table of functions that may be unavailable at run time, so the table is passed along to each
 * helper that needs it.
 */
#include "mix/mix_chart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>

#include "data/mix_chart.h"

namespace kalmira::mix {

namespace {

constexpr const char* kFont = "DejaVu Sans";
// The chart's own size when it is a file: a landscape page in points (PNG pixels at
// twice that).
constexpr double kChartWidth = 792, kChartHeight = 612, kPngScale = 2;

// One 64th of the shorter side, held between 6 and 14. A chart file of 792 by 612 gets 612 / 64 =
// 9.56.
double FontSizeFor(double width, double height) {
  return std::clamp(std::min(width, height) / 64.0, 6.0, 14.0);
}

// Measuring and painting both set the font here; if they differed, texts would no longer fit the
// places the layout gave them.
void SetFont(const console::CairoFunctions& cairo, cairo_t* cr, double size, bool bold) {
  cairo.select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo.set_font_size(cr, size);
}

// Text widths as cairo sets them on the context's font machinery.
data::ChartTextWidth Measure(const console::CairoFunctions& cairo, cairo_t* cr) {
  // The returned function refers to the table and the context and must not outlive either. Save
  // and restore leave the context's own font as it was.
  return [&cairo, cr](std::string_view text, double size, bool bold) {
    cairo.save(cr);
    SetFont(cairo, cr, size, bold);
    cairo_text_extents_t extents;
    // A string_view need not end in a zero byte, which text_extents relies on, hence the copy.
    const std::string s(text);
    cairo.text_extents(cr, s.c_str(), &extents);
    cairo.restore(cr);
    // The advance counts leading and trailing blanks, which the inked width would leave out.
    return extents.x_advance;
  };
}

void Colour(const console::CairoFunctions& cairo, cairo_t* cr, const data::ChartColour& c) {
  cairo.set_source_rgb(cr, c.r, c.g, c.b);
}

void Render(const console::CairoFunctions& cairo, cairo_t* cr, const data::MixChartLayout& layout) {
  using Kind = data::ChartShape::Kind;
  // Later shapes cover earlier ones. Each is painted between save and restore, so its colour,
  // dash, line width and rotation do not reach the next.
  for (const auto& s : layout.shapes) {
    cairo.save(cr);
    // Restore does not bring back the path, and show_text leaves a current point behind its text.
    // Without a new path, a circle after a text would begin with a line from that point.
    cairo.new_path(cr);
    if (s.kind == Kind::Text) {
      Colour(cairo, cr, s.fill);
      SetFont(cairo, cr, s.fontSize, s.bold);
      cairo.translate(cr, s.x1, s.y1);
      // The y axis points down, so the negative quarter turn makes the text read upwards. The
      // translation before it makes the text turn about its own starting point.
      if (s.vertical) cairo.rotate(cr, -std::numbers::pi / 2);
      cairo.move_to(cr, 0, 0);
      cairo.show_text(cr, s.text.c_str());
      cairo.restore(cr);
      continue;
    }
    if (s.kind == Kind::Rect) cairo.rectangle(cr, s.box.x, s.box.y, s.box.w, s.box.h);
    if (s.kind == Kind::Line) {
      cairo.move_to(cr, s.x1, s.y1);
      cairo.line_to(cr, s.x2, s.y2);
    }
    if (s.kind == Kind::Circle) cairo.arc(cr, s.x1, s.y1, s.r, 0, 2 * std::numbers::pi);
    if (s.filled) {
      Colour(cairo, cr, s.fill);
      // A plain fill uses up the path, so a shape that also has an outline must keep it for the
      // stroke.
      s.stroked ? cairo.fill_preserve(cr) : cairo.fill(cr);
    }
    if (s.stroked) {
      Colour(cairo, cr, s.stroke);
      cairo.set_line_width(cr, s.strokeWidth);
      const double dash[] = {6, 4};
      if (s.dashed) cairo.set_dash(cr, dash, 2, 0);
      cairo.stroke(cr);
    }
    cairo.restore(cr);
  }
}

// Cairo hands over the file in pieces, so each call appends to the string that closure points to.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The deleter carries the function table because the destroy function is reached through it. The
// table must outlive each handle made with it.
struct SurfaceFree {
  const console::CairoFunctions* cairo;
  void operator()(cairo_surface_t* s) const { cairo->surface_destroy(s); }
};
struct ContextFree {
  const console::CairoFunctions* cairo;
  void operator()(cairo_t* c) const { cairo->destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

}  // namespace

void DrawMixChart(const console::CairoFunctions& cairo, cairo_t* cr, double width, double height,
                  const data::MixAnalysis& analysis, std::string_view title) {
  const auto layout =
      data::LayOutMixChart(analysis, title, width, height, FontSizeFor(width, height), Measure(cairo, cr));
  cairo.save(cr);
  Render(cairo, cr, layout);
  cairo.restore(cr);
}

ChartFormat ChartFormatOf(std::string_view name) {
  const auto dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "charts.svg/plan" has no
  // ending.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return ChartFormat::None;
  std::string ending;
  // tolower is undefined for negative values, which letters above 127 can have as plain char.
  for (char c : name.substr(dot + 1)) ending += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == "svg") return ChartFormat::Svg;
  if (ending == "pdf") return ChartFormat::Pdf;
  if (ending == "png") return ChartFormat::Png;
  return ChartFormat::None;
}

std::string MixChartDocument(ChartFormat format, const data::MixAnalysis& analysis, std::string_view title,
                             std::string* why) {
  if (format == ChartFormat::None) return {};
  const console::CairoLibrary& library = console::Cairo();
  if (library.Functions() == nullptr) {
    if (why != nullptr) *why = library.Missing("the chart");
    return {};
  }
  const console::CairoFunctions& cairo = *library.Functions();
  const SurfaceFree surfaceFree{&cairo};
  const ContextFree contextFree{&cairo};
  std::string bytes;
  switch (format) {
    case ChartFormat::None: return {};
    case ChartFormat::Svg: {
      // Texts stay texts in the SVG (cairo's own SVG surface would turn them into
      // outlines); cairo only measures them.
      Surface scratch(cairo.image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), surfaceFree);
      // Declared after the surface and so destroyed before it. A failed surface gives a context in
      // an error state, so the one status check covers both.
      Context cr(cairo.create(scratch.get()), contextFree);
      if (cairo.status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
      return data::MixChartSvg(data::LayOutMixChart(analysis, title, kChartWidth, kChartHeight,
                                                    FontSizeFor(kChartWidth, kChartHeight), Measure(cairo, cr.get())));
    }
    case ChartFormat::Pdf: {
      // bytes is declared outside the switch because the surface may write to it until it is
      // destroyed, also on the early returns.
      Surface surface(cairo.pdf_surface_create_for_stream(AppendBytes, &bytes, kChartWidth, kChartHeight),
                      surfaceFree);
      {
        // The inner block ends the context before the surface is finished.
        Context cr(cairo.create(surface.get()), contextFree);
        DrawMixChart(cairo, cr.get(), kChartWidth, kChartHeight, analysis, title);
        if (cairo.status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
      }
      // The end of a PDF is written only when the surface is finished, so bytes is incomplete
      // before this call.
      cairo.surface_finish(surface.get());
      if (cairo.surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
      return bytes;
    }
    case ChartFormat::Png: {
      Surface surface(cairo.image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kChartWidth * kPngScale),
                                                 static_cast<int>(kChartHeight * kPngScale)),
                      surfaceFree);
      {
        Context cr(cairo.create(surface.get()), contextFree);
        // The image has 1584 by 1224 pixels, but the layout still works in 792 by 612 units, so
        // the PNG looks like the PDF at twice the resolution.
        cairo.scale(cr.get(), kPngScale, kPngScale);
        DrawMixChart(cairo, cr.get(), kChartWidth, kChartHeight, analysis, title);
        if (cairo.status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
      }
      cairo.surface_flush(surface.get());
      if (cairo.surface_write_to_png_stream(surface.get(), AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS) return {};
      return bytes;
    }
  }
  return {};
}

}  // namespace kalmira::mix
