/*
 * Loads the arrangement file into fixed-size entries, sorts them, and runs a list box from which
 * entries are opened, deleted, traced to products or printed. Loading may settle only the first
 * screenful; RunArrangementListing then shows it and finishes the order before it reads a key.
 * Actions find their record by the number stored in the entry, not by its row. Whatever may change
 * the order or the contents ends the run with Sort, because the entries in memory are not updated
 * here and the listing has to be loaded again.
 */
#include "arrangements/arrangement_listing.h"

#include <array>
#include <cstring>
#include <string>

#include "arrangements/screen_waits.h"
#include "arrangements/arrangement_report.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/platform.h"
#include "console/textlib.h"
#include "data/arrangement_file.h"
#include "data/live_slots.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/settings.h"
#include "data/sort_records.h"
#include "data/usage.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "forms/vertmenu.h"
#include "stock/sort_choice.h"
#include "stock/stock_listing.h"

namespace kalmira::arrangements {

namespace {

using namespace console;
namespace lo = listing_offsets;
namespace ao = data::arrangement_offsets;

constexpr data::SortKey kDept{lo::RDept, 8, 0}, kDescr{lo::RDescrip, 25, 0};

struct SortOrder {
  std::string_view name;
  std::array<data::SortKey, 2> keys;
  int keyCount;
  bool descriptionFirst;
};

// A sort choice counts from 1, so choice 2 is element 1. Only the first keyCount keys are used;
// with 0 the entries keep the order in which they were read.
constexpr std::array<SortOrder, 3> kOrders{{
    {"NO SORTING", {}, 0, false},
    {"Dept/Description", {kDept, kDescr}, 2, false},
    {"Description/Dept", {kDescr, kDept}, 2, true},
}};

constexpr std::string_view kDeptFirstHeader = "    DEPT           DESCRIPTION         ";
// Both headers have the same length, so either one overwrites the other completely when the order
// changes.
constexpr std::string_view kDescrFirstHeader = "         DESCRIPTION           DEPT    ";

int ValidChoice(int choice) { return data::ValidSortChoice(choice, 3); }

using data::EntryText;

// What the list does after an action: go on with the same entries, end so that they are loaded and
// sorted again, or end altogether.
enum class Visit { Continue, Sort, Leave };

// Opens the ARRANGEMENT screen on the selected entry or on a new arrangement and calls it
// until the user leaves it.
Visit OpenArrangement(ArrangementListing& listing, ArrangementEditor& editor, StockPicker& picker,
                      bool isNew, const ColourSet& colours) {
  editor.record = isNew ? 0 : ArrangementEntryNumber(listing.Entry(listing.selected));
  if (editor.selected == 0) editor.selected = 1;
  Locate(3, 2);
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::ArrangementScreen, ImageMode());
  // Cleared for each visit, since its value afterwards decides whether the list must be sorted
  // again.
  editor.headerSaved = false;
  editor.keepImage = false;
  int request = isNew ? kNewRequest : 0;
  for (;;) {
    const int result = RunArrangementScreen(editor, request, picker, colours);
    // The request for a new arrangement holds for the first call only; later rounds go on with the
    // arrangement the editor has.
    request = 0;
    if (result == kEsc) break;
    // This way out gives Leave even when a header was saved, so the sort check below is not
    // reached.
    if (result == kNewRequest) {
      RestoreRect(1, 1, kRows, kCols, screen);
      return Visit::Leave;
    }
    ShowImage(ImageId::ArrangementScreen, ImageMode());
  }
  if (editor.headerSaved) Locate(1, 1);
  RestoreRect(1, 1, kRows, kCols, screen);
  // A saved header may have changed the description or department, which are both sort keys and
  // row text.
  return editor.headerSaved ? Visit::Sort : Visit::Continue;
}

}  // namespace

std::string_view ArrangementSortName(int choice) { return kOrders[ValidChoice(choice) - 1].name; }

