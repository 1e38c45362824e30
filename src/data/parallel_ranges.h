// Work on the records of a large file shared out in ranges among several threads: each
// range is independent of the others, and the results are joined in record order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kalmira::data {

// The number of ranges for count records: one for a small file, else one per thread
// the machine runs at once (at most 8).
inline std::int64_t RangesFor(std::int64_t count, std::int64_t smallest = 4000) {
  if (count < smallest) return 1;
  return std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Calls work(range, first, last) for the ranges of 1 .. count, all at once; returns
// when all are done.
template <class Work>
void ForEachRange(std::int64_t count, std::int64_t ranges, const Work& work) {
  std::vector<std::future<void>> running;
  for (std::int64_t r = 1; r < ranges; ++r)
    running.push_back(std::async(std::launch::async, [&work, r, count, ranges] {
      work(r, 1 + count * r / ranges, count * (r + 1) / ranges);
    }));
  work(0, 1, count / ranges);
  for (auto& f : running) f.get();
}

// Calls work(task) for the tasks 0 .. count - 1 on the given number of threads, each
// thread taking the next task not yet taken (tasks of very different sizes, the
// largest first, keep all threads busy to the end); returns when all are done.
template <class Work>
void ForEachTask(std::int64_t count, std::int64_t threads, const Work& work) {
  std::atomic<std::int64_t> next{0};
  ForEachRange(std::min(threads, count), std::min(threads, count), [&](std::int64_t, std::int64_t, std::int64_t) {
    for (std::int64_t task; (task = next.fetch_add(1)) < count;) work(task);
  });
}

// The text of records 1 .. count appended to out, made by rows(first, last, text) for
// one range at a time.
template <class Rows>
void AppendInRanges(std::string& out, std::int64_t count, std::size_t bytesPerRecord, const Rows& rows) {
  const std::int64_t ranges = RangesFor(count);
  std::vector<std::string> parts(static_cast<std::size_t>(ranges));
  ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
    std::string& part = ranges == 1 ? out : parts[static_cast<std::size_t>(r)];
    part.reserve(part.size() + static_cast<std::size_t>(last - first + 1) * bytesPerRecord);
    rows(first, last, part);
  });
  if (ranges == 1) return;
  std::size_t total = out.size();
  for (const std::string& p : parts) total += p.size();
  out.reserve(total);
  for (const std::string& p : parts) out += p;
}

}  // namespace kalmira::data
