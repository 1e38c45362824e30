// A scripted platform that keeps every screen the program presents, so that messages
// shown only during a pause can be found afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/scripted_platform.h"

namespace kalmira::testing {

struct RecordingPlatform : console::ScriptedPlatform {
  std::vector<std::string> screens;
  void Present(const console::VideoMemory& video) override {
    ScriptedPlatform::Present(video);
    screens.push_back(ScreenDump());
  }
  bool Showed(std::string_view text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace kalmira::testing