std::string_view ArrangementColumnHeader(int choice) {
  return kOrders[ValidChoice(choice) - 1].descriptionFirst ? kDescrFirstHeader : kDeptFirstHeader;
}

std::string ArrangementListingRow(const std::uint8_t* entry, int choice) {
  const std::string_view descr = EntryText(entry, lo::RDescrip, 25), dept = EntryText(entry, lo::RDept, 8);
  if (kOrders[ValidChoice(choice) - 1].descriptionFirst)
    return std::string(descr) + "  " + std::string(dept);
  return std::string(dept) + "  " + std::string(descr);
}

std::int32_t ArrangementEntryNumber(const std::uint8_t* entry) {
  return data::bytes::GetI32(EntryText(entry, 0, kListingEntrySize), lo::Number);
}

int StoredArrangementSortChoice() { return data::StoredSortChoice(&data::Settings::ArrangementSort, 3); }

std::int32_t LoadArrangementListing(ArrangementListing& listing, bool firstScreen) {
  listing.entries.clear();
  // A staged sort works on the memory of entries, so an old one must be gone before that memory is
  // assigned again.
  listing.ordering.reset();
  listing.slots = listing.live = listing.shown = 0;
  data::RecordFile file(data::kArrangementFileName, data::kArrangementRecordLength);
  listing.problem = data::ReadProblem(file, true);
  if (!file.IsOpen()) return 0;
  listing.slots = file.Count();
  listing.entries.assign(static_cast<std::size_t>(listing.slots) * kListingEntrySize, 0);
  // Each entry carries the position its record was read from as the arrangement number:
  // Enter, F4 and F5 act on that record even when a damaged record holds another number.
  const data::LiveSlots read = data::FillLiveSlots(
      file, {ao::Number, ao::RDescrip, 25}, kListingEntrySize, listing.entries,
      [](std::uint8_t* slot, std::int32_t position, std::string_view rec) {
        std::memcpy(slot + lo::RDescrip, rec.data() + ao::RDescrip, 25);
        std::memcpy(slot + lo::RDept, rec.data() + ao::RDept, 8);
        // Stores the position lowest byte first, the order ArrangementEntryNumber has to read
        // back: 300 becomes 44, 1, 0, 0.
        for (int i = 0; i < 4; ++i) slot[lo::Number + i] = static_cast<std::uint8_t>(position >> (8 * i));
      });
  listing.live = read.live;
  const bool whole = read.whole, blankDescription = read.blankDescription;
  // A read that broke off only sets the problem text; the entries read so far are still sorted and
  // listed.
  if (!whole) listing.problem = data::ReadProblem(file, false);
  if (listing.live > 0) {
    listing.sortChoice = StoredArrangementSortChoice();
    const SortOrder& o = kOrders[listing.sortChoice - 1];
    // The span points into kOrders, which lives as long as the program, so the staged sort can
    // still use the keys after this function returns.
    const std::span<const data::SortKey> keys(o.keys.data(), o.keyCount);
    // The first screen: entries up to the selected one and a screenful after it. With a
    // blank description the number shown depends on the whole order.
    const std::int32_t first = std::max<std::int32_t>(listing.selected, 1) + 18;
    // With entry 40 selected, 58 entries have to be settled. At 58 live entries or fewer that
    // would be the whole list, so the plain sort below does it.
    if (firstScreen && !blankDescription && o.keyCount > 0 && first < listing.live) {
      listing.ordering = std::make_unique<data::StagedSort>(listing.entries.data(), kListingEntrySize, listing.live, keys);
      listing.ordering->SettleFirst(first);
      // No description is blank on this path, so every live entry can be shown without waiting for
      // the final order.
      listing.shown = listing.live;
      return listing.live;
    }
    if (o.keyCount > 0) data::SortRecords(listing.entries.data(), kListingEntrySize, listing.live, keys);
  }
  // Counted only after the sort, because it depends on where the entries with a blank description
  // have ended up.
  listing.shown =
      data::LastDescribedEntry(listing.entries.data(), kListingEntrySize, listing.slots, lo::RDescrip, 25);
  return listing.live;
}

