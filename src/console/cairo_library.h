// The cairo library, opened at run time the first time a PDF document or a chart is
// made, so that a start that makes neither loads none of it (cairo brings a score of
// libraries with it: pixman, freetype, fontconfig, png, the X client libraries). The
// program is compiled against cairo's headers; its functions are reached through one
// table of pointers resolved when the library opens.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <string_view>

namespace kalmira::console {

// The library's name on the loader's path.
inline constexpr const char* kCairoLibraryName = "libcairo.so.2";

// Every cairo function the program uses, each named without its "cairo_" prefix: for
// example cairo.create(surface) for cairo_create(surface).
#define KALMIRA_CAIRO_FUNCTIONS(X)                                                                         \
  X(arc) X(create) X(destroy) X(fill) X(fill_preserve) X(font_extents) X(font_face_destroy) X(get_scaled_font) \
  X(glyph_free) X(image_surface_create) X(line_to) X(move_to) X(new_path) X(pdf_surface_create_for_stream)     \
  X(rectangle) X(restore) X(rotate) X(save) X(scale) X(scaled_font_destroy) X(scaled_font_reference)          \
  X(scaled_font_text_to_glyphs) X(select_font_face) X(set_dash) X(set_font_face) X(set_font_size)             \
  X(set_line_width) X(set_scaled_font) X(set_source_rgb) X(show_glyphs) X(show_page) X(show_text) X(status)   \
  X(stroke) X(surface_destroy) X(surface_finish) X(surface_flush) X(surface_status)                           \
  X(surface_write_to_png_stream) X(text_extents) X(toy_font_face_create) X(translate)

struct CairoFunctions {
#define KALMIRA_CAIRO_POINTER(name) decltype(&::cairo_##name) name = nullptr;
  KALMIRA_CAIRO_FUNCTIONS(KALMIRA_CAIRO_POINTER)
#undef KALMIRA_CAIRO_POINTER
};

// One opened cairo library: the handle is closed when it goes. Opening resolves every
// function of the table; a library that cannot be opened, or lacks one of them, leaves
// the object without functions and with the loader's reason.
class CairoLibrary {
 public:
  explicit CairoLibrary(const char* name = kCairoLibraryName);
  ~CairoLibrary();
  CairoLibrary(const CairoLibrary&) = delete;
  CairoLibrary& operator=(const CairoLibrary&) = delete;

  // The functions; nullptr when the library could not be used.
  const CairoFunctions* Functions() const { return handle_ != nullptr ? &functions_ : nullptr; }
  // Why it could not be used (the loader's text); empty when it can.
  const std::string& Error() const { return error_; }
  // What a user is told when it could not be used: what ("PDF printing", "the chart")
  // + " needs the cairo library (NAME): " + the loader's reason.
  std::string Missing(std::string_view what) const;

 private:
  std::string name_;
  void* handle_ = nullptr;
  CairoFunctions functions_;
  std::string error_;
};

// The program's cairo library, opened on the first call (from whichever thread comes
// first; the others wait for it) and kept until the program ends.
const CairoLibrary& Cairo();

}  // namespace kalmira::console
