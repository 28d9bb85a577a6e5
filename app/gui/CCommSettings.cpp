#include "app/gui/CCommSettings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

CCommSettings::CCommSettings(std::int32_t baudRate, std::int32_t protocol, QWidget* parent)
    : QDialog(parent), choice_(baudRate, protocol) {
  setWindowTitle(QStringLiteral("Open Reader manual"));
  setObjectName(QStringLiteral("openReaderManualDialog"));

  auto* protocolBox = new QGroupBox(QStringLiteral("Protocol"), this);
  auto* protocolLayout = new QVBoxLayout(protocolBox);
  auto* ascii = new QRadioButton(QStringLiteral("ASCII Mode"), protocolBox);
  auto* binary = new QRadioButton(QStringLiteral("Binary Mode"), protocolBox);
  ascii->setObjectName(QStringLiteral("asciiMode"));
  binary->setObjectName(QStringLiteral("binaryMode"));
  protocolLayout->addWidget(ascii);
  protocolLayout->addWidget(binary);
  protocolLayout->addStretch(1);
  (choice_.Protocol() == tw::ManualOpenChoice::kBinary ? binary : ascii)->setChecked(true);
  connect(ascii, &QRadioButton::clicked, this,
          [this] { choice_.SelectProtocol(tw::ManualOpenChoice::kAscii); });
  connect(binary, &QRadioButton::clicked, this,
          [this] { choice_.SelectProtocol(tw::ManualOpenChoice::kBinary); });

  auto* baudBox = new QGroupBox(QStringLiteral("Baud Rate"), this);
  auto* baudLayout = new QGridLayout(baudBox);
  const auto& rates = tw::ManualOpenChoice::kBaudRates;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    auto* button = new QRadioButton(QString::number(rates[i]), baudBox);
    button->setObjectName(QStringLiteral("baud%1").arg(rates[i]));
    button->setChecked(static_cast<int>(i) == choice_.BaudIndex());
    const int row = static_cast<int>(i % 4);
    const int column = static_cast<int>(i / 4);
    baudLayout->addWidget(button, row, column);
    connect(button, &QRadioButton::clicked, this,
            [this, i] { choice_.SelectBaudIndex(static_cast<int>(i)); });
  }

  auto* groups = new QHBoxLayout;
  groups->setSpacing(10);
  groups->addWidget(protocolBox);
  groups->addWidget(baudBox, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addLayout(groups);
  layout->addWidget(buttons);
  setFixedSize(sizeHint());
}
