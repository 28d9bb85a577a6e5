/*
 * Turns the register values into settings key/value pairs and back. Keys builds one ordered list
 * of names, each bound to a pointer into a RegisterArrays. Store and Load build that list twice,
 * once over the values and once over the marks; both come from the same loops, so entry i of one
 * list and entry i of the other name the same byte.
 */
#include "registers/RegisterSettingsSection.h"

#include <cstdint>

#include "readerlib/AsciiCase.h"
#include "session/TextValue.h"

namespace tw {
namespace {

// The pointer aims into the arrays passed to Keys, so it is only valid while those arrays live.
template <typename T>
struct Keyed {
  std::string key;
  T* value;
};

// Every key of the section in written order, bound to its element of `arrays`.
template <typename T>
std::vector<Keyed<T>> Keys(RegisterArrays<T>& arrays) {
  // The order is 24 register keys (3 tabs x 8 slots), then 4 protocol keys, then 2 operation-mode
  // keys: 30 in all, one per value byte.
  std::vector<Keyed<T>> keys;
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      // For example, tab 1 and slot 3 give "Register_1_3".
      keys.push_back({"Register_" + std::to_string(tab) + "_" + std::to_string(slot),
                      &arrays.registers[static_cast<std::size_t>(tab)]
                                       [static_cast<std::size_t>(slot)]});
    }
  }
  for (int n = 0; n < kProtocolTabs; ++n) {
    keys.push_back({"Protocol_" + std::to_string(n), &arrays.protocol[static_cast<std::size_t>(n)]});
  }
  for (int n = 0; n < kOperationModeBytes; ++n) {
    keys.push_back({"OperationMode_" + std::to_string(n),
                    &arrays.operationMode[static_cast<std::size_t>(n)]});
  }
  return keys;
}

}  // namespace

std::vector<SettingsPair> RegisterSettingsSection::Store(const RegisterValues& values,
                                                         const RegisterMarks& leaveOut) {
  // Keys needs non-const arrays to hand out pointers, so it binds to local copies; the pointers
  // stay valid until the function returns.
  RegisterValues copy = values;
  RegisterMarks marks = leaveOut;
  const std::vector<Keyed<std::uint8_t>> keys = Keys(copy);
  const std::vector<Keyed<bool>> left = Keys(marks);
  std::vector<SettingsPair> pairs;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A marked byte produces no pair.
    if (!*left[i].value) pairs.emplace_back(keys[i].key, HexByteText(*keys[i].value));
  }
  return pairs;
}

bool RegisterSettingsSection::Load(std::span<const SettingsPair> pairs, RegisterValues& values,
                                   RegisterMarks* loaded) {
  RegisterMarks set;
  const std::vector<Keyed<std::uint8_t>> keys = Keys(values);
  // set starts all false, so only keys that match below mark a byte.
  const std::vector<Keyed<bool>> marks = Keys(set);
  bool matched = false;
  for (const SettingsPair& pair : pairs) {
    // Each pair is compared with up to 30 keys. If the same key appears twice, the later pair
    // overwrites the earlier one.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (EqualsIgnoreCase(pair.first, keys[i].key)) {
        *keys[i].value = HexByteValue(pair.second);
        *marks[i].value = true;
        matched = true;
        break;
      }
    }
  }
  // This is written even when nothing matched; it is then all false.
  if (loaded) *loaded = set;
  return matched;
}

}  // namespace tw
