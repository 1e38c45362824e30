// The windows that open over the product mix screen (the analysis, the order sheet): a
// frame across the whole screen at the program's colours with a title, texts that stay
// put, a part that scrolls, and printouts with the product mix report's page layout.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"
#include "forms/report.h"

namespace kalmira::mix {

// Text cut or blank-padded to width; text right-aligned in width (its right end kept
// when longer); a line without the blanks that pad it.
std::string FitText(std::string_view text, std::size_t width);
std::string RightText(std::string_view text, std::size_t width);
std::string PrintedLine(std::string line);

// The keys line of every such window, on the row above its bottom frame.
inline constexpr std::string_view kMixWindowKeyLine =
    "Arrows/PgUp/PgDn/Home/End scroll   F10 prints   Esc returns to the mix";

struct MixWindow {
  std::string title{};             // in the top frame, centred, followed by
  std::string fileName{};          // the mix file's name (shortened when long)
  std::vector<int> rules{};        // rows of rule lines across the window
  int textCol = 4;                 // where the texts start
  int width = 74;                  // and how wide they are
  int firstRow = 0, rows = 0;      // the part that scrolls
  std::size_t count = 0;           // its lines
  std::function<std::string(std::size_t)> line{};
  std::function<bool(std::size_t)> emphasised{};  // shown in the heading colours
  std::function<void()> drawFixed{};  // the texts that do not scroll
  std::function<void()> print{};      // F10
};

// Shows the window with its keys line until Esc (or the right button): Up, Down, PgUp,
// PgDn, Home and End scroll, F10 prints. The screen under it is restored.
void ShowMixWindow(const MixWindow& window, const console::ColourSet& colours);

// A printout on the printer port of SETUP.DAT (created when missing) with the product
// mix report's page layout; Esc or the right button cancels at the not-ready prompt.
void SetUpMixWindowReport(forms::Report& report);

}  // namespace kalmira::mix
