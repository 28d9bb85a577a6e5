#include "RegisterSettingsSection.h"

#include <cstdint>

#include "HexText.h"

namespace tw {
namespace {

struct KeyedByte {
  std::string key;
  std::uint8_t* value;
};

// Every key of the section in written order, bound to its byte.
std::vector<KeyedByte> Keys(RegisterValues& values) {
  std::vector<KeyedByte> keys;
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      keys.push_back({"Register_" + std::to_string(tab) + "_" + std::to_string(slot),
                      &values.registers[static_cast<std::size_t>(tab)]
                                       [static_cast<std::size_t>(slot)]});
    }
  }
  for (int n = 0; n < kProtocolTabs; ++n) {
    keys.push_back({"Protocol_" + std::to_string(n), &values.protocol[static_cast<std::size_t>(n)]});
  }
  for (int n = 0; n < kOperationModeBytes; ++n) {
    keys.push_back({"OperationMode_" + std::to_string(n),
                    &values.operationMode[static_cast<std::size_t>(n)]});
  }
  return keys;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<SettingsPair> RegisterSettingsSection::Store(const RegisterValues& values) {
  RegisterValues copy = values;
  std::vector<SettingsPair> pairs;
  for (const KeyedByte& entry : Keys(copy)) {
    pairs.emplace_back(entry.key, HexText::Byte(*entry.value));
  }
  return pairs;
}

bool RegisterSettingsSection::Load(std::span<const SettingsPair> pairs, RegisterValues& values) {
  const std::vector<KeyedByte> keys = Keys(values);
  bool matched = false;
  for (const SettingsPair& pair : pairs) {
    for (const KeyedByte& entry : keys) {
      if (EqualNoCase(pair.first, entry.key)) {
        *entry.value = HexText::ByteValue(pair.second);
        matched = true;
        break;
      }
    }
  }
  return matched;
}

}  // namespace tw
