// The product mix report (F10 of the product mix screen): the small "Print Product Mix"
// dialog (lines per page and port, read from SETUP.DAT and never written back) and the
// printout of the open mix file with its header on every page and its totals.
#pragma once

#include "console/video.h"
#include "forms/formdef.h"
#include "forms/report.h"
#include "mix/mix_screen.h"

namespace kalmira::mix {

// Field numbers of the dialog.
inline constexpr int kMixPl = 1, kMixLptPort = 2, kMixPrntBut = 3, kMixPrntEsc = 4;
inline constexpr int kMixPrintFieldCount = 4;

void BuildMixPrintForm(forms::FieldTable& fields, forms::FormText& texts);

// Prints the mix as the screen shows it: its entries, the figures of their products and
// its totals (the printer protocol is started and ended here). False when cancelled.
bool PrintMixReport(const MixSession& session, forms::Report& report);

// F10 of the product mix screen: the dialog, until Esc.
void PrintProductMix(const MixSession& session, const console::ColourSet& colours);

}  // namespace kalmira::mix
