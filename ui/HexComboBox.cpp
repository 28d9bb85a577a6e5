#include "ui/HexComboBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/HexInputRule.h"
#include "ui/HexInputValidator.h"

HexComboBox::HexComboBox(QWidget* parent) : HexComboBox(0, 0, parent) {}

HexComboBox::HexComboBox(int maxLength, int padWidth, QWidget* parent)
    : QComboBox(parent), padWidth_(padWidth) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Completing typed text from the list would turn a short key or code into another one.
  setCompleter(nullptr);
  validator_ = new HexInputValidator(this);
  setValidator(validator_);
  if (maxLength > 0) lineEdit()->setMaxLength(maxLength);
  connect(lineEdit(), &QLineEdit::textEdited, this, &HexComboBox::textEdited);
}

void HexComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) emit focusEntered();
}

void HexComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // The box's own drop-down list taking the focus is no leaving either.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (padWidth_ > 0 && isEnabled() && currentText().size() < padWidth_) {
    const std::string padded =
        tw::HexInputRule::PadLeft(currentText().toStdString(), static_cast<std::size_t>(padWidth_));
    setEditText(QString::fromStdString(padded));
    emit textEdited(currentText());
  }
  emit focusLeft();
}

void HexComboBox::SetVerbatimTexts(const QStringList& texts) {
  validator_->SetVerbatimTexts(texts);
}

void HexComboBox::keyPressEvent(QKeyEvent* event) {
  if (extendedUi_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (event->key() == Qt::Key_Down) {
      showPopup();
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_F4) {
      event->accept();
      return;
    }
  }
  QComboBox::keyPressEvent(event);
}
