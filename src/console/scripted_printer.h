// A printer for tests: it keeps every byte it accepts and refuses characters where the
// test says, so that the not-ready prompt and the resume after it can be driven.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "console/printer.h"

namespace kalmira::console {

class ScriptedPrinter : public PrinterDevice {
 public:
  // The character offered once `accepted` bytes have been printed is refused `times`
  // times (twice makes PrintToPort give up on it).
  ScriptedPrinter& RefuseAt(std::size_t accepted, int times = 2) {
    refusals_[accepted] += times;
    return *this;
  }
  // Every character is refused: no printer on the port.
  ScriptedPrinter& Off(bool off = true) {
    off_ = off;
    return *this;
  }
  // The next `times` ends of a printout fail.
  ScriptedPrinter& FailEnd(int times) {
    failEnds_ = times;
    return *this;
  }

  std::size_t Accept(std::string_view bytes, bool quick) override {
    ++offers;
    if (quick) ++quickOffers;
    std::size_t taken = 0;
    for (char c : bytes) {
      if (off_) break;
      auto it = refusals_.find(printed.size());
      if (it != refusals_.end() && it->second > 0) {
        --it->second;
        ++refused;
        break;
      }
      printed += c;
      ++taken;
    }
    if (off_) ++refused;
    return taken;
  }
  JobEnd EndJob(const PrintJob& job) override {
    lastJob = job;
    if (failEnds_ > 0) {
      --failEnds_;
      return JobEnd::NotReady;
    }
    ++jobsEnded;
    return JobEnd::Printed;
  }
  void AbandonJob() override { ++jobsAbandoned; }

  std::string printed;  // every accepted byte, in order
  PrintJob lastJob;     // what the port told of the printout at its last end
  int offers = 0, quickOffers = 0, refused = 0, jobsEnded = 0, jobsAbandoned = 0;

 private:
  std::map<std::size_t, int> refusals_;
  bool off_ = false;
  int failEnds_ = 0;
};

}  // namespace kalmira::console
