// tagwright-cli desfire ls: the card in the field as a tree — its applications, and in each the
// files with type, size, communication settings and access rights — through the reader
// library's DESFire command layer. With a key, the lister authenticates at the card level and
// in every application before it asks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pages/desfire/DesfireLogic.h"

namespace tw::cli {

// A key and its number on the card; the key bytes are wiped when it goes.
struct DesfireKey {
  std::uint8_t number = 0;
  std::array<std::uint8_t, 16> key{};  // an 8-byte DES key is given twice
  DesfireKey() = default;
  DesfireKey(const DesfireKey&) = default;
  DesfireKey& operator=(const DesfireKey&) = default;
  ~DesfireKey();
};

// "KEYNO:HEX": a key number of one or two hex digits, a key of 16 or 32 hex digits. Returns
// the usage error, or empty.
std::string ParseDesfireKey(std::string_view text, DesfireKey& key);

// The key number alone: one or two hex digits. Returns the usage error, or empty.
std::string ParseDesfireKeyNumber(std::string_view text, DesfireKey& key);

// The key alone: 16 hex digits (DES) or 32 (two-key triple DES). False otherwise.
bool ParseDesfireKeyHex(std::string_view hex, DesfireKey& key);

struct DesfireListOutcome {
  enum class Failure { kNone, kNoAnswer, kNoCard, kRefused };
  Failure failure = Failure::kNone;
  // What the user is told on standard error; empty when nothing went wrong.
  std::string message;
  // Parts of the tree the card would not show (an authentication or a file refused): the
  // tree is printed all the same.
  int refusals = 0;
};

class DesfireLister {
 public:
  DesfireLister(DesfireLink& link, bool ascii, std::ostream& out) : link_(link), ascii_(ascii), out_(out) {}

  DesfireListOutcome Run(const std::optional<DesfireKey>& key);

 private:
  struct Answer {
    bool ok = false;             // status 00h
    std::vector<std::uint8_t> data;  // after the status
    std::string shown;           // the answer as the log would show it
    bool empty = false;
    bool noCard = false;
  };

  Answer Exchange(int operation, const std::vector<std::uint8_t>& parameters);
  bool Authenticate(const DesfireKey& key, std::string_view indent, DesfireListOutcome& outcome);
  void ListFile(std::uint8_t file, DesfireListOutcome& outcome);
  // True, having filled the outcome, when the answer ends the listing.
  static bool Fatal(const Answer& answer, std::string_view what, DesfireListOutcome& outcome);

  DesfireLink& link_;
  bool ascii_;
  std::ostream& out_;
};

}  // namespace tw::cli
