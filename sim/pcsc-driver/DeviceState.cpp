#include "sim/pcsc-driver/DeviceState.h"

#include <fstream>
#include <iterator>

namespace tw::sim::pcsc {
namespace {

constexpr std::size_t kMaxStateFile = 16 * 1024;
constexpr std::size_t kMaxAtr = 33;  // MAX_ATR_SIZE

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<bool> ParseSwitch(std::string_view value, std::string_view on,
                                std::string_view off) {
  if (value == on) return true;
  if (value == off) return false;
  return std::nullopt;
}

void Apply(DeviceState& state, std::string_view key, std::string_view value) {
  if (key == "protocol") {
    if (value == "text") state.protocol = ControlProtocol::Text;
    if (value == "escape") state.protocol = ControlProtocol::Escape;
  } else if (key == "version") {
    if (!value.empty() && value.size() <= 200) state.version.assign(value);
  } else if (key == "serial") {
    if (auto bytes = ParseHexBytes(value); bytes && bytes->size() == 5) state.serial = *bytes;
  } else if (key == "reader") {
    if (auto on = ParseSwitch(value, "present", "gone")) state.readerPresent = *on;
  } else if (key == "card") {
    if (auto on = ParseSwitch(value, "present", "absent")) state.cardPresent = *on;
  } else if (key == "atr") {
    if (auto bytes = ParseHexBytes(value); bytes && bytes->size() >= 2 && bytes->size() <= kMaxAtr)
      state.atr = *bytes;
  } else if (key == "uid") {
    if (auto bytes = ParseHexBytes(value);
        bytes && (bytes->size() == 4 || bytes->size() == 7 || bytes->size() == 10))
      state.uid = *bytes;
  } else if (key == "firmware") {
    if (value.size() <= 4096) state.firmwarePath.assign(value);
  } else if (key == "firmware-key") {
    if (auto bytes = ParseHexBytes(value); bytes && bytes->size() == 16) state.firmwareKey = *bytes;
  } else if (key == "escape") {
    if (value == "normal") state.escapeFault = EscapeFault::None;
    if (value == "wrong-type") state.escapeFault = EscapeFault::WrongType;
    if (value == "no-mark") state.escapeFault = EscapeFault::NoMark;
    if (value == "overlong") state.escapeFault = EscapeFault::Overlong;
    if (value == "short") state.escapeFault = EscapeFault::Short;
    if (value == "zero-length") state.escapeFault = EscapeFault::ZeroLength;
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

DeviceState ParseDeviceState(std::string_view text) {
  DeviceState state;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    Apply(state, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
  return state;
}

DeviceState LoadDeviceState(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return DeviceState{};
  std::string text;
  text.resize(kMaxStateFile);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return ParseDeviceState(text);
}

}  // namespace tw::sim::pcsc
