// ShowImage: decodes a run-length screen image straight into the active page.
#include "console/image.h"

#include "console/input.h"
#include "console/video.h"

namespace kalmira::console {

std::uint8_t MapImageAttr(std::uint8_t attr, int mode) {
  if (mode != kImageModeMono) return attr;
  // Coloured foreground: grey on black, intensity and blink kept; black foreground:
  // black on grey (reverse video).
  if ((attr & 7) != 0) return static_cast<std::uint8_t>((attr & 0x8F) | 0x07);
  return static_cast<std::uint8_t>(attr | 0x70);
}

void ShowImage(std::span<const std::uint8_t> image, int mode) {
  if (image.size() < 4) return;
  const int top = image[0], left = image[1], bottom = image[2], right = image[3];
  if (top < 1 || left < 1 || bottom > kRows || right > kCols || top > bottom || left > right) return;

  MouseHide();
  const int width = right - left + 1;
  const int cells = (bottom - top + 1) * width;
  std::size_t pos = 4;
  int pending = 0;  // copies the current item still has to supply
  std::uint8_t ch = 0, attr = 0;
  // Takes the next plain cell or run; false when the table ends inside an item.
  auto next = [&] {
    const std::size_t rest = image.size() - pos;
    if (rest >= 4 && image[pos] == 7) {
      pending = image[pos + 1] + 1;
      ch = image[pos + 2];
      attr = image[pos + 3];
      pos += 4;
      return true;
    }
    if (rest < 2 || image[pos] == 7) return false;
    pending = 1;
    ch = image[pos];
    attr = image[pos + 1];
    pos += 2;
    return true;
  };
  for (int i = 0; i < cells; ++i) {
    if (pending == 0 && !next()) break;
    CellAt(top + i / width, left + i % width) = MakeCell(ch, MapImageAttr(attr, mode));
    --pending;
  }
  MouseShow();
}

void ShowImage(ImageId id, int mode) { ShowImage(ImageData(id), mode); }

}  // namespace kalmira::console
