// Screen images: the byte format and ShowImage, the image compiler's checks, and every
// image of the program against its golden picture under tests/console/golden/.
//
// Set KALMIRA_REGEN_GOLDEN=1 to rewrite the golden pictures from the current images
// (then read the changed ones by eye before committing them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/imgc/image_compiler.h"
#include "console/cp437.h"
#include "console/image.h"
#include "console/video.h"

namespace {

using namespace kalmira::console;
namespace cp437 = kalmira::cp437;

// No image attribute in AttrSymbols equals 0x5A, so a cell that ShowImage leaves undrawn inside a
// rectangle stays visible as a fault: FormatGolden finds no symbol for it and the golden
// comparison differs. Keep this value apart from every attribute the images use.
constexpr Cell kSentinel = MakeCell('?', 0x5A);

// All tests draw on the one screen that Video() returns, so a test has to refill it before
// drawing; otherwise cells left by an earlier image would count as drawn or as strays.
void FillScreen(Cell c) {
  for (Cell& cell : Video().cells) cell = c;
}

// Rows and columns count from 1 and both ends are included, so 8, 26, 14, 54 is 7 rows of 29
// cells. The order top, left, bottom, right is that of the first four bytes of an image table.
struct CatalogueEntry {
  ImageId id;
  const char* name;
  int top, left, bottom, right;
};

// The catalogue: every image by name and rectangle.
const std::vector<CatalogueEntry>& Catalogue() {
  // Built once on the first call and handed out by reference. The name serves twice: it must equal
  // ImageName(id), and GoldenPath makes the file name from it, so two names that differ just in
  // spaces, hyphens or parentheses would share one picture. A new image needs an entry here, since
  // the size is checked against kImageCount.
  static const std::vector<CatalogueEntry> entries = {
      {ImageId::MainMenu, "main menu", 1, 1, 25, 80},
      {ImageId::MainMenuHelp, "main menu help", 1, 1, 25, 80},
      {ImageId::StockItemListingFrame, "stock item listing frame", 1, 1, 25, 80},
      {ImageId::ArrangementListingFrame, "arrangement listing frame", 1, 1, 25, 80},
      {ImageId::ProductListingFrame, "product listing frame", 1, 1, 25, 80},
      {ImageId::StockItemHelp, "stock item help", 1, 1, 25, 80},
      {ImageId::StockItemForm, "stock item form", 1, 1, 25, 80},
      {ImageId::StockItemPrinting, "stock item printing", 1, 1, 25, 80},
      {ImageId::ArrangementsUsingWindow, "arrangements-using window", 1, 1, 25, 80},
      {ImageId::ArrangementScreen, "arrangement screen", 1, 1, 25, 80},
      {ImageId::ArrangementForm, "arrangement form", 10, 1, 25, 80},
      {ImageId::EditStockItemQuantity, "edit stock item quantity", 12, 1, 25, 80},
      {ImageId::SelectStockItemToInsertArrangement, "select stock item to insert (arrangement)", 13, 1, 25, 80},
      {ImageId::ArrangementHelpListing, "arrangement help (listing)", 1, 1, 25, 80},
      {ImageId::ArrangementHelpEditor, "arrangement help (editor)", 1, 1, 25, 80},
      {ImageId::ProductsUsingWindow, "products-using window", 1, 1, 25, 80},
      {ImageId::ArrangementPrinting, "arrangement printing", 1, 1, 25, 80},
      {ImageId::ProductScreen, "product screen", 1, 1, 25, 80},
      {ImageId::ProductForm, "product form", 1, 1, 25, 80},
      {ImageId::EditQuantityProductItem, "edit quantity (product item)", 11, 1, 25, 80},
      {ImageId::SelectStockItemToInsertProduct, "select stock item to insert (product)", 11, 1, 25, 80},
      {ImageId::SelectArrangementToInsert, "select arrangement to insert", 11, 1, 25, 80},
      {ImageId::ProductHelpListing, "product help (listing)", 1, 1, 25, 80},
      {ImageId::ProductHelpEditor, "product help (editor)", 1, 1, 25, 80},
      {ImageId::PriceChangeCriteria, "price change criteria", 1, 1, 25, 80},
      {ImageId::ProductPriceChanges, "product price changes", 1, 1, 25, 80},
      {ImageId::ProductPrinting, "product printing", 1, 1, 25, 80},
      {ImageId::ProductMixFileFrame, "product mix file frame", 1, 1, 25, 80},
      {ImageId::NewProductMixFile, "new product mix file", 8, 26, 14, 54},
      {ImageId::ProductMixScreen, "product mix screen", 1, 1, 25, 80},
      {ImageId::ProductMixHelpFiles, "product mix help (files)", 1, 1, 25, 80},
      {ImageId::ProductMixHelpContents, "product mix help (contents)", 1, 1, 25, 80},
      {ImageId::EditQuantityProductMix, "edit quantity (product mix)", 15, 7, 22, 73},
      {ImageId::FieldHelpLine, "field help line", 25, 1, 25, 80},
      {ImageId::EscapeButtonLine, "escape button line", 25, 1, 25, 80},
      {ImageId::PrintProductMix, "print product mix", 8, 25, 16, 55},
  };
  return entries;
}

// Spaces and hyphens become underscores and parentheses vanish: "edit quantity (product item)"
// gives edit_quantity_product_item.txt. Renaming an image therefore means renaming its golden
// picture too.
std::string GoldenPath(std::string_view name) {
  std::string file;
  for (char ch : name) {
    if (ch == ' ' || ch == '-') file += '_';
    else if (ch != '(' && ch != ')') file += ch;
  }
  return std::string(KALMIRA_SOURCE_DIR) + "/tests/console/golden/" + file + ".txt";
}

// One symbol per attribute in the attribute grid.
const std::map<int, char>& AttrSymbols() {
  // ParseGolden turns symbols back into attributes through the legend, so each symbol must be
  // unique, a single byte and not a blank (legend items are split at blanks). An image that uses a
  // further attribute needs an entry here before its picture can be written.
  static const std::map<int, char> symbols = {{31, '.'}, {30, 'Y'}, {112, '#'}, {113, 'b'}, {8, 's'}};
  return symbols;
}

// Cell (r, c) of the screen is cells[(r - top) * width + (c - left)]. With the rectangle 8, 26,
// 14, 54 the width is 29, so row 9, column 27 is index 29 + 1 = 30.
struct Picture {
  std::string name;
  int top = 0, left = 0, bottom = 0, right = 0;
  std::vector<Cell> cells;  // the rectangle, row by row
};

// Shows the image on a screen of sentinel cells and takes its rectangle; every cell
// outside the rectangle must still be the sentinel.
Picture Render(const CatalogueEntry& e, int mode, std::vector<std::string>* outside = nullptr) {
  // Filling first makes the result independent of what was on the screen, and it is what lets the
  // loop below tell a stray write from an untouched cell.
  FillScreen(kSentinel);
  ShowImage(e.id, mode);
  Picture p{e.name, e.top, e.left, e.bottom, e.right, {}};
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      bool inside = r >= e.top && r <= e.bottom && c >= e.left && c <= e.right;
      // The whole screen is walked row by row, which puts the inside cells in the order Picture
      // needs. Strays are dropped when outside is null, as for callers that want just the picture.
      if (inside) p.cells.push_back(CellAt(r, c));
      else if (CellAt(r, c) != kSentinel && outside)
        outside->push_back("row " + std::to_string(r) + " col " + std::to_string(c));
    }
  return p;
}