bool FinishArrangementListing(ArrangementListing& listing) {
  return data::CompleteStagedSort(listing.ordering, listing.entries.data());
}

bool ChooseArrangementSort(ArrangementListing& listing, const ColourSet& colours) {
  const int choice =
      stock::ChooseSortOrder(&data::Settings::ArrangementSort, 3, ArrangementSortName, 10, 31, 16, colours);
  if (choice == 0) return false;
  // The entries stay in their old order here; the true result makes the caller end the list with
  // Sort.
  listing.sortChoice = choice;
  return true;
}

bool DeleteArrangementEntry(ArrangementListing& listing, const ColourSet& colours) {
  if (listing.selected < 1 || listing.selected > listing.shown) return false;
  const std::int32_t number = ArrangementEntryNumber(listing.Entry(listing.selected));
  Locate(10, 1);
  const bool yes = forms::AskYesNo("Delete this arrangement? (Y / N)", 32, 11, 50, colours);
  bool deleted = false;
  // The record is as it was; say why it stays.
  auto notDeleted = [&colours](const std::string& why) {
    forms::MessageBox("", 32, colours);
    ErrorNotice("The arrangement could not be deleted.  " + why + ".", 36, 72, colours);
  };
  if (yes) {
    std::string why;
    // A true result has two meanings: with an empty reason the arrangement is in use, with a
    // reason the check itself failed. Both keep the record.
    if (data::IsArrangementUsed(number, &why)) {
      if (!why.empty()) {
        notDeleted(why);  // PROD.DAT cannot be read: no use can be ruled out
      } else {
        forms::MessageBox("", 32, colours);
        ErrorTone();
        Locate(11, 1);
        forms::MessageBox(
            "This arrangement is needed in one or more products.  The \"F5=Show Uses\" function will "
            "list all uses of this arrangement.",
            48, colours);
        PauseTicks(90);
      }
    } else if (data::FreeArrangementRecord(number, &why)) {
      // The entry stays in memory until the listing is loaded again. Deleting the first one leaves
      // 0 selected, which LoadArrangementListing raises to 1 when it works out the first screen.
      --listing.selected;
      deleted = true;
    } else {
      notDeleted(why);
    }
  }
  forms::MessageBox("", 32, colours);
  // The button must be up before the presses are cleared, or the click that answered the question
  // could act on the list as well.
  WaitButtonsUp();
  ClearMousePresses();
  return deleted;
}

void ShowArrangementUses(const ArrangementListing& listing, const ColourSet& colours) {
  if (listing.selected < 1 || listing.selected > listing.shown) return;
  const std::uint8_t* entry = listing.Entry(listing.selected);
  const std::int32_t number = ArrangementEntryNumber(entry);
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::ProductsUsingWindow, ImageMode());
  SetTextWindow(2, 21, 2, 59);
  LocateInWindow(1, 2);
  WriteInWindow(TrimRight(EntryText(entry, lo::RDescrip, 25)) + " used in:", colours.Attr5);
  namespace po = data::product_offsets;
  const std::string unreadable = data::ReadProblem(data::kProductFileName, data::kProductRecordLength);
  if (!unreadable.empty()) {
    // Not "No products are defined.": the products are there but cannot be read.
    const std::string text = "The uses cannot be listed.  " + unreadable + ".";
    ErrorTone();
    Locate(11, 1);
    forms::MessageBox(text, 36, colours);
    WaitAnyInput();
    forms::MessageBox("", 36, colours);
  } else {
    stock::ShowUsedInPages(
        data::kProductFileName, data::kProductRecordLength, "No products are defined.", 24,
        "Arrangement is not used in products.", 36,
        [number](std::string_view b, std::string& line) {
          // A product record with number 0 is passed over.
          if (data::bytes::GetI32(b, po::MNum) == 0) return false;
          for (int i = 0; i < data::kProductLines; ++i)
            if (data::bytes::GetI16(b, po::MSrc + 2 * i) == 2 && data::bytes::GetI32(b, po::MItem + 4 * i) == number) {
              line = std::string(b.substr(po::MDescrip, 25)) + "  " + std::string(b.substr(po::MDept, 8));
              return true;
            }
          return false;
        },
        colours);
  }
  Locate(1, 1);
  RestoreRect(1, 1, kRows, kCols, screen);
}

