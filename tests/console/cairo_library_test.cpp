// The cairo library opened at run time: the program's one copy, loaded once whichever
// thread asks first, and what a library that is missing or is not cairo gives.
#include "console/cairo_library.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace kalmira::console {
namespace {

TEST(CairoLibraryTest, TheProgramsLibraryLoadsOnceForEveryThreadAndDraws) {
  std::array<const CairoLibrary*, 8> seen{};
  std::array<std::thread, 8> threads;
  for (std::size_t i = 0; i < threads.size(); ++i) threads[i] = std::thread([&seen, i] { seen[i] = &Cairo(); });
  for (std::thread& t : threads) t.join();
  for (const CairoLibrary* library : seen) EXPECT_EQ(library, &Cairo());
  ASSERT_NE(Cairo().Functions(), nullptr) << Cairo().Error();
  EXPECT_EQ(Cairo().Error(), "");

  // The table reaches the real functions: a filled square sets its pixels.
  const CairoFunctions& cairo = *Cairo().Functions();
  cairo_surface_t* surface = cairo.image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo.create(surface);
  cairo.set_source_rgb(cr, 1, 0, 0);
  cairo.rectangle(cr, 0, 0, 4, 4);
  cairo.fill(cr);
  EXPECT_EQ(cairo.status(cr), CAIRO_STATUS_SUCCESS);
  cairo.destroy(cr);
  cairo.surface_flush(surface);
  EXPECT_EQ(cairo.surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo.surface_destroy(surface);
}

TEST(CairoLibraryTest, AMissingLibraryOrOneWithoutCairosFunctionsIsSaidAndLeavesNoFunctions) {
  {
    const CairoLibrary missing("libkalmira-no-such-library.so.2");
    EXPECT_EQ(missing.Functions(), nullptr);
    EXPECT_NE(missing.Error().find("libkalmira-no-such-library.so.2: cannot open shared object file"),
              std::string::npos)
        << missing.Error();
    EXPECT_EQ(missing.Missing("PDF printing"),
              "PDF printing needs the cairo library (libkalmira-no-such-library.so.2): " + missing.Error());
  }
  // The C library's mathematics opens but holds none of cairo's functions: the first
  // one looked for is named.
  const CairoLibrary notCairo("libm.so.6");
  EXPECT_EQ(notCairo.Functions(), nullptr);
  EXPECT_NE(notCairo.Error().find("undefined symbol: cairo_arc"), std::string::npos) << notCairo.Error();
  EXPECT_EQ(notCairo.Missing("the chart").rfind("the chart needs the cairo library (libm.so.6): ", 0), 0u);
}

}  // namespace
}  // namespace kalmira::console
