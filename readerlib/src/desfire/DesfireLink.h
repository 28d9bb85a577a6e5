// The DESFire command layer's view of the reader: one request with the reader code "t" or "e"
// and its answer. The library runs it over Transceive; tests and fuzzing script the answers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/DataBuffer.h"

namespace tw::desfire {

using Bytes = std::vector<std::uint8_t>;

// An answer, from the reader to the layer or from the layer to its caller.
struct Reply {
  enum class Kind { None, Marker, Data };
  Kind kind = Kind::None;
  // Marker answers: the marker letters; for "S" the status bytes follow in `data`.
  std::string marker;
  Bytes data;

  static Reply none() { return {}; }
  static Reply mark(std::string text, Bytes after = {}) {
    return {Kind::Marker, std::move(text), std::move(after)};
  }
  static Reply bytes(Bytes data) { return {Kind::Data, {}, std::move(data)}; }
  bool isData() const { return kind == Kind::Data; }
};

class Link {
 public:
  virtual ~Link() = default;
  virtual bool binary() const = 0;
  virtual std::string firmwareVersion() const = 0;
  // Sends `code` with `data` (in the port's framing) and returns the reader's answer.
  virtual Reply exchange(std::string_view code, std::span<const std::uint8_t> data) = 0;
};

// Request data in the port's framing: hex text, or a counted byte string.
DataBuffer EncodeRequest(std::span<const std::uint8_t> data, bool binary);
// A reader's answer: nothing; hex text or two or more counted bytes are data; anything else
// (a letter such as "N", "?") is a marker.
Reply ParseAnswer(const DataBuffer& answer, bool binary);
// The layer's answer in the caller's framing; data that a counted answer cannot hold is
// refused with "R" (never cut short).
DataBuffer EncodeAnswer(const Reply& reply, bool binary);
// Hex text to bytes; false for an odd length or a character that is not a hex digit.
bool ParseHex(std::string_view text, Bytes& bytes);

}  // namespace tw::desfire
