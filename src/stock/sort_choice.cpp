/*
 * Lets the user pick a listing's sort order and stores a changed choice in the settings field the
 * caller names by member pointer.
 */
#include "stock/sort_choice.h"

#include <string>
#include <vector>

#include "console/files.h"
#include "forms/vertmenu.h"

namespace kalmira::stock {

int ChooseSortOrder(std::int16_t data::Settings::*field, int count, std::string_view (*name)(int), int row,
                    int col, int width, const console::ColourSet& colours) {
  const bool missing = console::FileExists(data::kSettingsFile) == 0;
  int current = data::StoredSortChoice(field, count);
  if (missing) data::CreateSettingsFileIfMissing();
  // Slot 0 stays empty so that list positions match the choices 1 to count.
  std::vector<std::string> names(static_cast<std::size_t>(count) + 1);
  for (int i = 1; i <= count; ++i) names[static_cast<std::size_t>(i)] = std::string(name(i));
  const int old = current;
  console::Locate(row, col);
  int maxRow = 24, mode = forms::kPickModal;
  std::string result;
  forms::PickList(names, current, width, maxRow, result, mode, colours);
  // With 2 stored, Enter on 2 or any result but Enter gives 0; Enter on 3 saves and returns 3.
  if (result != "\r" || current == old || current < 1 || current > count) return 0;
  data::Settings& s = data::CurrentSettings();
  s.*field = static_cast<std::int16_t>(current);
  data::SaveSettings(s);
  return current;
}

}  // namespace kalmira::stock
