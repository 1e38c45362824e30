// The printer ports LPT1 to LPT3. Each port stands for where a shop's printouts really
// go, chosen by the environment variable KALMIRA_LPT1 (KALMIRA_LPT2, KALMIRA_LPT3):
//   - unset or empty: the spool file LPT1.PRN (LPT2.PRN, LPT3.PRN) of the current
//     directory, created when missing and appended to, exactly the bytes sent;
//   - one word holding a "/" (for example /dev/usb/lp0) that is no program: an existing
//     device or file, written as a stream (a regular file is appended to);
//   - anything else: a print command and its arguments (for example "lp -d office"),
//     split at blanks ('...' and "..." keep blanks inside one argument), run without a
//     shell when a printout ends, with the printout on its standard input.
// A character counts as accepted when the port took it. A write error, a full disk, a
// missing device or a command that cannot be run is a refused character, so that the
// reports' not-ready prompt follows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::console {

inline constexpr int kPrinterPorts = 3;

// What stands behind one port. A printout is one job: the bytes of all PrintToPort
// calls until EndJob or AbandonJob.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Takes the bytes in order as far as the device accepts them now and returns how
  // many it took; the first byte not taken has been refused once. quick: answer at
  // once instead of waiting the usual time for a slow device.
  virtual std::size_t Accept(std::string_view bytes, bool quick) = 0;
  // The printout is complete: hand it on. False when that failed; the device keeps
  // what it holds, so a later EndJob tries again without sending anything twice.
  virtual bool EndJob() = 0;
  // The printout was cancelled: what has gone stays gone, what is held is dropped.
  virtual void AbandonJob() = 0;
};

// Sends the text's characters in order, each offered up to two times. status is -1
// when every character was accepted, else the number accepted before the first one
// refused twice. An empty text sends nothing and gives -1; a port outside 1..3 accepts
// nothing.
void PrintToPort(int port, std::string_view text, int& status);
// Sends a blank and a backspace: -1 when both were accepted, else 0.
int PrinterReady(int port);
// PrinterReady with the shortest wait, so an absent printer answers at once.
int QuickPrinterReady(int port);
// The end of a printout on the port (true when it was handed on; see EndJob) and a
// cancelled one.
bool EndPrintJob(int port);
void AbandonPrintJob(int port);

// What a port's setting names.
struct PortSetting {
  enum class Kind { Spool, Path, Command };
  Kind kind = Kind::Spool;
  std::string path;               // Spool: LPTn.PRN; Path: the device or file
  std::vector<std::string> argv;  // Command: the program and its arguments
};
PortSetting ParsePortSetting(int port, std::string_view value);
PortSetting PortSettingFromEnvironment(int port);  // KALMIRA_LPTn

// Longest time a print command may take to read the printout or to finish, and the
// usual wait for a device that takes no more bytes.
inline constexpr int kCommandTimeoutMs = 5000;
inline constexpr int kDeviceWaitMs = 2000;
inline constexpr int kQuickWaitMs = 50;

std::unique_ptr<PrinterDevice> MakePrinterDevice(const PortSetting& setting,
                                                 int commandTimeoutMs = kCommandTimeoutMs);

// The device of a port: the one set here, else the one the environment names (made on
// first use). SetPrinterDevice(port, nullptr) returns to the environment's.
void SetPrinterDevice(int port, PrinterDevice* device);
PrinterDevice* PortDevice(int port);

}  // namespace kalmira::console
