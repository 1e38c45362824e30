#include "data/parallel_ranges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kalmira::data {
namespace {

// Every range is worked once and handed on in order, on this thread, whatever order the
// other threads finish them in; the ranges cover 1 .. count exactly.
TEST(ForEachRangeInOrder, HandsOnEveryRangeInOrderOnTheCallingThread) {
  for (const std::int64_t threads : {1, 3, 7}) {
    const std::int64_t count = 1000, ranges = 37;
    std::vector<std::vector<std::int64_t>> items(static_cast<std::size_t>(ranges));
    std::vector<std::int64_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    const bool ok = ForEachRangeInOrder(
        count, ranges, threads,
        [&](std::int64_t r, std::int64_t first, std::int64_t last) {
          // Later ranges finish first.
          std::this_thread::sleep_for(std::chrono::microseconds(50 * (ranges - r) % 400));
          for (std::int64_t i = first; i <= last; ++i) items[static_cast<std::size_t>(r)].push_back(i);
        },
        [&](std::int64_t r) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_FALSE(items[static_cast<std::size_t>(r)].empty());
          order.push_back(r);
          return true;
        });
    EXPECT_TRUE(ok);
    std::vector<std::int64_t> expected(static_cast<std::size_t>(ranges)), all;
    for (std::int64_t r = 0; r < ranges; ++r) expected[static_cast<std::size_t>(r)] = r;
    EXPECT_EQ(order, expected) << threads;
    for (const auto& range : items) all.insert(all.end(), range.begin(), range.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(count)) << threads;
    for (std::int64_t i = 0; i < count; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)], i + 1);
  }
}

// A then that says stop ends it (a cancelled printout): no further range is handed on.
// A range that fails is thrown here once the ranges before it are handed on, and
// nothing waits forever for the ranges after it.
TEST(ForEachRangeInOrder, StopsAtAFalseThenAndPassesOnAFailure) {
  std::vector<std::int64_t> handed;
  const bool ok = ForEachRangeInOrder(
      100000, 200, 4,
      [](std::int64_t, std::int64_t, std::int64_t) {},
      [&](std::int64_t r) {
        handed.push_back(r);
        return r < 2;
      });
  EXPECT_FALSE(ok);
  EXPECT_EQ(handed, (std::vector<std::int64_t>{0, 1, 2}));

  handed.clear();
  EXPECT_THROW(ForEachRangeInOrder(
                   1000, 20, 3,
                   [](std::int64_t r, std::int64_t, std::int64_t) {
                     if (r == 5) throw std::runtime_error("no memory");
                   },
                   [&](std::int64_t r) {
                     handed.push_back(r);
                     return true;
                   }),
               std::runtime_error);
  EXPECT_EQ(handed, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

// Every thread runs every phase, and no phase starts before all threads have finished
// the one before, however long each takes. A phase that fails skips the later ones on
// every thread and is thrown once all are done.
TEST(RunInPhases, EachPhaseSeesAllOfTheOneBeforeAndAFailureEndsTheWork) {
  for (const std::int64_t threads : {1, 3, 8}) {
    std::vector<int> wrote(static_cast<std::size_t>(threads), 0), saw(wrote.size(), 0);
    std::atomic<int> calls{0};
    RunInPhases(threads, {
        [&](std::int64_t t) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2 * (threads - t)));
          wrote[static_cast<std::size_t>(t)] = 1;
          ++calls;
        },
        [&](std::int64_t t) {
          for (const int w : wrote) saw[static_cast<std::size_t>(t)] += w;
          ++calls;
        },
    });
    EXPECT_EQ(calls, 2 * threads);
    EXPECT_EQ(saw, std::vector<int>(wrote.size(), static_cast<int>(threads))) << threads;
  }

  std::atomic<int> later{0};
  EXPECT_THROW(RunInPhases(4, {
                   [](std::int64_t t) {
                     if (t == 2) throw std::runtime_error("no memory");
                   },
                   [&](std::int64_t) { ++later; },
               }),
               std::runtime_error);
  EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace kalmira::data
