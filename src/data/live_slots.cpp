#include "data/live_slots.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/textlib.h"
#include "data/parallel_ranges.h"
#include "data/record_bytes.h"

namespace kalmira::data {

namespace {

// A range of the file per thread for about this many bytes: starting a thread costs
// about what reading a few hundred kilobytes does, or more.
constexpr std::int64_t kRangeBytes = 2 << 20;

}  // namespace

LiveSlots FillLiveSlots(RecordFile& file, const LiveRecordLayout& layout, int slotSize,
                        std::vector<std::uint8_t>& slots, const SlotFill& fill) {
  LiveSlots out;
  const std::int32_t count = file.IsOpen() ? file.Count() : 0;
  if (count == 0 || slotSize <= 0) return out;
  const auto size = static_cast<std::size_t>(slotSize);
  const auto length = static_cast<std::size_t>(file.length);
  // Each range fills the slots from its first record's on; they are closed up after.
  const std::int64_t ranges =
      std::clamp<std::int64_t>(std::int64_t{count} * file.length / kRangeBytes, 1, RangesFor(count, 2));
  std::vector<std::int32_t> live(static_cast<std::size_t>(ranges), 0);
  std::vector<char> whole(static_cast<std::size_t>(ranges), 1), blank(static_cast<std::size_t>(ranges), 0);
  std::vector<std::int64_t> starts(static_cast<std::size_t>(ranges), 1);
  // Blocks small enough to stay in the cache while their records are copied.
  const auto perBlock = static_cast<std::int32_t>(std::max<std::size_t>(1, (std::size_t{256} << 10) / length));
  ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
    const auto ri = static_cast<std::size_t>(r);
    starts[ri] = first;
    // Counted here and stored once: the ranges' counts sit side by side in memory.
    std::int32_t found = 0;
    bool anyBlank = false;
    std::string block;
    for (std::int64_t at = first; at <= last; at += perBlock) {
      const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(perBlock, last - at + 1));
      if (!file.ReadMany(static_cast<std::int32_t>(at), k, block)) {
        whole[ri] = 0;
        break;
      }
      for (std::int32_t i = 0; i < k; ++i) {
        const std::string_view rec(block.data() + static_cast<std::size_t>(i) * length, length);
        if (bytes::GetI32(rec, static_cast<std::size_t>(layout.numberOffset)) == 0) continue;
        std::uint8_t* slot = slots.data() + static_cast<std::size_t>(first - 1 + found) * size;
        fill(slot, static_cast<std::int32_t>(at + i), rec);
        const char c = rec[static_cast<std::size_t>(layout.descriptionOffset)];
        if ((c == ' ' || c == '\0') &&
            console::IsBlank(rec.substr(static_cast<std::size_t>(layout.descriptionOffset),
                                        static_cast<std::size_t>(layout.descriptionWidth))))
          anyBlank = true;
        ++found;
      }
    }
    live[ri] = found;
    blank[ri] = anyBlank ? 1 : 0;
  });
  // A range after free records moves down to follow the live ones before it; what is
  // left behind is cleared.
  for (std::size_t r = 0; r < live.size(); ++r) {
    std::uint8_t* to = slots.data() + static_cast<std::size_t>(out.live) * size;
    const std::uint8_t* from = slots.data() + static_cast<std::size_t>(starts[r] - 1) * size;
    if (to != from && live[r] > 0) std::memmove(to, from, static_cast<std::size_t>(live[r]) * size);
    out.live += live[r];
    out.whole = out.whole && whole[r] != 0;
    out.blankDescription = out.blankDescription || blank[r] != 0;
  }
  const std::size_t end = std::min(slots.size(), static_cast<std::size_t>(count) * size);
  std::fill(slots.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(out.live) * size),
            slots.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
  return out;
}

}  // namespace kalmira::data