// Writes the text that ParseGolden reads: name, rectangle, legend, a grid of characters and a grid
// of attribute symbols. The two must change together, as a regenerated picture is read back at
// once by the golden test.
std::string FormatGolden(const Picture& p) {
  std::ostringstream out;
  out << "name: " << p.name << "\n";
  out << "rect: " << p.top << " " << p.left << " " << p.bottom << " " << p.right << "\n";
  const int width = p.right - p.left + 1;
  std::map<int, char> legend;
  // A first pass gathers just the attributes this picture uses, because the legend stands before
  // the grids. The map sorts them by number, so cells in 112 and 31 give "legend: .=31 #=112"
  // whatever their order on the screen. An attribute without a symbol fails the test but does not
  // stop the writing; it shows as '?' in the attribute grid.
  for (Cell c : p.cells) {
    int a = CellAttr(c);
    auto it = AttrSymbols().find(a);
    if (it == AttrSymbols().end()) ADD_FAILURE() << p.name << ": attribute " << a << " has no golden symbol";
    else legend[a] = it->second;
  }
  out << "legend:";
  for (auto [a, s] : legend) out << " " << s << "=" << a;
  out << "\nchars:\n";
  for (std::size_t i = 0; i < p.cells.size(); ++i) {
    out << cp437::ToUtf8(CellChar(p.cells[i]));
    // The bar closes each row so that trailing blanks, which are real cells, can be seen and still
    // count if an editor strips spaces at line ends.
    if ((i + 1) % width == 0) out << "|\n";
  }
  out << "attrs:\n";
  for (std::size_t i = 0; i < p.cells.size(); ++i) {
    auto it = AttrSymbols().find(CellAttr(p.cells[i]));
    out << (it == AttrSymbols().end() ? '?' : it->second);
    if ((i + 1) % width == 0) out << "|\n";
  }
  return out.str();
}

