#include "app/gui/CSetTimeout.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

CSetTimeout::CSetTimeout(std::uint32_t currentMs, QWidget* parent)
    : QDialog(parent), choice_(currentMs) {
  setWindowTitle(QStringLiteral("Set Communication Timeout"));
  setObjectName(QStringLiteral("setTimeoutDialog"));

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("timeoutSlider"));
  slider_->setRange(tw::TimeoutChoice::kMinimumMs, tw::TimeoutChoice::kMaximumMs);
  slider_->setSingleStep(1);
  slider_->setPageStep(100);
  slider_->setMinimumWidth(220);

  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("timeoutEdit"));
  // Typing takes at most kMaxTypedDigits digits (the validator); the box itself holds one
  // more, or the largest value, 10000, set from the slider or on opening would be cut to 1000.
  edit_->setMaxLength(tw::TimeoutChoice::kMaxTypedDigits + 1);
  edit_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(tw::TimeoutChoice::kMaxTypedDigits)), edit_));
  edit_->setAlignment(Qt::AlignRight);
  edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);

  auto* defaultButton = new QPushButton(QStringLiteral("Default"), this);
  defaultButton->setObjectName(QStringLiteral("timeoutDefault"));
  defaultButton->setAutoDefault(false);

  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addWidget(slider_, 1);
  row->addWidget(edit_);
  row->addWidget(new QLabel(QStringLiteral("ms"), this));
  row->addSpacing(6);
  row->addWidget(defaultButton);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addLayout(row);
  layout->addWidget(buttons);

  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    if (updating_) return;
    choice_.SliderMoved(position);
    ShowChoice(true);
  });
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    choice_.TextEdited(text.toStdString());
    ShowChoice(false);
  });
  connect(defaultButton, &QPushButton::clicked, this, [this] {
    choice_.UseDefault();
    ShowChoice(true);
  });
  ShowChoice(true);
  setFixedSize(sizeHint());
}

void CSetTimeout::ShowChoice(bool text) {
  updating_ = true;
  slider_->setValue(choice_.SliderPosition());
  if (text) edit_->setText(QString::fromStdString(choice_.Text()));
  updating_ = false;
}
