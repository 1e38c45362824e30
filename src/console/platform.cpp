// Selection of the platform in use.
#include "console/platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "console/scripted_platform.h"

namespace kalmira::console {

namespace {

// Borrowed, not owned: a platform set here must outlive its use, and null selects the default one.
Platform* current = nullptr;

Platform& DefaultPlatform() {
  static ScriptedPlatform platform;
  return platform;
}

}  // namespace

bool Platform::NextEventOrReady(InputEvent& event, std::int64_t deadlineMicros, std::span<WatchedFd> watched) {
  // Cleared first, so an early return or a failed poll leaves no stale readiness behind.
  for (WatchedFd& w : watched) w.revents = 0;
  if (NextEvent(event, NowMicros())) return true;
  std::vector<pollfd> fds;
  for (const WatchedFd& w : watched) fds.push_back({w.fd, w.events, 0});
  const std::int64_t left = std::max<std::int64_t>(deadlineMicros - NowMicros(), 0);
  // Rounded up, so 1 microsecond left waits 1 ms instead of 0, which would return at once; the cap
  // keeps the value within poll's int.
  const int ms = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, INT_MAX));
  if (::poll(fds.data(), fds.size(), ms) > 0)
    for (std::size_t i = 0; i < fds.size(); ++i) watched[i].revents = fds[i].revents;
  // False even when a descriptor is ready: only a nonzero revents tells that from a timeout.
  return false;
}

Platform& CurrentPlatform() { return current ? *current : DefaultPlatform(); }

void SetPlatform(Platform* platform) { current = platform; }

}  // namespace kalmira::console