// Parses a golden picture; false with a reason when it is malformed.
bool ParseGolden(const std::string& text, Picture& p, std::string& why) {
  std::istringstream in(text);
  std::string line;
  // Reads the next line and leaves what follows the prefix in the shared variable line, where the
  // caller picks up the value. The calls must therefore follow the order of the text, and line
  // must be used before the next call.
  auto expect = [&](const std::string& prefix) {
    if (!std::getline(in, line) || line.rfind(prefix, 0) != 0) {
      why = "expected '" + prefix + "'";
      return false;
    }
    line = line.substr(prefix.size());
    return true;
  };
  if (!expect("name: ")) return false;
  p.name = line;
  if (!expect("rect: ")) return false;
  // Numbers that are absent leave the zeros of a fresh Picture: "rect: 1 1" gives bottom 0 and
  // right 0, hence width and height 0, and is refused below as a bad rectangle.
  std::istringstream(line) >> p.top >> p.left >> p.bottom >> p.right;
  if (!expect("legend:")) return false;
  std::map<char, int> attrOf;
  std::istringstream legend(line);
  for (std::string item; legend >> item;) {
    // An item such as "#=112" is one symbol, an equals sign and a decimal attribute, so three
    // characters are the least it can have.
    if (item.size() < 3 || item[1] != '=') {
      why = "bad legend item " + item;
      return false;
    }
    attrOf[item[0]] = std::stoi(item.substr(2));
  }
  const int width = p.right - p.left + 1, height = p.bottom - p.top + 1;
  if (width < 1 || height < 1) {
    why = "bad rect";
    return false;
  }
  std::vector<std::uint8_t> chars, attrs;
  if (!expect("chars:")) return false;
  for (int r = 0; r < height; ++r) {
    if (!std::getline(in, line)) {
      why = "missing character row";
      return false;
    }
    // pos counts bytes and n counts characters, which differ because a box character takes three
    // bytes in UTF-8: a row of 80 of them is 240 bytes before the bar. Checking the byte length
    // alone would refuse good rows.
    std::size_t pos = 0;
    int n = 0;
    while (pos < line.size() && n < width) {
      int ch = cp437::FromUnicode(cp437::DecodeUtf8(line, pos));
      // A character without a code page code is read as '?' instead of ending the parse, so it
      // turns up later as an ordinary cell difference with its row and column.
      chars.push_back(static_cast<std::uint8_t>(ch < 0 ? '?' : ch));
      ++n;
    }
    // A short row stops with n below width, and a long one leaves more than the bar behind. A
    // carriage return before the line feed is refused here as well, since "|\r" is not "|".
    if (n != width || line.substr(pos) != "|") {
      why = "character row " + std::to_string(p.top + r) + " has the wrong width";
      return false;
    }
  }
  if (!expect("attrs:")) return false;
  for (int r = 0; r < height; ++r) {
    // Attribute symbols are single bytes, so here the byte length settles the width: 80 cells make
    // a line of 81 with the bar.
    if (!std::getline(in, line) || static_cast<int>(line.size()) != width + 1 || line.back() != '|') {
      why = "attribute row " + std::to_string(p.top + r) + " has the wrong width";
      return false;
    }
    for (int c = 0; c < width; ++c) {
      auto it = attrOf.find(line[c]);
      if (it == attrOf.end()) {
        why = std::string("attribute symbol '") + line[c] + "' not in the legend";
        return false;
      }
      attrs.push_back(static_cast<std::uint8_t>(it->second));
    }
  }
  // The grids come one after the other in the text, so characters and attributes are collected
  // apart and joined here. Both hold width x height values by now, because every row has been
  // checked.
  for (std::size_t i = 0; i < chars.size(); ++i) p.cells.push_back(MakeCell(chars[i], attrs[i]));
  return true;
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// text, which ParseGolden then reports as an expected "name: ".
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Walks a table item by item: the number of cells its items stand for, and whether
// the items end exactly at the end of the table.
struct Walk {
  // When an item is cut off, cells holds the count up to that item and the walk ends there.
  long cells = 0;
  bool endsOnItem = true;
  bool runPastRectangle = false;
};

// After the four rectangle bytes an item is either character and attribute, or 7, length minus
// one, character and attribute. Since 7 opens a run, a cell showing character 7 must itself be
// written as a run, as in 7, 0, 7, 31. The table must have at least the four header bytes, which
// are read unchecked.
Walk WalkTable(std::span<const std::uint8_t> t) {
  Walk w;
  const long rectCells = static_cast<long>(t[2] - t[0] + 1) * (t[3] - t[1] + 1);
  std::size_t pos = 4;
  while (pos < t.size()) {
    long n;
    if (t[pos] == 7) {
      if (t.size() - pos < 4) return w.endsOnItem = false, w;
      // The length byte holds one less than the run, so 0 stands for 1 cell and 255 for 256; an
      // empty run cannot be written.
      n = t[pos + 1] + 1;
      pos += 4;
    } else {
      if (t.size() - pos < 2) return w.endsOnItem = false, w;
      n = 1;
      pos += 2;
    }
    // Tested before adding: with 5 cells in the rectangle and 4 already counted, a run of 3 makes
    // 7 and sets the flag. ShowImage would clip such a run, so the picture alone would not reveal
    // it.
    if (w.cells + n > rectCells) w.runPastRectangle = true;
    w.cells += n;
  }
  return w;
}

// --- Images of the program --------------------------------------------------------

TEST(ImageCatalogue, EveryImageIsPresentWithItsNameAndRectangle) {
  // Fatal on purpose, like the size check in the loop: a missing entry or table makes the rest
  // meaningless, and data[0] to data[3] may be read only once four bytes are known to be there.
  ASSERT_EQ(Catalogue().size(), static_cast<std::size_t>(kImageCount));
  for (const auto& e : Catalogue()) {
    auto data = ImageData(e.id);
    ASSERT_GE(data.size(), 4u) << e.name << " has no table";
    EXPECT_EQ(ImageName(e.id), e.name);
    EXPECT_EQ(data[0], e.top) << e.name;
    EXPECT_EQ(data[1], e.left) << e.name;
    EXPECT_EQ(data[2], e.bottom) << e.name;
    EXPECT_EQ(data[3], e.right) << e.name;
  }
}

TEST(ImageCatalogue, EveryTableFillsItsRectangleExactly) {
  for (const auto& e : Catalogue()) {
    auto data = ImageData(e.id);
    if (data.size() < 4) continue;  // reported by the test above
    Walk w = WalkTable(data);
    // Taken from the catalogue and not from the table's own header, so the cell count is held
    // against an independent rectangle.
    const long rectCells = static_cast<long>(e.bottom - e.top + 1) * (e.right - e.left + 1);
    EXPECT_TRUE(w.endsOnItem) << e.name << ": the table ends inside an item";
    EXPECT_FALSE(w.runPastRectangle) << e.name << ": a run crosses the end of the rectangle";
    EXPECT_EQ(w.cells, rectCells) << e.name;
  }
}

TEST(ImageCatalogue, ImagesMatchTheirGoldenPictures) {
  // Only the presence of the variable counts, so setting it to 0 also rewrites the pictures.
  const bool regen = std::getenv("KALMIRA_REGEN_GOLDEN") != nullptr;
  for (const auto& e : Catalogue()) {
    if (ImageData(e.id).size() < 4) continue;
    std::vector<std::string> outside;
    Picture actual = Render(e, kImageModeColour, &outside);
    // The streamed message is evaluated only when the check fails, so outside.front() is not
    // called on an empty vector.
    EXPECT_TRUE(outside.empty()) << e.name << " wrote outside its rectangle at " << outside.front();
    const std::string path = GoldenPath(e.name);
    if (regen) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      // The temporary stream is closed at the end of this statement, so the new picture is
      // complete on disk when it is read back below. A regenerating run thus still checks that
      // writing and parsing agree.
      std::ofstream(path, std::ios::binary) << FormatGolden(actual);
    }
    Picture golden;
    std::string why;
    ASSERT_TRUE(ParseGolden(ReadText(path), golden, why)) << path << ": " << why;
    ASSERT_EQ(golden.name, e.name) << path;
    // Equal rectangles also mean equally many cells, which the loop below needs as it indexes both
    // pictures with one i. Hence a fatal check.
    ASSERT_EQ(std::vector<int>({golden.top, golden.left, golden.bottom, golden.right}),
              std::vector<int>({e.top, e.left, e.bottom, e.right}))
        << path;
    const int width = e.right - e.left + 1;
    int reported = 0;
    for (std::size_t i = 0; i < actual.cells.size(); ++i) {
      if (actual.cells[i] == golden.cells[i]) continue;
      // At most ten differing cells are reported for an image, so one shifted row does not bury
      // the failures of the others.
      if (++reported > 10) break;
      Cell a = actual.cells[i], g = golden.cells[i];
      // The index is turned back into a screen position: with top 1, left 1 and width 80, index 85
      // is row 1 + 1 = 2 and column 1 + 5 = 6.
      ADD_FAILURE() << e.name << " row " << e.top + static_cast<int>(i) / width << " col "
                    << e.left + static_cast<int>(i) % width << ": shows '" << cp437::ToUtf8(CellChar(a))
                    << "' in " << int(CellAttr(a)) << ", golden has '" << cp437::ToUtf8(CellChar(g)) << "' in "
                    << int(CellAttr(g));
    }
  }
}

