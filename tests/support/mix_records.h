// Mix-file records for fixtures: a blank-padded description, a quantity and a number.
#pragma once

#include <string>
#include <string_view>

#include "data/mix_file.h"
#include "support/fixture_bytes.h"

namespace kalmira::testing {

inline std::string MixRecord(std::string_view descr, float qty, std::int32_t number) {
  data::MixEntry e;
  e.description = Pad(descr, 25);
  e.quantity = qty;
  e.number = number;
  return data::EncodeMixRecord(e);
}

}  // namespace kalmira::testing
