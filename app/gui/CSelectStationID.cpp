#include "app/gui/CSelectStationID.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "session/ConnectionMessages.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

CSelectStationID::CSelectStationID(std::span<const std::uint8_t> stationIds, QWidget* parent)
    : QDialog(parent), choice_(stationIds) {
  setWindowTitle(QStringLiteral("Select Station ID"));
  setObjectName(QStringLiteral("selectStationIdDialog"));

  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("stationIdList"));
  for (const std::string& entry : choice_.Entries()) list_->addItem(QString::fromStdString(entry));
  list_->setCurrentIndex(choice_.SelectedIndex());
  list_->setMinimumContentsLength(6);
  connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) { choice_.Select(index); });

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(tw::FromUtf8View(tw::kSelectStationLabel), this));
  row->addWidget(list_, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(new QLabel(tw::FromUtf8View(tw::kSelectStationText), this));
  layout->addLayout(row);
  layout->addWidget(buttons);
  setFixedSize(sizeHint());
}
