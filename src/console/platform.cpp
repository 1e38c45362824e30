// Selection of the platform in use.
#include "console/platform.h"

#include "console/scripted_platform.h"

namespace kalmira::console {

namespace {

Platform* current = nullptr;

Platform& DefaultPlatform() {
  static ScriptedPlatform platform;
  return platform;
}

}  // namespace

Platform& CurrentPlatform() { return current ? *current : DefaultPlatform(); }

void SetPlatform(Platform* platform) { current = platform; }

}  // namespace kalmira::console