ArrangementOutcome RunArrangementListing(ArrangementListing& listing, ArrangementEditor& editor,
                                         StockPicker& picker, bool newRequest, const ColourSet& colours) {
  const int choice = listing.sortChoice;
  forms::ListBox box;
  // The caller sets the cursor to the box's corner before the call; it is read here before
  // anything is printed.
  box.frameRow = CursorRow();
  box.leftCol = CursorCol();
  box.innerWidth = 37;
  box.maxRows = 18;
  box.count = listing.shown;
  box.selected = listing.selected;
  // The choice is captured by value, so the rows keep matching the column header even after F2 has
  // changed listing.sortChoice. The listing is captured by reference and must stay in place while
  // the box is open.
  box.rowText = [&listing, choice](std::int32_t i) { return ArrangementListingRow(listing.Entry(i), choice); };
  // The search goes by the first character of the description, even when the department comes
  // first in the row.
  box.searchChar = [&listing](std::int32_t i) { return listing.Entry(i)[lo::RDescrip]; };
  box.buttons = {{2, 10, kF1}, {13, 21, kF2}, {24, 31, kF3}, {34, 44, kF4},
                 {47, 60, kF5}, {63, 73, kF10}, {75, 79, kEsc}};

  PrintAt(ArrangementColumnHeader(choice), 3, 22, colours.Attr3);
  forms::OpenListBox(box, colours);
  if (listing.ordering) {
    // The first screen is up: the rest of the order is made before any key is read.
    CurrentPlatform().Present(Video());
    // Rows already on the screen are drawn again only if completing the sort returns true.
    if (FinishArrangementListing(listing)) forms::DrawListRows(box, colours);
  }
  for (;;) {
    // A request for a new arrangement stands in for one F3 key, with the list already drawn behind
    // it. It is cleared at once, so the next round reads the keyboard.
    const int code = newRequest ? kF3 : forms::RunListBox(box, colours);
    newRequest = false;
    // Copied back before the switch, because the actions below work on listing.selected and not on
    // the box.
    listing.selected = box.selected;
    Visit visit = Visit::Continue;
    switch (code) {
      case kEnter:
        if (listing.shown > 0) visit = OpenArrangement(listing, editor, picker, false, colours);
        break;
      case kF3:
        visit = OpenArrangement(listing, editor, picker, true, colours);
        break;
      case kEsc:
        forms::CloseListBox(box);
        return ArrangementOutcome::Leave;
      case kF1:
        ShowHelpImage(ImageId::ArrangementHelpListing);
        break;
      case kF2:
        if (ChooseArrangementSort(listing, colours)) visit = Visit::Sort;
        break;
      case kF4:
        if (DeleteArrangementEntry(listing, colours)) visit = Visit::Sort;
        break;
      case kF5:
        ShowArrangementUses(listing, colours);
        break;
      case kF10:
        PrintArrangements(listing, colours);
        break;
      default:
        break;
    }
    // After a deletion listing.selected has moved but box.selected has not, so the box must be
    // closed here and not run again.
    if (visit == Visit::Sort) {
      forms::CloseListBox(box);
      return ArrangementOutcome::Sort;
    }
    if (visit == Visit::Leave) {
      forms::CloseListBox(box);
      return ArrangementOutcome::Leave;
    }
  }
}

}  // namespace kalmira::arrangements
