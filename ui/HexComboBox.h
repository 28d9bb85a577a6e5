// The hex input field as an editable combo box: its text holds only upper-case hex digits
// (HexInputValidator), at most `maxLength` characters. textEdited reports what the user typed
// or pasted; a chosen list entry arrives through QComboBox's own signals. With a pad width the
// text is filled up on the left with "0" when the box loses the focus, reported as textEdited.
#pragma once

#include <QComboBox>
#include <QStringList>

class HexInputValidator;

class HexComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit HexComboBox(QWidget* parent = nullptr);
  // maxLength 0 keeps QLineEdit's limit; padWidth 0 pads nothing.
  HexComboBox(int maxLength, int padWidth, QWidget* parent = nullptr);

  void SetPadWidth(int width) { padWidth_ = width; }
  int PadWidth() const { return padWidth_; }
  void SetExtendedUi(bool on) { extendedUi_ = on; }
  bool ExtendedUi() const { return extendedUi_; }
  // Whole texts the field takes as they stand besides hex digits (see HexInputValidator).
  void SetVerbatimTexts(const QStringList& texts);

 signals:
  void textEdited(const QString& text);
  void focusEntered();
  void focusLeft();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int padWidth_ = 0;
  bool extendedUi_ = false;
  HexInputValidator* validator_ = nullptr;
};
