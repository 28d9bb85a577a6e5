// The protected key table of the Plenivox firmware: login keys per key type and index, one
// session logged in by a two-step mutual DES / triple-DES challenge ("ar"), and the card keys
// that "uk" adds, updates and deletes (the key travels enciphered under the login key).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/KeyTable.h"
#include "sim/src/CommandOutcome.h"

namespace tw::sim {

class KeyStore {
 public:
  static constexpr std::size_t kSlots = 32;
  static constexpr std::uint8_t kFirstType = 1;
  static constexpr std::uint8_t kLastType = 3;

  // Every key type gets `loginKey` at index 0.
  explicit KeyStore(std::span<const std::uint8_t> loginKey);

  // A reset ends the session; the tables stay (they are the reader's protected memory).
  void endSession();

  void setLoginKey(std::uint8_t type, std::uint8_t index, std::vector<std::uint8_t> key);
  std::vector<StoredKey> keys() const;
  bool loggedIn() const { return session_.has_value(); }

  // The commands, with their data already as bytes.
  CommandOutcome authenticate(std::span<const std::uint8_t> d);  // "ar"
  CommandOutcome status(std::span<const std::uint8_t> d);        // "it"
  CommandOutcome resetTable(std::span<const std::uint8_t> d);    // "rt"
  CommandOutcome updateKey(std::span<const std::uint8_t> d);     // "uk"
  CommandOutcome changeType(std::span<const std::uint8_t> d);    // "uc"
  CommandOutcome readAccess(std::span<const std::uint8_t> d);    // "ia"
  CommandOutcome writeAccess(std::span<const std::uint8_t> d);   // "ua"

 private:
  struct Challenge {
    std::vector<std::uint8_t> key;
    std::array<std::uint8_t, 8> ra{};
  };
  struct Session {
    std::vector<std::uint8_t> key;
  };

  std::optional<StoredKey>* slotOf(std::uint8_t type, std::uint8_t slot);

  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> loginKeys_;
  std::array<std::optional<StoredKey>, kSlots> table_{};
  std::optional<Challenge> challenge_;
  std::optional<Session> session_;
};

}  // namespace tw::sim
