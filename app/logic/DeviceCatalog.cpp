#include "app/logic/DeviceCatalog.h"

#include <algorithm>

#include "readerlib/PortList.h"
#include "session/AsciiText.h"
#include "session/DeviceType.h"

namespace tw {

void DeviceCatalog::AddExtraDevice(std::string_view name) {
  if (name.empty() || DeviceTypeOf(name) != kDeviceSerial) return;
  if (std::find(extra_.begin(), extra_.end(), name) != extra_.end()) return;
  extra_.emplace_back(name);
}

std::vector<std::string> DeviceCatalog::Scan() const {
  std::vector<std::string> names = ListSerialPorts();
  for (std::string& reader : ListPcscReaders()) names.push_back(std::move(reader));
  for (const std::string& extra : extra_) {
    // "comN" names stand for a port the kernel lists already or cannot be probed by path.
    if (!extra.starts_with("/dev/") || CanOpenSerialPort(extra)) names.push_back(extra);
  }
  SortNames(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void DeviceCatalog::SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return AsciiLower(c); };
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return lower(x) < lower(y); });
    if (less) return true;
    if (EqualsIgnoreCase(a, b)) return a < b;
    return false;
  });
}

}  // namespace tw
