// The mix of entries a Terminal session logs, shared by the log benchmarks so that the
// document and the Qt view are measured on the same work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/LogDocument.h"

namespace bench_support {

// What a Terminal session logs: answers, timing, binary answers with a status byte, remarks.
inline void LogOneEntry(tw::LogDocument& log, std::size_t entry) {
  static const std::vector<std::uint8_t> kAnswer{0x04, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                                                 0xDE, 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  switch (entry % 4) {
    case 0:
      if (entry % 40 == 0) log.SetPendingRemark("(read the card)");
      log.AppendLog("04A1B2C3D4E5F6", tw::kLogBlack);
      break;
    case 1:
      log.AppendLog("(1.23 ms)", tw::kLogBlue);
      break;
    case 2:
      log.AppendLog(kAnswer, tw::kLogBlack);
      break;
    default:
      log.AppendLog(">> 02 01 73 0D\r\n<< 02 01 4F 4B 0D", tw::kLogGrey);
      break;
  }
}

}  // namespace bench_support