// Comparing both sets finds an image without a picture as well as a picture, or any other file,
// that no image claims. The paths are compared as text, so the folder has to be spelled here as
// GoldenPath spells it.
TEST(ImageCatalogue, GoldenFolderHoldsOnePicturePerImage) {
  std::set<std::string> expected, found;
  for (const auto& e : Catalogue()) expected.insert(GoldenPath(e.name));
  for (const auto& f : std::filesystem::directory_iterator(std::string(KALMIRA_SOURCE_DIR) + "/tests/console/golden"))
    found.insert(f.path().string());
  EXPECT_EQ(found, expected);
}

// Buttons are "▌" label "▐" on exactly the attribute-112 cells of their row.
TEST(ImageCatalogue, ButtonsStandOnTheirAttribute112Areas) {
  int buttons = 0;
  for (const auto& e : Catalogue()) {
    if (ImageData(e.id).size() < 4) continue;
    Picture p = Render(e, kImageModeColour);
    const int width = e.right - e.left + 1;
    auto at = [&](int r, int c) { return p.cells[(r - e.top) * width + (c - e.left)]; };
    for (int r = e.top; r <= e.bottom; ++r) {
      // Holds the column of the button start not yet closed. Columns count from 1, so 0 can mean
      // none; it is reset for each row because a button may not run on to the next.
      int open = 0;
      for (int c = e.left; c <= e.right; ++c) {
        std::uint8_t ch = CellChar(at(r, c));
        if (ch == 221) {
          EXPECT_EQ(open, 0) << e.name << " row " << r << ": button at col " << open << " not closed";
          open = c;
        } else if (ch == 222) {
          // Fatal because the loop below starts at open: with 0 it would index cells that are not
          // part of this row.
          ASSERT_NE(open, 0) << e.name << " row " << r << " col " << c << ": button end without start";
          ++buttons;
          for (int k = open; k <= c; ++k)
            EXPECT_EQ(CellAttr(at(r, k)), 112) << e.name << " row " << r << " col " << k;
          // The neighbours are looked at only inside the rectangle. One column further left, at()
          // would return the last cell of the row above, or step out of the vector on the first
          // row.
          if (open > e.left) {
            EXPECT_NE(CellAttr(at(r, open - 1)), 112) << e.name << " row " << r << " col " << open - 1;
          }
          if (c < e.right) {
            EXPECT_NE(CellAttr(at(r, c + 1)), 112) << e.name << " row " << r << " col " << c + 1;
          }
          open = 0;
        }
      }
      EXPECT_EQ(open, 0) << e.name << " row " << r << ": button at col " << open << " not closed";
    }
  }
  // Without this the test would pass when no button was found at all, for instance if no image had
  // a table.
  EXPECT_GT(buttons, 0);
}

