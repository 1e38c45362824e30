// Screen images: compressed pictures of screen rectangles, drawn in one step.
//
// Byte format: top, left, bottom, right (1-based), then the rectangle's cells row by
// row. A cell is two bytes (character, attribute) unless the character is 7; bytes
// 7, n, character, attribute stand for n + 1 equal cells and may run across rows.
// Decoding stops when the rectangle is full.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kalmira::console {

// One id per image of the program, in catalogue order.
enum class ImageId {
  MainMenu,
  MainMenuHelp,
  StockItemListingFrame,
  ArrangementListingFrame,
  ProductListingFrame,
  StockItemHelp,
  StockItemForm,
  StockItemPrinting,
  ArrangementsUsingWindow,
  ArrangementScreen,
  ArrangementForm,
  EditStockItemQuantity,
  SelectStockItemToInsertArrangement,
  ArrangementHelpListing,
  ArrangementHelpEditor,
  ProductsUsingWindow,
  ArrangementPrinting,
  ProductScreen,
  ProductForm,
  EditQuantityProductItem,
  SelectStockItemToInsertProduct,
  SelectArrangementToInsert,
  ProductHelpListing,
  ProductHelpEditor,
  PriceChangeCriteria,
  ProductPriceChanges,
  ProductPrinting,
  ProductMixFileFrame,
  NewProductMixFile,
  ProductMixScreen,
  ProductMixHelpFiles,
  ProductMixHelpContents,
  EditQuantityProductMix,
  FieldHelpLine,
  EscapeButtonLine,
  PrintProductMix,
};

inline constexpr int kImageCount = 36;

// Image modes: 0 shows attributes as stored, 3 maps them for a monochrome display.
inline constexpr int kImageModeColour = 0;
inline constexpr int kImageModeMono = 3;

// The byte table of an image (empty if the program holds none for the id).
std::span<const std::uint8_t> ImageData(ImageId id);

// The image's name as the screens call it ("main menu", "stock item form", ...).
std::string_view ImageName(ImageId id);

// The attribute an image cell shows in the given mode.
std::uint8_t MapImageAttr(std::uint8_t attr, int mode);

// Draws the image's rectangle; cells outside it stay as they are. A table that ends
// early leaves the rest of the rectangle untouched; a rectangle that does not lie on
// the screen draws nothing.
void ShowImage(std::span<const std::uint8_t> image, int mode);
void ShowImage(ImageId id, int mode);

}  // namespace kalmira::console
