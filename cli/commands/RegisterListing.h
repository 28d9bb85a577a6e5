// The text `tagwright-cli registers` prints: every register of the open reader with its tab,
// slot, label, EEPROM address, value and factory value; the protocol bits with their labels;
// the card types of the operation mode.
//
//   Tab      Slot   Label                    Address  Value  Default
//   Reg. 1   1      Station ID               0Ah      01     01
//   Reg. 1   2      Baud Rate                0Ch      00     00       9600 Baud
//   Prot. 1                                  0Bh      41     41
//            Bit 1  Auto Start                        1
//            Bit 2  Protocol                          0               ASCII
//   Mode            Operation Mode           0Eh      FF     FF
//                   ISO14443A                         1
//
// A register whose value could not be read shows "??" as its value and "?" for its bits.
#pragma once

#include <iosfwd>

#include "cli/JsonReport.h"

namespace tw {
class RegisterPageLogic;
}

namespace tw::cli {

// The page must have been updated for an open reader.
void PrintRegisters(const RegisterPageLogic& page, std::ostream& out);
// The same for --json: "registers" (tab, slot, label, address, value, default), "protocol"
// (tab, address, value, default, bits: bit, label, value), "operation_mode" (address, value,
// default; null when the family has none) and "card_types" (label, selected). A value that
// could not be read is null.
void AddRegisters(const RegisterPageLogic& page, Json& document);

}  // namespace tw::cli
