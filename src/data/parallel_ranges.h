// Work on the records of a large file shared out in ranges among several threads: each
// range is independent of the others, and the results are joined in record order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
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

// Calls work(range, first, last) for ranges of 1 .. count on up to `threads` other
// threads, and then(range) on this one in range order, each as soon as its range is
// done, while later ranges are still being worked on (a printout sent while its next
// pages are made). A then that returns false stops it: ranges not yet started are
// skipped. With one range or one thread both run here, one after the other. Returns
// false when a then did.
template <class Work, class Then>
bool ForEachRangeInOrder(std::int64_t count, std::int64_t ranges, std::int64_t threads, const Work& work,
                         const Then& then) {
  if (ranges <= 1 || threads <= 1) {
    for (std::int64_t r = 0; r < ranges; ++r) {
      work(r, 1 + count * r / ranges, count * (r + 1) / ranges);
      if (!then(r)) return false;
    }
    return true;
  }
  std::vector<std::promise<void>> done(static_cast<std::size_t>(ranges));
  std::vector<std::future<void>> ready;
  for (auto& d : done) ready.push_back(d.get_future());
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stop{false};
  auto worker = [&] {
    for (std::int64_t r; !stop && (r = next++) < ranges;) {
      try {
        work(r, 1 + count * r / ranges, count * (r + 1) / ranges);
        done[static_cast<std::size_t>(r)].set_value();
      } catch (...) {
        stop = true;
        done[static_cast<std::size_t>(r)].set_exception(std::current_exception());
      }
    }
  };
  std::vector<std::future<void>> running;
  for (std::int64_t t = 0; t < std::min(threads, ranges); ++t) running.push_back(std::async(std::launch::async, worker));
  bool ok = true;
  std::exception_ptr failed;
  try {
    for (std::int64_t r = 0; ok && r < ranges; ++r) {
      ready[static_cast<std::size_t>(r)].get();
      ok = then(r);
    }
  } catch (...) {
    failed = std::current_exception();
  }
  stop = true;
  for (auto& f : running) f.get();
  if (failed) std::rethrow_exception(failed);
  return ok;
}

}  // namespace kalmira::data
