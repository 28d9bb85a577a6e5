#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/Fault.h"
#include "sim/src/StationLink.h"

namespace tw::sim {

// Frames reader answers for the line, and spoils the next ones on request (test hook). The
// fault settings may be changed from any thread.
class AnswerEncoder {
 public:
  std::vector<std::uint8_t> encode(const ReaderAnswer& answer, const ReaderModel& model);
  void setFault(Fault fault, unsigned count);

 private:
  Fault takeFault();

  std::mutex mutex_;
  Fault fault_ = Fault::None;
  unsigned remaining_ = 0;
};

}  // namespace tw::sim
