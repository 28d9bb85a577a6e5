// The "Select Station ID" dialog, shown when several readers answer on one bus. However it is
// closed, the entry chosen at that moment counts.
#pragma once

#include <QDialog>
#include <cstdint>
#include <span>

#include "app/logic/StationIdChoice.h"

class QComboBox;

class CSelectStationID : public QDialog {
  Q_OBJECT

 public:
  CSelectStationID(std::span<const std::uint8_t> stationIds, QWidget* parent = nullptr);

  std::uint8_t ChosenStationId() const { return choice_.ChosenStationId(); }

 private:
  tw::StationIdChoice choice_;
  QComboBox* list_;
};