TEST(ImageCatalogue, MonochromeModeMapsEveryCell) {
  for (const auto& e : Catalogue()) {
    if (ImageData(e.id).size() < 4) continue;
    Picture colour = Render(e, kImageModeColour);
    Picture mono = Render(e, kImageModeMono);
    for (std::size_t i = 0; i < colour.cells.size(); ++i) {
      ASSERT_EQ(CellChar(mono.cells[i]), CellChar(colour.cells[i])) << e.name;
      // The expected attribute comes from MapImageAttr itself, so this proves only that ShowImage
      // applies it to each cell. The fixed cells at the end pin the actual numbers.
      ASSERT_EQ(CellAttr(mono.cells[i]), MapImageAttr(CellAttr(colour.cells[i]), kImageModeMono)) << e.name;
    }
  }
  // The main menu in monochrome: title and frame white on black, the button reversed,
  // the shadow grey on dark.
  FillScreen(kSentinel);
  ShowImage(ImageId::MainMenu, kImageModeMono);
  EXPECT_EQ(CellAt(3, 37), MakeCell('K', 15));
  EXPECT_EQ(CellAt(2, 25), MakeCell(201, 15));
  EXPECT_EQ(CellAt(25, 36), MakeCell(221, 112));
  EXPECT_EQ(CellAt(21, 30), MakeCell(177, 120));
}

// The golden pictures go through the same glyph table, so a few cells pin the codes.
TEST(ImageCatalogue, SpecialCharactersHaveTheirCodePageCodes) {
  struct Case {
    ImageId id;
    int row, col;
    std::uint8_t ch;
  } cases[] = {
      {ImageId::MainMenuHelp, 7, 3, 254},    // ■
      {ImageId::MainMenuHelp, 12, 5, 4},     // ♦
      {ImageId::ProductScreen, 16, 26, 196}, // ─
      {ImageId::ProductScreen, 16, 28, 26},  // →
      {ImageId::ProductScreen, 13, 48, 186}, // ║ inside a text
      {ImageId::ProductScreen, 15, 48, 185}, // ╣ of the short divider
      {ImageId::MainMenu, 25, 36, 221},      // ▌
      {ImageId::MainMenu, 25, 44, 222},      // ▐
      {ImageId::MainMenu, 1, 1, 177},        // ▒
      {ImageId::MainMenu, 10, 29, 204},      // ╠
      {ImageId::MainMenu, 2, 56, 187},       // ╗
  };
  for (const auto& c : cases) {
    FillScreen(kSentinel);
    ShowImage(c.id, kImageModeColour);
    EXPECT_EQ(CellChar(CellAt(c.row, c.col)), c.ch) << ImageName(c.id) << " " << c.row << "," << c.col;
  }
}

