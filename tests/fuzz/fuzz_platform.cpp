// A fixed platform for the fuzz targets, so that they link only the routines they test.
#include "console/platform.h"

namespace kalmira::console {
namespace {

struct FixedPlatform : Platform {
  void Present(const VideoMemory&) override {}
  bool NextEvent(InputEvent&, std::int64_t) override { return false; }
  void SleepUntil(std::int64_t) override {}
  std::int64_t NowMicros() override { return 0; }
  std::int64_t MicrosSinceMidnight() override { return 0; }
  void Today(int& year, int& month, int& day) override {
    year = 2000;
    month = 1;
    day = 1;
  }
  bool HasMouse() override { return false; }
  bool HasColour() override { return false; }
  void Bell() override {}
  std::int64_t FreeMemoryBytes() override { return 0; }
};

Platform* current = nullptr;

}  // namespace

Platform& CurrentPlatform() {
  static FixedPlatform fixed;
  return current != nullptr ? *current : fixed;
}

void SetPlatform(Platform* platform) { current = platform; }

// Nothing to watch here: the fixed platform has no events and no descriptors.
bool Platform::NextEventOrReady(InputEvent& event, std::int64_t deadlineMicros, std::span<WatchedFd> watched) {
  for (WatchedFd& w : watched) w.revents = 0;
  return NextEvent(event, deadlineMicros);
}

}  // namespace kalmira::console
