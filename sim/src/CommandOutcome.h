#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::sim {

// A reader's answer before it is shaped for a framing: result bytes (hex digits in ASCII
// framing) or text (the same characters in both framings), and whether the command failed.
struct CommandOutcome {
  enum class Form { Bytes, Text };
  Form form = Form::Bytes;
  std::vector<std::uint8_t> bytes;
  bool failed = false;

  static CommandOutcome ofBytes(std::vector<std::uint8_t> b) { return {Form::Bytes, std::move(b), false}; }
  static CommandOutcome ofText(std::string_view text, bool failed) {
    return {Form::Text, std::vector<std::uint8_t>(text.begin(), text.end()), failed};
  }
  // One-character answers: "?" unknown or malformed, "N" no card, "F" card operation failed,
  // "X" wrong key, "L" logged in.
  static CommandOutcome marker(char c) { return ofText(std::string_view(&c, 1), c != 'L'); }
};

}  // namespace tw::sim