// --- ShowImage and the byte format ------------------------------------------------

TEST(ShowImage, MonochromeMapping) {
  struct Case {
    int stored, colour, mono;
  } cases[] = {{31, 31, 15}, {30, 30, 15}, {112, 112, 112}, {113, 113, 7}, {8, 8, 120}, {0x9E, 0x9E, 0x8F}};
  for (const auto& c : cases) {
    // The smallest complete table: a rectangle of one cell at row 5, column 5 and one plain item.
    // 'x' is not 7, so no run is opened.
    std::vector<std::uint8_t> table = {5, 5, 5, 5, 'x', static_cast<std::uint8_t>(c.stored)};
    FillScreen(kSentinel);
    ShowImage(table, kImageModeColour);
    EXPECT_EQ(CellAt(5, 5), MakeCell('x', c.colour)) << c.stored;
    // The same table is drawn over the colour result without refilling the screen, so the mono
    // value must really have been written. The last case keeps the top bit: 0x9E becomes 0x8F, not
    // 0x0F.
    ShowImage(table, kImageModeMono);
    EXPECT_EQ(CellAt(5, 5), MakeCell('x', c.mono)) << c.stored;
  }
}

// The stored lengths 79, 99 and 59 stand for 80 + 100 + 60 = 240 cells, exactly three rows of 80.
// The middle run crosses a row end, so a run must go on at the left column of the next row; the
// cells just before and after the rectangle must stay untouched.
TEST(ShowImage, RunsFillRowsAndContinueOnTheNext) {
  // Run of 80 fills row 3; a run of 100 fills row 4 and 20 cells of row 5.
  std::vector<std::uint8_t> table = {3, 1, 5, 80, 7, 79, 'a', 31, 7, 99, 'b', 30, 7, 59, 'c', 112};
  FillScreen(kSentinel);
  ShowImage(table, kImageModeColour);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(CellAt(3, c), MakeCell('a', 31)) << c;
    EXPECT_EQ(CellAt(4, c), MakeCell('b', 30)) << c;
    EXPECT_EQ(CellAt(5, c), MakeCell(c <= 20 ? 'b' : 'c', c <= 20 ? 30 : 112)) << c;
  }
  EXPECT_EQ(CellAt(2, 80), kSentinel);
  EXPECT_EQ(CellAt(6, 1), kSentinel);
}

// The items stand for 1 + 1 + 1 + 3 = 6 cells, two rows of three. Here a row ends at column 12 and
// not at the screen edge, so drawing has to return to column 10.
TEST(ShowImage, PartialImageLeavesTheRestOfTheScreen) {
  // Rows 2-3, columns 10-12: a run of one character-7 cell, plain cells, a final run.
  std::vector<std::uint8_t> table = {2, 10, 3, 12, 7, 0, 7, 31, 'p', 30, 'q', 30, 7, 2, 'r', 8};
  FillScreen(kSentinel);
  ShowImage(table, kImageModeColour);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      bool inside = r >= 2 && r <= 3 && c >= 10 && c <= 12;
      if (!inside) {
        ASSERT_EQ(CellAt(r, c), kSentinel) << r << "," << c;
      }
    }
  EXPECT_EQ(CellAt(2, 10), MakeCell(7, 31));
  EXPECT_EQ(CellAt(2, 11), MakeCell('p', 30));
  EXPECT_EQ(CellAt(2, 12), MakeCell('q', 30));
  EXPECT_EQ(CellAt(3, 10), MakeCell('r', 8));
  EXPECT_EQ(CellAt(3, 12), MakeCell('r', 8));
}

// The run stands for 256 cells but just two are left, and they are the last two of the screen.
// Drawing must stop there without wrapping, and the 'y' item that follows must not overwrite
// anything.
TEST(ShowImage, StopsWhenTheRectangleIsFull) {
  // A run longer than the rest of the rectangle and data after it draw nothing more.
  std::vector<std::uint8_t> table = {25, 79, 25, 80, 7, 255, 'z', 31, 'y', 31};
  FillScreen(kSentinel);
  ShowImage(table, kImageModeColour);
  EXPECT_EQ(CellAt(25, 79), MakeCell('z', 31));
  EXPECT_EQ(CellAt(25, 80), MakeCell('z', 31));
  EXPECT_EQ(CellAt(25, 78), kSentinel);
  EXPECT_EQ(CellAt(24, 80), kSentinel);
}

