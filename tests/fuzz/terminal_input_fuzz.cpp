// libFuzzer target: terminal input bytes. Whatever the bytes, the parser uses no more
// than it was given, a flush uses everything, the events are well formed, and cutting
// the bytes into pieces (as reads from the terminal do) gives the same events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

using namespace kalmira::console;

namespace {

bool Same(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].code != b[i].code || a[i].row != b[i].row || a[i].col != b[i].col)
      return false;
  return true;
}

void CheckEvents(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (e.type == InputEvent::Type::Key) {
      if (e.code == 0 || e.code < -255 || e.code > 255) std::abort();
    } else {
      if (e.row < 1 || e.col < 1) std::abort();
      if (e.type != InputEvent::Type::MouseMove && (e.code < 1 || e.code > 3)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses where the bytes are cut; the rest are the terminal's bytes.
  const unsigned cut = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<InputEvent> whole;
  const std::size_t used = ParseTerminalInput(bytes, true, whole);
  if (used != bytes.size()) std::abort();
  CheckEvents(whole);

  // The same bytes arriving in pieces of 1 + cut % 7 bytes, flushed only at the end.
  std::vector<InputEvent> pieces;
  std::string pending;
  const std::size_t step = 1 + cut % 7;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    pending.append(bytes.substr(at, step));
    const std::size_t took = ParseTerminalInput(pending, false, pieces);
    if (took > pending.size()) std::abort();
    pending.erase(0, took);
  }
  pending.erase(0, ParseTerminalInput(pending, true, pieces));
  if (!pending.empty()) std::abort();
  if (!Same(whole, pieces)) std::abort();
  return 0;
}
