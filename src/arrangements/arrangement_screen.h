// RECIPLST's ARRANGEMENT screen: one arrangement's stock item lines with quantities and
// costs above its header panel. Each call draws the screen and handles one user action
// (insert, delete, quantity, header form); every change is written to ARRNG.DAT at once.
#pragma once

#include <cstdint>
#include <string>

#include "arrangements/stock_picker.h"
#include "console/video.h"
#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"

namespace kalmira::arrangements {

// The request and result "New": in, open a new arrangement; out, the new arrangement's
// header form was left with Esc. Not an input code.
inline constexpr int kNewRequest = 2000;
// The result of an abandoned insertion.
inline constexpr int kInsertAbandoned = '@';

struct ArrangementEditor {
  std::int32_t record = 0;        // record number in ARRNG.DAT
  data::ArrangementRecord image;  // the record as being worked on
  int lines = 0;                  // k
  std::int32_t selected = 1;      // selected line, kept between calls
  bool keepImage = false;         // clear: the image is read again before drawing
  bool headerSaved = false;       // the header form was saved (the listing reloads)
  data::LineStockItems stock;     // the lines' stock items as last read
};

// Draws the screen (the caller has shown the arrangement screen image) and handles one
// action. request is kNewRequest or 0. Returns Esc when the user left the screen,
// kNewRequest when a new arrangement's header form was left with Esc, kInsertAbandoned
// after an abandoned insertion, otherwise the key of the action.
int RunArrangementScreen(ArrangementEditor& editor, int request, StockPicker& picker,
                         const console::ColourSet& colours);

// Parts of the screen, for the listing and for tests.
void LoadArrangementImage(ArrangementEditor& editor);  // from ARRNG.DAT unless keepImage
void DrawArrangementPanel(const ArrangementEditor& editor, const console::ColourSet& colours);
std::string ArrangementLineRow(const ArrangementEditor& editor, int line);  // line 1 .. k
// The header form on the editor's record; isNew starts from an empty arrangement.
// Returns F6 when it was saved, Esc (or kNewRequest for a new one) when it was left.
int EditArrangementHeader(ArrangementEditor& editor, bool isNew, const console::ColourSet& colours);
// The quantity form on line 1 .. k; true when the quantity was saved.
bool EditLineQuantity(ArrangementEditor& editor, int line, bool isNew, const console::ColourSet& colours);

}  // namespace kalmira::arrangements
