// Work on the records of a large file shared out in ranges among several threads: each
// range is independent of the others, and the results are joined in record order.
#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kalmira::data {

// The number of ranges for count records: one for a small file, else one per thread
// the machine runs at once (at most 8).
inline std::int64_t RangesFor(std::int64_t count, std::int64_t smallest = 4000) {
  if (count < smallest) return 1;
  return std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Threads kept for the whole run, which work on the tasks of every Run call:
// work shared out among several threads then costs no thread made and ended each time
// (on a busy machine that is a good part of a short phase). The calling thread works
// on its own tasks too and waits only for those others have taken, so a task may call
// Run again, and several threads may call it at once.
class WorkTeam {
 public:
  static WorkTeam& Shared() {
    static WorkTeam team(std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 8) - 1);
    return team;
  }
  explicit WorkTeam(std::int64_t members) {
    for (std::int64_t m = 0; m < members; ++m) members_.emplace_back([this] { Serve(); });
  }
  ~WorkTeam() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : members_) t.join();
  }
  WorkTeam(const WorkTeam&) = delete;
  WorkTeam& operator=(const WorkTeam&) = delete;

  // Calls task(0 .. count - 1), each once, and returns when all have returned. The
  // first exception a task throws is rethrown here once all are done.
  template <class Task>
  void Run(std::int64_t count, const Task& task) {
    if (count <= 0) return;
    auto job = std::make_shared<Job>();
    job->count = count;
    job->task = [&task](std::int64_t i) { task(i); };
    if (count > 1 && !members_.empty()) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(job);
      }
      wake_.notify_all();
    }
    Work(*job);
    std::unique_lock<std::mutex> lock(job->mutex);
    job->done.wait(lock, [&job] { return job->finished == job->count; });
    if (job->error) std::rethrow_exception(job->error);
  }

 private:
  struct Job {
    std::int64_t count = 0;
    std::function<void(std::int64_t)> task;
    std::atomic<std::int64_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    std::int64_t finished = 0;  // under mutex
    std::exception_ptr error;   // under mutex
  };

  // Takes the job's tasks one at a time until none is left.
  static void Work(Job& job) {
    for (std::int64_t i; (i = job.next++) < job.count;) {
      std::exception_ptr error;
      try {
        job.task(i);
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(job.mutex);
      if (error && !job.error) job.error = error;
      if (++job.finished == job.count) job.done.notify_all();
    }
  }

  void Serve() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // A job all of whose tasks are taken leaves the queue.
        wake_.wait(lock, [this] {
          while (!queue_.empty() && queue_.front()->next.load() >= queue_.front()->count) queue_.pop_front();
          return stop_ || !queue_.empty();
        });
        if (stop_) return;
        job = queue_.front();
      }
      Work(*job);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool stop_ = false;
  std::vector<std::thread> members_;
};

// Calls work(range, first, last) for the ranges of 1 .. count on this thread and the
// threads of the shared team, and returns when all are done. The ranges must not wait
// for one another: they may run one after another.
template <class Work>
void ForEachRange(std::int64_t count, std::int64_t ranges, const Work& work) {
  WorkTeam::Shared().Run(ranges, [&](std::int64_t r) { work(r, 1 + count * r / ranges, count * (r + 1) / ranges); });
}

// The range of records 1 .. count that range r of ranges takes in ForEachRange, as
// first and last (last < first for an empty one).
inline std::pair<std::int64_t, std::int64_t> RangeOf(std::int64_t count, std::int64_t ranges, std::int64_t r) {
  return {1 + count * r / ranges, count * (r + 1) / ranges};
}

// Runs the phases one after another on `threads` threads at once, the calling thread
// being thread 0: every thread calls each phase with its number, and no thread starts
// a phase before all have finished the one before (so a phase sees all that the
// earlier ones did). An exception skips the later phases and is rethrown when all
// threads are done.
inline void RunInPhases(std::int64_t threads, const std::vector<std::function<void(std::int64_t)>>& phases) {
  threads = std::max<std::int64_t>(threads, 1);
  std::barrier sync(threads);
  std::mutex errorLock;
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  const auto run = [&](std::int64_t t) {
    for (const auto& phase : phases) {
      if (!failed.load()) {
        try {
          phase(t);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(errorLock);
          if (!error) error = std::current_exception();
          failed = true;
        }
      }
      sync.arrive_and_wait();
    }
  };
  // The threads start once all of them are there: a thread that cannot be made leaves
  // the others nothing to wait for.
  std::promise<bool> go;
  const std::shared_future<bool> started = go.get_future().share();
  std::vector<std::thread> team;
  try {
    for (std::int64_t t = 1; t < threads; ++t)
      team.emplace_back([&run, started, t] {
        if (started.get()) run(t);
      });
  } catch (...) {
    go.set_value(false);
    for (std::thread& member : team) member.join();
    throw;
  }
  go.set_value(true);
  run(0);
  for (std::thread& member : team) member.join();
  if (error) std::rethrow_exception(error);
}

// The text of records 1 .. count appended to out, made by rows(first, last, text) for
// one range at a time (ForEachRange).
template <class Rows>
void AppendInRanges(std::string& out, std::int64_t count, std::size_t bytesPerRecord, const Rows& rows) {
  const std::int64_t ranges = RangesFor(count);
  std::vector<std::string> parts(static_cast<std::size_t>(ranges));
  ForEachRange(count, ranges, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
    if (ranges == 1) {
      out.reserve(out.size() + static_cast<std::size_t>(last - first + 1) * bytesPerRecord);
      rows(first, last, out);
      return;
    }
    // Each thread appends to a text of its own, not to its neighbours' cache lines.
    std::string part;
    part.reserve(static_cast<std::size_t>(last - first + 1) * bytesPerRecord);
    rows(first, last, part);
    parts[static_cast<std::size_t>(r)] = std::move(part);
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

// Work run on a thread of its own, its result ready as soon as the work returns (a
// future of std::async is ready only once its thread has ended, which on a busy
// machine takes a while). The thread is joined when the Aside is destroyed.
template <class Result>
class Aside {
 public:
  template <class Work>
  explicit Aside(Work work) {
    std::packaged_task<Result()> task(std::move(work));
    result_ = task.get_future();
    thread_ = std::jthread(std::move(task));
  }
  Result get() { return result_.get(); }
  void wait() const { result_.wait(); }

 private:
  std::future<Result> result_;
  std::jthread thread_;  // joined before the result goes
};
template <class Work>
Aside(Work) -> Aside<std::invoke_result_t<Work&>>;

}  // namespace kalmira::data