// A rectangle that is inverted or leaves the screen draws nothing, even where part of it would
// fit. A table that breaks off keeps the cells of its complete items and draws nothing for the cut
// one: "ends inside a run" shows its 'a' and no 'b'.
TEST(ShowImage, MalformedTablesNeverWriteOffTheScreenOrPastTheirData) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> table;
    int cellsDrawn;  // cells of row 1 from column 1 that change
  } cases[] = {
      {"empty", {}, 0},
      {"header only", {1, 1, 1, 5}, 0},
      {"bottom below the screen", {1, 1, 26, 80, 7, 255, 'x', 31}, 0},
      {"right past the screen", {1, 1, 1, 81, 7, 255, 'x', 31}, 0},
      {"row 0", {0, 1, 1, 80, 7, 255, 'x', 31}, 0},
      {"inverted", {2, 1, 1, 80, 7, 255, 'x', 31}, 0},
      {"ends inside a plain cell", {1, 1, 1, 5, 'a', 31, 'b'}, 1},
      {"ends inside a run", {1, 1, 1, 5, 'a', 31, 7, 3, 'b'}, 1},
      {"ends early", {1, 1, 1, 5, 'a', 31, 'b', 31}, 2},
  };
  for (const auto& c : cases) {
    FillScreen(kSentinel);
    ShowImage(c.table, kImageModeColour);
    int changed = 0;
    // Counts changes over the whole screen. Since the total must equal cellsDrawn and the first
    // cellsDrawn cells of row 1 must have changed, no other cell can have.
    for (Cell cell : Video().cells) changed += cell != kSentinel;
    EXPECT_EQ(changed, c.cellsDrawn) << c.what;
    for (int col = 1; col <= c.cellsDrawn; ++col) EXPECT_NE(CellAt(1, col), kSentinel) << c.what;
  }
}

// --- The image compiler -----------------------------------------------------------

kalmira::imgc::Image MustCompile(const std::string& source) {
  auto r = kalmira::imgc::CompileImage(source, "t.img");
  // A fatal check returns without a value and so cannot stand in a function with a result; the
  // failure is recorded with the compiler's message and an empty Image is returned.
  EXPECT_TRUE(r.image.has_value()) << r.error;
  return r.image.value_or(kalmira::imgc::Image{});
}

const std::string kHead = "image T \"t\"\nrect 1-5 1-12\nbase 31\nfill shade\n";

// The statements overlap on purpose to pin which layer wins: the divider over the frame sides,
// texts over divider and frame, the shadow changing the attribute but not the character. The
// button text fills columns 4 to 7, one cell for each character, which is exactly its attribute
// 112 area.
TEST(ImageCompiler, ComposesShadeFramesDividersAreasShadowsAndTexts) {
  auto img = MustCompile(kHead +
                         "frame 1-5 2-8\n"
                         "divider 3 2-8\n"
                         "shadow 2-5 9\n"
                         "attr 112 4 4-7\n"
                         "attr 30 2 11-12\n"
                         "text 3 3 \"Ab\"\n"
                         "text 5 4 \"F7\"\n"
                         "text 4 4 \"▌ok▐\"\n");
  auto ch = [&](int r, int c) { return img.At(r, c).ch; };
  auto at = [&](int r, int c) { return img.At(r, c).attr; };
  EXPECT_EQ(ch(1, 2), 201);
  EXPECT_EQ(ch(1, 8), 187);
  EXPECT_EQ(ch(5, 2), 200);
  EXPECT_EQ(ch(2, 8), 186);
  EXPECT_EQ(ch(3, 2), 204);          // divider over the frame sides
  EXPECT_EQ(ch(3, 8), 185);
  EXPECT_EQ(ch(3, 3), 'A');          // text on a divider row
  EXPECT_EQ(ch(3, 5), 205);
  EXPECT_EQ(ch(5, 4), 'F');          // text on the bottom frame
  EXPECT_EQ(ch(5, 6), 205);
  EXPECT_EQ(ch(2, 3), 32);           // inside the frame
  EXPECT_EQ(ch(1, 1), 177);          // outside every frame
  EXPECT_EQ(ch(2, 9), 177);          // shadow keeps the shade...
  EXPECT_EQ(at(2, 9), 8);            // ...and darkens it
  EXPECT_EQ(ch(2, 11), 32);          // attribute area outside frames: blanks
  EXPECT_EQ(at(2, 11), 30);
  EXPECT_EQ(ch(2, 10), 177);
  EXPECT_EQ(at(4, 4), 112);
  EXPECT_EQ(ch(4, 4), 221);
  EXPECT_EQ(at(4, 3), 31);

  auto blank = MustCompile("image T \"t\"\nrect 2-3 5-6\nbase 112\nfill blank\n");
  // The rectangle of 2 x 2 gives four cells, each a space in the base attribute, as no frame or
  // area touches them.
  EXPECT_EQ(blank.cells, std::vector<kalmira::imgc::ImageCell>(4, {32, 112}));
}

