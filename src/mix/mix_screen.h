// MENUMIX's product mix screen: the entries of one mix file with their revenue, defined
// cost and gross profit, the totals, and inserting, deleting and changing quantities.
// Every change is written to the file at once and the file is read again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"
#include "data/mix_file.h"
#include "forms/list_box.h"
#include "mix/product_picker.h"

namespace kalmira::mix {

// The help (F1) for the keys of the mix screen beyond its help image, shown as the
// help's next page in its layout: a key's line from column 2 ("F7=Analysis: ..."), its
// further lines starting with a blank (column 3), an empty line between keys. A key
// added to the screen is named by appending its lines here.
inline constexpr std::string_view kMixHelpAdditions[] = {
    "F7=Analysis: Show the menu-engineering analysis of the mix file.  Each",
    " product's share of the total quantity, its margin (price less defined cost),",
    " its gross profit and its class: STAR (popular, high margin), PLOWHORSE",
    " (popular, low margin), PUZZLE (unpopular, high margin) or DOG.  Press F10",
    " to print the analysis, Esc to return to the mix file.",
    "",
    "F8=Order Sheet: Show what to buy for the mix file: every stock item its",
    " products use, directly or through arrangements, with the usage needed, the",
    " packs and purchase units to order (rounded up), the purchase cost and the",
    " cost of the usage, grouped by vendor with vendor totals and the grand total",
    " beside the mix's defined cost.  Items that cannot be ordered are listed at",
    " the end.  Press F10 to print the order sheet, Esc to return to the mix file.",
};

// One open mix file as the screen shows it.
struct MixSession {
  std::string fileName;
  data::MixFile file;
  std::vector<data::MixProduct> products;  // one per entry
  data::MixTotals totals;
  std::int32_t selected = 1;  // highlighted entry
  std::int32_t top = 0;       // entries above the first shown row
  ProductSelection selection; // built at the first F3, freed when the screen is left
};

// Reads the file and PROD.DAT (and the files behind the defined costs) once and fills
// the entries, their products and the totals.
void LoadMixSession(MixSession& session);

// The text of an entry row (77 characters from column 2): description, quantity, unit
// and total revenue, unit and total cost, total gross profit.
std::string MixRowText(const data::MixEntry& entry, const data::MixProduct& product);
// Row 22 from column 42: total revenue, nine blanks, total cost, gross (37 characters).
std::string MixTotalsText(const data::MixTotals& totals);

// One pass of the screen: the file name, the file and the catalogues read, the totals
// and the entry window drawn (box holds the window). False when the file could not be
// read; nothing else is drawn then.
bool ShowMixFile(MixSession& session, forms::ListBox& box, const console::ColourSet& colours);

// Shows the file until Esc (the product mix screen image is already drawn).
void RunMixScreen(const std::string& fileName, const console::ColourSet& colours);

// The quantity form for entry index (0-based) of the session; true when F6 wrote the
// file. In insert mode the quantity starts at 0.
bool EditMixQuantity(MixSession& session, std::size_t index, bool insert, const console::ColourSet& colours);

}  // namespace kalmira::mix
