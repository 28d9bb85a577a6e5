// The ISO 14443-4 card in the simulated PC/SC reader's field, as APDUs see it.
//
// Answers (SW1 SW2 last):
//   FF CA 00 00 Le    get data, UID       -> UID, 90 00 (6C xx when Le is too short)
//   FF CA 01 00 Le    get data, ATS hist. -> 6A 81
//   00 A4 ...         SELECT              -> 90 00
//   00 84 00 00 Le    GET CHALLENGE       -> Le bytes (256 for 00), 90 00
//   fewer than 4 bytes                    -> 67 00
//   CLA other than 0x, 8x, 9x, FF         -> 6E 00
//   any other instruction                 -> 6D 00
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tw::sim::pcsc {

class ContactlessCard {
 public:
  std::vector<std::uint8_t> Respond(std::span<const std::uint8_t> apdu,
                                    std::span<const std::uint8_t> uid);

 private:
  std::uint32_t challenge_ = 0x2545F491;
};

}  // namespace tw::sim::pcsc