TEST(ImageCompiler, RejectsBadSourcesNamingFileAndLine) {
  struct Case {
    std::string body;
    std::string error;  // expected start: file:line: and a fragment of the message
    std::string fragment;
  } cases[] = {
      {"text 2 11 \"abc\"\n", "t.img:5:", "outside the image rectangle"},
      {"text 6 1 \"a\"\n", "t.img:5:", "outside the image rectangle"},
      {"text 2 1 \"a€b\"\n", "t.img:5:", "no code page 437 code"},
      {"frame 1-3 1-5\nframe 3-5 5-9\n", "t.img:6:", "overlaps the frame"},
      {"frame 1-2 1-5\n", "t.img:5:", "no inside"},
      {"frame 1-5 1-13\n", "t.img:5:", "outside the image rectangle"},
      {"frame 1-5 1-8\ndivider 3 2-8\n", "t.img:6:", "left side of a frame"},
      {"frame 1-5 1-8\ndivider 1 1-8\n", "t.img:6:", "left side of a frame"},
      {"attr 112 2 1-4\nattr 30 2 4-6\n", "t.img:6:", "overlaps"},
      {"frame 1-3 1-5\nshadow 2-4 5-6\n", "t.img:6:", "overlaps the frame"},
      {"text 2 1 \"ab\"\ntext 2 2 \"c\"\n", "t.img:6:", "overlaps the text"},
      {"attr 112 2 1-5\ntext 2 1 \"▌ab▐\"\n", "t.img:6:", "wider than the button"},
      {"attr 112 2 2-3\ntext 2 1 \"▌ab▐\"\n", "t.img:6:", "not in attribute 112"},
      {"attr 112 2 1-3\ntext 2 1 \"▌ab\"\n", "t.img:6:", "not closed"},
      {"box 1-2 1-2\n", "t.img:5:", "unknown statement"},
      {"attr 300 1 1\n", "t.img:5:", "expected: attr"},
      {"shadow 3-2 1\n", "t.img:5:", "expected: shadow"},
      {"text 1 1 \"ab\n", "t.img:5:", "unterminated"},
  };
  for (const auto& c : cases) {
    auto r = kalmira::imgc::CompileImage(kHead + c.body, "t.img");
    EXPECT_FALSE(r.image.has_value()) << c.body;
    // rfind with position 0 can match only at the start, so this asks for a message that begins
    // with file and line.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.body << " -> " << r.error;
    EXPECT_NE(r.error.find(c.fragment), std::string::npos) << c.body << " -> " << r.error;
  }
  // Each of the first four sources leaves out one header statement: image, rect, base, fill. The
  // last has all four but a rectangle reaching row 26, one below the screen. Just the refusal is
  // checked, not the message.
  for (const char* missing : {"rect 1-5 1-12\nbase 31\nfill shade\n", "image T \"t\"\nbase 31\nfill shade\n",
                              "image T \"t\"\nrect 1-5 1-12\nfill shade\n", "image T \"t\"\nrect 1-5 1-12\nbase 31\n",
                              "image T \"t\"\nrect 1-26 1-80\nbase 31\nfill shade\n"})
    EXPECT_FALSE(kalmira::imgc::CompileImage(missing, "t.img").image.has_value()) << missing;
}

TEST(ImageCompiler, EncodingRoundTripsThroughShowImage) {
  // Long equal stretches (more than 256 cells), pairs, singles and character 7.
  kalmira::imgc::Image img;
  img.top = 1, img.left = 1, img.bottom = 25, img.right = 80;
  // 25 rows of 80 make 2000 equal cells; the changes below leave stretches longer than the 256
  // cells one run can hold, so the encoder has to split them.
  img.cells.assign(2000, {177, 31});
  for (int i = 600; i < 602; ++i) img.cells[i] = {'x', 30};
  img.cells[700] = {7, 31};
  img.cells[701] = {7, 31};
  img.cells[702] = {7, 112};
  // The characters go from 232 to 255 and then from 0 to 75, and neighbours differ, so there is
  // nothing to join into runs. Index 1031 is a lone character 7, which must still be written as a
  // run of one.
  for (int i = 1000; i < 1100; ++i) img.cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 7)};
  auto bytes = kalmira::imgc::EncodeImage(img);
  Walk w = WalkTable(bytes);
  EXPECT_EQ(w.cells, 2000);
  EXPECT_TRUE(w.endsOnItem);
  // The limit is 1333 bytes. Two bytes for each cell would take 4000, so an encoder that made no
  // use of runs would draw correctly but fail here.
  EXPECT_LT(bytes.size(), 2u * 2000u / 3u);
  FillScreen(kSentinel);
  ShowImage(bytes, kImageModeColour);
  // The image covers the full screen, so the screen and img.cells share the same index.
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(Video().cells[i], MakeCell(img.cells[i].ch, img.cells[i].attr)) << i;
}

}  // namespace
