#include "mix/mix_chart.h"

#include <cairo-pdf.h>
#include <cairo.h>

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

double FontSizeFor(double width, double height) {
  return std::clamp(std::min(width, height) / 64.0, 6.0, 14.0);
}

void SetFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Text widths as cairo sets them on the context's font machinery.
data::ChartTextWidth Measure(cairo_t* cr) {
  return [cr](std::string_view text, double size, bool bold) {
    cairo_save(cr);
    SetFont(cr, size, bold);
    cairo_text_extents_t extents;
    const std::string s(text);
    cairo_text_extents(cr, s.c_str(), &extents);
    cairo_restore(cr);
    return extents.x_advance;
  };
}

void Colour(cairo_t* cr, const data::ChartColour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void Render(cairo_t* cr, const data::MixChartLayout& layout) {
  using Kind = data::ChartShape::Kind;
  for (const auto& s : layout.shapes) {
    cairo_save(cr);
    cairo_new_path(cr);
    if (s.kind == Kind::Text) {
      Colour(cr, s.fill);
      SetFont(cr, s.fontSize, s.bold);
      cairo_translate(cr, s.x1, s.y1);
      if (s.vertical) cairo_rotate(cr, -std::numbers::pi / 2);
      cairo_move_to(cr, 0, 0);
      cairo_show_text(cr, s.text.c_str());
      cairo_restore(cr);
      continue;
    }
    if (s.kind == Kind::Rect) cairo_rectangle(cr, s.box.x, s.box.y, s.box.w, s.box.h);
    if (s.kind == Kind::Line) {
      cairo_move_to(cr, s.x1, s.y1);
      cairo_line_to(cr, s.x2, s.y2);
    }
    if (s.kind == Kind::Circle) cairo_arc(cr, s.x1, s.y1, s.r, 0, 2 * std::numbers::pi);
    if (s.filled) {
      Colour(cr, s.fill);
      s.stroked ? cairo_fill_preserve(cr) : cairo_fill(cr);
    }
    if (s.stroked) {
      Colour(cr, s.stroke);
      cairo_set_line_width(cr, s.strokeWidth);
      const double dash[] = {6, 4};
      if (s.dashed) cairo_set_dash(cr, dash, 2, 0);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

}  // namespace

void DrawMixChart(cairo_t* cr, double width, double height, const data::MixAnalysis& analysis,
                  std::string_view title) {
  const auto layout =
      data::LayOutMixChart(analysis, title, width, height, FontSizeFor(width, height), Measure(cr));
  cairo_save(cr);
  Render(cr, layout);
  cairo_restore(cr);
}

ChartFormat ChartFormatOf(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return ChartFormat::None;
  std::string ending;
  for (char c : name.substr(dot + 1)) ending += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == "svg") return ChartFormat::Svg;
  if (ending == "pdf") return ChartFormat::Pdf;
  if (ending == "png") return ChartFormat::Png;
  return ChartFormat::None;
}

std::string MixChartDocument(ChartFormat format, const data::MixAnalysis& analysis, std::string_view title) {
  std::string bytes;
  switch (format) {
    case ChartFormat::None: return {};
    case ChartFormat::Svg: {
      // Texts stay texts in the SVG (cairo's own SVG surface would turn them into
      // outlines); cairo only measures them.
      Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
      Context cr(cairo_create(scratch.get()));
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
      return data::MixChartSvg(data::LayOutMixChart(analysis, title, kChartWidth, kChartHeight,
                                                    FontSizeFor(kChartWidth, kChartHeight), Measure(cr.get())));
    }
    case ChartFormat::Pdf: {
      Surface surface(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, kChartWidth, kChartHeight));
      {
        Context cr(cairo_create(surface.get()));
        DrawMixChart(cr.get(), kChartWidth, kChartHeight, analysis, title);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
      }
      cairo_surface_finish(surface.get());
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
      return bytes;
    }
    case ChartFormat::Png: {
      Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kChartWidth * kPngScale),
                                                 static_cast<int>(kChartHeight * kPngScale)));
      {
        Context cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), kPngScale, kPngScale);
        DrawMixChart(cr.get(), kChartWidth, kChartHeight, analysis, title);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
      }
      cairo_surface_flush(surface.get());
      if (cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS) return {};
      return bytes;
    }
  }
  return {};
}

}  // namespace kalmira::mix
