// The hex input field as an editable combo box: its text holds only upper-case hex digits
// (HexInputValidator), at most `maxLength` characters. textEdited reports what the user typed
// or pasted; a chosen list entry arrives through QComboBox's own signals. With a pad width the
// text is filled up on the left with "0" when the box loses the focus, reported as textEdited.
#pragma once

#include <QComboBox>

class HexComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit HexComboBox(QWidget* parent = nullptr);
  // maxLength 0 keeps QLineEdit's limit; padWidth 0 pads nothing.
  HexComboBox(int maxLength, int padWidth, QWidget* parent = nullptr);

  void SetPadWidth(int width) { padWidth_ = width; }
  int PadWidth() const { return padWidth_; }

 signals:
  void textEdited(const QString& text);
  void focusEntered();
  void focusLeft();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int padWidth_ = 0;
};
