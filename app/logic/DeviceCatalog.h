// The names of the device list (F8 and at start-up): the serial ports the kernel lists, the
// readers pcscd lists, and the device paths the user typed or the simulator serves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

class DeviceCatalog {
 public:
  // A typed name or a simulator's port, listed by every later scan while it can be opened.
  // Only serial names ("/dev/...", "comN") are kept; a name already kept is not added twice.
  void AddExtraDevice(std::string_view name);
  const std::vector<std::string>& ExtraDevices() const { return extra_; }

  // Sorted as the list shows them (ASCII letters ignoring case), without duplicates. Ports
  // another program holds are left out.
  std::vector<std::string> Scan() const;

  // The list's order: case-insensitive, ties broken by the exact text.
  static void SortNames(std::vector<std::string>& names);

 private:
  std::vector<std::string> extra_;
};

}  // namespace tw
