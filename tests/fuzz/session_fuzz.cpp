// libFuzzer target: a whole session of the program, keys and clicks at any moment over a
// small data folder that the input may damage. The input is
//   byte 0     bits 0-4 leave out STOCK.DAT, ARRNG.DAT, PROD.DAT, SETUP.DAT, SPRING.MMX;
//              bit 5 no mouse, bit 6 no colour, bit 7 the printer refuses everything
//   byte 1     bits 0-1 the number of damages (0-3), bit 2 "/B" on the command line,
//              bits 3-4 the free memory, bits 5-7 today's date (kMachines)
//   damages    4 bytes each: file and kind, a 16-bit offset, a value; kinds: one byte
//              overwritten, the file cut short, the file replaced by bytes of the input,
//              a float or double that screens find hard (NaN, infinity, huge) written in,
//              the file grown by copies of its records (lists longer than a screen),
//              the file made read-only, a folder or a FIFO put in its place, the data
//              folder made read-only
//   events     the rest, one event a byte or three (see NextScriptEvent).
// The session runs from the main menu on a virtual clock with a scripted printer on every
// port. When the events run out the platform lets go of held buttons and then hands Esc
// and "5" until the program ends; a program that has not ended after kDrainLimit of them
// is reported as hung. The program must end with status 0, throw nothing, keep no file
// open after it ends, and leave each catalogue file no shorter and whole if it was whole. With SESSION_SCREENS set in the environment every screen the
// program shows is written to standard error.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_platform.h"
#include "console/scripted_printer.h"
#include "data/arrangement_file.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "shell/program.h"
#include "scratch_folder.h"

using namespace kalmira;

namespace {

constexpr int kDrainLimit = 3000;
constexpr std::size_t kEventLimit = 4000;

// The input, read from the front; bytes past its end read as 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Done() const { return at >= size; }
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
  std::string Take(std::size_t n) {
    n = std::min(n, size - std::min(at, size));
    std::string out(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return out;
  }
};

// The free memory and the dates the machine may have: a clock set wrong included, up to
// and beyond the last day a day number holds (2069-09-18).
constexpr std::int64_t kFreeMemory[] = {64000000, 0, 1000, std::numeric_limits<std::int64_t>::max()};
constexpr int kDates[][3] = {{2026, 12, 22}, {1980, 1, 1}, {1979, 12, 31}, {2069, 9, 18},
                             {2069, 9, 19}, {2099, 12, 31}, {2000, 2, 29}, {2038, 1, 19}};

// Keys without a character and the keys the screens act on, reached by one byte.
constexpr int kKeys[] = {
    console::kF1,    console::kF2,      console::kF3,     console::kF4,    console::kF5,   console::kF6,
    console::kF7,    console::kF8,      console::kF9,     console::kF10,   console::kUp,   console::kDown,
    console::kLeft,  console::kRight,   console::kHome,   console::kEnd,   console::kPgUp, console::kPgDn,
    console::kEnter, console::kEsc,     console::kTab,    console::kShiftTab, console::kBackspace,
    console::kIns,   console::kDel,     console::kCtrlHome, console::kCtrlEnd,
    'y', 'Y', 'n', 'N', ' ', '0', '1', '2', '3', '4', '5', '.', '-', '$', ',',
    console::kEnter, console::kEnter,   console::kEsc,    console::kDown,  console::kDown, console::kUp,
    console::kF6,    console::kF10,     console::kF3,     console::kF4,    console::kTab,  console::kRight,
    -84 /* Shift-F1 */, -94 /* Ctrl-F1 */, -104 /* Alt-F1 */, -115 /* Ctrl-Left */, -116 /* Ctrl-Right */,
    -118 /* Ctrl-PgDn */, -132 /* Ctrl-PgUp */};

// A byte below 0x40 picks from the table, any other a printable character.
int KeyOf(std::uint8_t b) {
  if (b < 0x40) return kKeys[b % std::size(kKeys)];
  return 0x20 + b % 0x60;
}

struct SessionPlatform : console::ScriptedPlatform {
  int held = 0;  // buttons handed down and not yet up
  int drained = 0;
  // SESSION_SCREENS set: every screen presented goes to stderr, for reading a find.
  bool show = std::getenv("SESSION_SCREENS") != nullptr;

  void Present(const console::VideoMemory& video) override {
    ScriptedPlatform::Present(video);
    if (show) std::fprintf(stderr, "---- screen %d\n%s\n", Presents(), ScreenDump().c_str());
  }

