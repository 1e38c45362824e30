// Terminal output cost: a full-screen redraw and one key-to-screen step, measured on
// the real terminal platform writing into a pseudo-terminal (xterm-256color) whose
// other end is read continuously, as a terminal emulator would.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "console/input.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "console/video.h"

namespace {

using namespace kalmira::console;

struct PtyTerminal {
  int master = -1, slave = -1;
  std::atomic<bool> stop{false};
  std::atomic<long long> bytes{0};
  std::thread drain;
  std::unique_ptr<TerminalPlatform> platform;

  PtyTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
    drain = std::thread([this] {
      char buffer[65536];
      while (!stop) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0) {
          const ssize_t n = read(master, buffer, sizeof buffer);
          if (n > 0) bytes += n;
        }
      }
    });
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    platform = std::make_unique<TerminalPlatform>(TerminalOptions{slave, slave, false});
  }
  ~PtyTerminal() {
    platform.reset();
    stop = true;
    drain.join();
    close(master);
    close(slave);
  }
};

// Two screens that differ in every cell: characters and attributes.
void FillScreen(VideoMemory& video, int variant) {
  for (int i = 0; i < kRows * kCols; ++i) {
    const int ch = variant ? 177 : 'A' + i % 26;
    const int attr = variant ? 0x1F : 0x70 + (i % 7);
    video.cells[i] = MakeCell(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr));
  }
}

void BM_FullScreenRedraw(benchmark::State& state) {
  PtyTerminal term;
  VideoMemory screens[2];
  FillScreen(screens[0], 0);
  FillScreen(screens[1], 1);
  term.platform->Present(screens[1]);
  const long long before = term.bytes;
  int i = 0;
  for (auto _ : state) term.platform->Present(screens[i++ & 1]);
  usleep(50000);
  state.counters["bytes_per_redraw"] =
      benchmark::Counter(static_cast<double>(term.bytes - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullScreenRedraw)->Unit(benchmark::kMicrosecond);

void BM_UnchangedPresent(benchmark::State& state) {
  PtyTerminal term;
  VideoMemory screen;
  FillScreen(screen, 0);
  term.platform->Present(screen);
  for (auto _ : state) term.platform->Present(screen);
}
BENCHMARK(BM_UnchangedPresent)->Unit(benchmark::kMicrosecond);

// A Down key as the terminal sends it, read through WaitKeyOrClick, the menu bar moved
// (two rows repainted) and the screen brought to the terminal; timed from the moment
// the key is written. WaitKeyOrClick drops keys typed before it starts waiting, so the
// key is written by a second thread once the wait has begun, and written again when
// it was dropped all the same (the wait had not quite begun).
void BM_KeyToScreen(benchmark::State& state) {
  PtyTerminal term;
  SetPlatform(term.platform.get());
  MouseReset();
  ClearScreen(0x1F);
  for (int row = 11; row <= 19; row += 2) PrintAt("  menu item  ", row, 30, 0x1F);
  term.platform->Present(Video());
  using Clock = std::chrono::steady_clock;
  std::mutex m;
  std::condition_variable cv;
  long long armed = 0, done = 0;  // iterations begun and ended by the benchmark
  bool quit = false;
  std::atomic<Clock::rep> written{0};
  std::thread typist([&] {
    std::unique_lock lock(m);
    for (long long sent = 0;;) {
      cv.wait(lock, [&] { return quit || armed > sent; });
      if (quit) return;
      sent = armed;
      // Give the wait time to start, then type; type again while the key is not taken.
      while (!quit && done < sent) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        written = Clock::now().time_since_epoch().count();
        if (write(term.master, "\x1b[B", 3) != 3) std::abort();
        lock.lock();
        cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return quit || done >= sent; });
      }
    }
  });
  int current = 0, row = 0, col = 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(m);
      ++armed;
    }
    cv.notify_all();
    const int code = WaitKeyOrClick(row, col);
    if (code != kDown) state.SkipWithError("wrong key");
    PaintAttributes(11 + 2 * current, 30, 11 + 2 * current, 50, 0x1F);
    current = (current + 1) % 5;
    PaintAttributes(11 + 2 * current, 30, 11 + 2 * current, 50, 0x71);
    term.platform->Present(Video());
    const auto end = Clock::now().time_since_epoch().count();
    state.SetIterationTime(std::chrono::duration<double>(Clock::duration(end - written.load())).count());
    {
      std::lock_guard lock(m);
      ++done;
    }
    cv.notify_all();
  }
  {
    std::lock_guard lock(m);
    quit = true;
  }
  cv.notify_all();
  typist.join();
  SetPlatform(nullptr);
}
BENCHMARK(BM_KeyToScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
