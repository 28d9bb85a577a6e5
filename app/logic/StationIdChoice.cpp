#include "app/logic/StationIdChoice.h"

#include "session/TextValue.h"

namespace tw {

StationIdChoice::StationIdChoice(std::span<const std::uint8_t> stationIds) {
  for (std::uint8_t id : stationIds) {
    if (id == 0) break;
    entries_.push_back(std::to_string(static_cast<int>(static_cast<std::int8_t>(id))));
  }
}

void StationIdChoice::Select(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) selected_ = index;
}

std::uint8_t StationIdChoice::ChosenStationId() const {
  if (entries_.empty()) return 0xFF;
  return StationIdFromText(entries_[static_cast<std::size_t>(selected_)]);
}

std::uint8_t StationIdChoice::StationIdFromText(std::string_view text) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(DecimalValue(text)) & 0xFFu);
}

}  // namespace tw
