#include "ui/HexLineEdit.h"

#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include "ui/HexInputRule.h"
#include "ui/HexInputValidator.h"

HexLineEdit::HexLineEdit(QWidget* parent) : HexLineEdit(0, 0, parent) {}

HexLineEdit::HexLineEdit(int maxLength, int padWidth, QWidget* parent)
    : QLineEdit(parent), padWidth_(padWidth) {
  setValidator(new HexInputValidator(this));
  if (maxLength > 0) setMaxLength(maxLength);
}

void HexLineEdit::FitWidthTo(int characters) {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QSize text(fontMetrics().horizontalAdvance(QString(characters + 1, QLatin1Char('W'))),
                   fontMetrics().height());
  setFixedWidth(style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width());
}

void HexLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) emit focusEntered();
}

void HexLineEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  if (padWidth_ > 0 && isEnabled() && !isReadOnly() && text().size() < padWidth_) {
    const std::string padded =
        tw::HexInputRule::PadLeft(text().toStdString(), static_cast<std::size_t>(padWidth_));
    setText(QString::fromStdString(padded));
    emit textEdited(text());
  }
  emit focusLeft();
}
