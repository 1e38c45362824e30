// The live records of a catalogue file copied into fixed-size slots (a listing's
// entries), the file read in ranges on several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "data/record_file.h"

namespace kalmira::data {

struct LiveSlots {
  std::int32_t live = 0;
  bool whole = true;              // false: a read failed
  bool blankDescription = false;  // a live record's description is blank
};

// Where a catalogue's records hold their number (a 32-bit integer, 0 for a free record)
// and their description.
struct LiveRecordLayout {
  int numberOffset = 0;
  int descriptionOffset = 0, descriptionWidth = 0;
};

using SlotFill = std::function<void(std::uint8_t* slot, std::int32_t position, std::string_view record)>;

// One slot of slotSize bytes per live record of the open file, in record order from the
// first slot of slots (sized to the record count, all zero): fill writes the slot of
// each from its record and position (from 1); the slots after the live ones stay zero.
// Ranges of the file are read at once on several threads, so fill writes nothing but
// its slot.
LiveSlots FillLiveSlots(RecordFile& file, const LiveRecordLayout& layout, int slotSize,
                        std::vector<std::uint8_t>& slots, const SlotFill& fill);

}  // namespace kalmira::data