  bool NextEvent(console::InputEvent& event, std::int64_t deadlineMicros) override {
    if (!Exhausted()) {
      try {
        if (!ScriptedPlatform::NextEvent(event, deadlineMicros)) return false;
        if (event.type == console::InputEvent::Type::ButtonDown) held |= 1 << event.code;
        if (event.type == console::InputEvent::Type::ButtonUp) held &= ~(1 << event.code);
        return true;
      } catch (const console::ScriptExhausted&) {  // a pause was the script's last step
      }
    }
    if (++drained > kDrainLimit) {
      std::fprintf(stderr, "session did not end after %d Esc and 5 keys; the screen:\n%s\n", kDrainLimit,
                   ScreenDump().c_str());
      std::abort();
    }
    for (int button = 1; button <= 3; ++button)
      if (held & (1 << button)) {
        held &= ~(1 << button);
        event = console::InputEvent{console::InputEvent::Type::ButtonUp, button, 13, 41};
        return true;
      }
    // Esc goes back a step or answers no; four of them and a "5" leave the main menu
    // whichever of the menu and its quit question the cycle starts on.
    event = console::InputEvent{};
    event.code = drained % 5 == 0 ? '5' : console::kEsc;
    return true;
  }
};

// One event of the script from the input; false when the input has run out.
bool NextScriptEvent(Reader& in, SessionPlatform& platform) {
  if (in.Done()) return false;
  const std::uint8_t b = in.Next();
  if (b < 0xA0) {
    platform.Key(KeyOf(b));
  } else if (b < 0xC0) {
    const int row = in.Next() % console::kRows + 1;
    const int col = in.Next() % console::kCols + 1;
    const int button = (b & 8) ? 3 : (b & 4) ? 2 : 1;
    switch (b & 3) {
      case 0: platform.Click(row, col, button); break;
      case 1: platform.Click(row, col, button).Click(row, col, button); break;
      case 2: platform.Press(row, col, button); break;
      default: platform.Release(row, col, button); break;
    }
  } else if (b < 0xE0) {
    platform.Wait((b & 0x1F) * 3);
  } else if (b < 0xF0) {
    const int row = in.Next() % console::kRows + 1;
    platform.Move(row, in.Next() % console::kCols + 1);
  } else if (b < 0xF8) {
    platform.TypedAhead(KeyOf(in.Next()));
  } else {
    const int code = in.Next();
    platform.Key((b & 1) ? -code : code);
  }
  return true;
}

void Write(const char* name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const char* name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

constexpr const char* kFiles[] = {"STOCK.DAT", "ARRNG.DAT", "PROD.DAT", "SETUP.DAT", "SPRING.MMX"};

std::string StockFixture() {
  std::string out;
  auto item = [&out](std::int32_t number, const char* descr, const char* vendor, const char* dept,
                     float packs, float perPack, float yield, double cost) {
    data::StockRecord r;
    r.INGRNUM = number;
    r.ITMDESCR = descr;
    r.VENDOR = vendor;
    r.DEPT = dept;
    r.PURCUNIT = "box";
    r.PACKUNIT = "bunch";
    r.USEDBY = "stem";
    r.PACKCNT = packs;
    r.CNTPERPK = perPack;
    r.YIELD = yield;
    r.PURCCOST = cost;
    r.UNITCOST = cost / packs / perPack / (yield / 100.0);
    r.COSTDATE = 16800;
    r.INOTE1 = "Keep cool";
    out += data::EncodeStockRecord(r);
  };
  item(1, "Rose red", "ACME", "ROSES", 4, 25, 90, 40);
  item(2, "Leatherleaf fern", "ACME", "GREENS", 2, 25, 100, 6.5);
  out += data::EncodeStockRecord(data::StockRecord{});  // a free record
  item(4, "Vase glass 8\"", "Glass,Co", "VASES", 12, 1, 100, 18);
  return out;
}

std::string ArrangementFixture() {
  data::ArrangementRecord a;
  a.Number = 1;
  a.RDescrip = "Dozen roses";
  a.RDept = "ROSES";
  a.RUsedBy = "each";
  a.RQty = 1;
  a.RYield = 100;
  a.LineItem[0] = 1, a.LineQty[0] = 12;
  a.LineItem[1] = 2, a.LineQty[1] = 3;
  data::ArrangementRecord b;
  b.Number = 2;
  b.RDescrip = "Vase mix";
  b.RDept = "MIXED";
  b.RUsedBy = "each";
  b.RQty = 2;
  b.RYield = 90;
  b.LineItem[0] = 4, b.LineQty[0] = 1;
  b.LineItem[1] = 1, b.LineQty[1] = 6;
  b.LineItem[2] = 3, b.LineQty[2] = 1;  // the free stock record
  b.Note1 = "Two to a batch";
  return data::EncodeArrangementRecord(a) + data::EncodeArrangementRecord(b);
}

std::string ProductFixture() {
  data::ProductRecord p;
  p.MNum = 1;
  p.MDescrip = "Dozen roses boxed";
  p.MDept = "ROSES";
  p.CurrPrc = 59.95;
  p.DGPPrcnt = 65;
  p.PriceDate = 16800;
  p.MSrc[0] = 1, p.MItem[0] = 4, p.MQty[0] = 1;
  p.MSrc[1] = 2, p.MItem[1] = 1, p.MQty[1] = 1;
  data::ProductRecord q;
  q.MNum = 3;
  q.MDescrip = "Table centre";
  q.MDept = "MIXED";
  q.CurrPrc = 35;
  q.DGPDllar = 20;
  q.PriceDate = 16810;
  q.MSrc[0] = 2, q.MItem[0] = 2, q.MQty[0] = 2;
  q.MSrc[2] = 1, q.MItem[2] = 2, q.MQty[2] = 5;  // after a line not in use
  return data::EncodeProductRecord(p) + data::EncodeProductRecord(data::ProductRecord{}) +
         data::EncodeProductRecord(q);
}

std::string MixFixture() {
  auto entry = [](const char* descr, float qty, std::int32_t number) {
    data::MixEntry e;
    e.description = descr;
    e.description.resize(25, ' ');
    e.quantity = qty;
    e.number = number;
    return data::EncodeMixRecord(e);
  };
  return entry("Dozen roses boxed", 10, 1) + entry("Table centre", 4, 3) + entry("Gone product", 1, 2);
}

std::string SettingsFixture() {
  data::Settings s;
  s.StockSort = 1;
  s.PrinterPort = 1;
  const data::SettingsBytes b = data::EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

void PutSpecial(std::string& file, std::size_t at, std::uint8_t v) {
  if (file.empty()) return;
  at %= file.size();
  std::uint8_t bytes[8];
  std::size_t n = 4;
  switch (v % 8) {
    case 0: { const float f = std::numeric_limits<float>::quiet_NaN(); std::memcpy(bytes, &f, 4); break; }
    case 1: { const float f = std::numeric_limits<float>::infinity(); std::memcpy(bytes, &f, 4); break; }
    case 2: { const float f = -std::numeric_limits<float>::max(); std::memcpy(bytes, &f, 4); break; }
    case 3: { const float f = 3e38f; std::memcpy(bytes, &f, 4); break; }
    case 4: { const double d = std::numeric_limits<double>::quiet_NaN(); std::memcpy(bytes, &d, 8); n = 8; break; }
    case 5: { const double d = -std::numeric_limits<double>::infinity(); std::memcpy(bytes, &d, 8); n = 8; break; }
    case 6: { const double d = -std::numeric_limits<double>::max(); std::memcpy(bytes, &d, 8); n = 8; break; }
    default: { const std::int32_t i = std::numeric_limits<std::int32_t>::min(); std::memcpy(bytes, &i, 4); break; }
  }
  for (std::size_t k = 0; k < n && at + k < file.size(); ++k) file[at + k] = static_cast<char>(bytes[k]);
}

// Grows a file by up to count copies of its records, taken in turn, each numbered as its
// position and with the number in the description's last columns so that the copies sort
// apart. A mix file's copies keep the product they name.
void Grow(std::string& file, std::size_t which, int count) {
  constexpr struct {
    std::size_t length, numberAt;
  } kLayouts[] = {{257, 245}, {514, 270}, {581, 277}, {0, 0}, {33, 0}};
  const std::size_t length = kLayouts[which].length;
  if (length == 0 || file.size() < length) return;
  const std::size_t records = file.size() / length;
  file.resize(records * length);
  for (int k = 0; k < count; ++k) {
    std::string record = file.substr((k % records) * length, length);
    const std::int32_t number = static_cast<std::int32_t>(file.size() / length + 1);
    if (kLayouts[which].numberAt != 0) std::memcpy(&record[kLayouts[which].numberAt], &number, 4);
    const std::string tag = std::to_string(number);
    record.replace(25 - tag.size(), tag.size(), tag);
    file += record;
  }
}

void WriteDataFolder(Reader& in) {
  const std::uint8_t omit = in.Next() & 0x1F;
  const std::string fixtures[] = {StockFixture(), ArrangementFixture(), ProductFixture(), SettingsFixture(),
                                  MixFixture()};
  for (int k = 0; k < 5; ++k)
    if (!(omit & (1 << k))) Write(kFiles[k], fixtures[k]);
  const int damages = in.Next() & 3;
  for (int d = 0; d < damages; ++d) {
    const std::uint8_t which = in.Next();
    const std::size_t offset = in.Next() | (in.Next() << 8);
    const std::uint8_t value = in.Next();
    const char* name = kFiles[which % 5];
    std::error_code error;
    const auto type = std::filesystem::symlink_status(name, error).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found) continue;
    std::string file = Read(name);
    switch (which / 5 % 9) {
      case 0:
        if (!file.empty()) file[offset % file.size()] = static_cast<char>(value);
        break;
      case 1: file.resize(offset % (file.size() + 1)); break;
      case 2: file = in.Take(value); break;
      case 3: PutSpecial(file, offset, value); break;
      case 4: Grow(file, which % 5, value); break;
      default: {
        std::error_code ignored;
        switch (which / 5 % 9) {
          case 5:
            std::filesystem::permissions(name, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove, ignored);
            break;
          case 6:
            std::filesystem::remove(name, ignored);
            std::filesystem::create_directory(name, ignored);
            break;
          case 7:
            std::filesystem::remove(name, ignored);
            ::mkfifo(name, 0644);
            break;
          default:
            std::filesystem::permissions(".", std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                  std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove, ignored);
            break;
        }
        continue;
      }
    }
    Write(name, file);
  }
}

// A catalogue file never shrinks (a deletion blanks the record in place) and a whole
// file stays whole: a save writes whole records. A mix file may be deleted from its list.
struct FileSize {
  const char* name;
  std::size_t length;  // of a record
  bool mayGo;
  std::intmax_t before;
};

std::intmax_t SizeOf(const char* name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  return error ? -1 : static_cast<std::intmax_t>(size);
}

void CheckSizes(const std::vector<FileSize>& files) {
  for (const FileSize& f : files) {
    const std::intmax_t after = SizeOf(f.name);
    if (after < 0 && (f.mayGo || f.before < 0)) continue;
    const bool whole = f.before < 0 || f.before % static_cast<std::intmax_t>(f.length) == 0;
    if (after < f.before || (whole && after % static_cast<std::intmax_t>(f.length) != 0)) {
      std::fprintf(stderr, "%s was %jd bytes and is %jd after the session\n", f.name, f.before, after);
      std::abort();
    }
  }
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterScratchFolder("kalmira-session");
  fuzz::EmptyFolder();
  Reader in{data, size};
  const std::uint8_t machine = size > 0 ? data[0] : 0;
  WriteDataFolder(in);
  const std::uint8_t choices = size > 1 ? data[1] : 0;

  SessionPlatform platform;
  platform.SetMouse(!(machine & 0x20));
  platform.SetColour(!(machine & 0x40));
  platform.SetFreeMemory(kFreeMemory[(choices >> 3) & 3]);
  const int* date = kDates[choices >> 5];
  platform.SetToday(date[0], date[1], date[2]);
  for (std::size_t events = 0; events < kEventLimit && NextScriptEvent(in, platform); ++events) {
  }
  console::ScriptedPrinter printer;
  printer.Off(machine & 0x80);
  for (int port = 1; port <= console::kPrinterPorts; ++port) console::SetPrinterDevice(port, &printer);

  // What one session leaves in memory must not reach the next.
  data::CurrentSettings() = data::Settings{};
  console::SetPlatform(&platform);
  console::DiscardTypeAhead();

  std::vector<FileSize> sizes = {
      {"STOCK.DAT", 257, false, 0}, {"ARRNG.DAT", 514, false, 0}, {"PROD.DAT", 581, false, 0},
      {"SPRING.MMX", 33, true, 0}};
  for (FileSize& f : sizes) f.before = SizeOf(f.name);
  const int descriptors = OpenDescriptors();
  int status = -1;
  try {
    status = shell::RunProgram((choices & 4) ? "/b" : "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the session ended with an exception: %s\nthe screen:\n%s\n", error.what(),
                 platform.ScreenDump().c_str());
    std::abort();
  }
  console::SetPlatform(nullptr);
  for (int port = 1; port <= console::kPrinterPorts; ++port) console::SetPrinterDevice(port, nullptr);
  if (status != 0) {
    std::fprintf(stderr, "the session ended with status %d\n", status);
    std::abort();
  }
  CheckSizes(sizes);
  if (OpenDescriptors() > descriptors) {
    std::fprintf(stderr, "the session left %d files open\n", OpenDescriptors() - descriptors);
    std::abort();
  }
  return 0;
}
