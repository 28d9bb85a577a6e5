// The "Select Station ID" choice shown when several readers answer on one bus.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class StationIdChoice {
 public:
  // Lists the IDs up to the first zero byte, each as its signed decimal value (C8h is "-56"),
  // and selects the first.
  explicit StationIdChoice(std::span<const std::uint8_t> stationIds);

  const std::vector<std::string>& Entries() const { return entries_; }
  int SelectedIndex() const { return selected_; }
  // An index outside the list keeps the current choice.
  void Select(int index);

  // The choice however the dialog was closed; broadcast (FFh) when nothing was listed.
  std::uint8_t ChosenStationId() const;

  // An entry's number back to its byte: "-56" gives C8h.
  static std::uint8_t StationIdFromText(std::string_view text);

 private:
  std::vector<std::string> entries_;
  int selected_ = 0;
};

}  // namespace tw
