// The hex input field as an edit box: holds only upper-case hex digits (HexInputValidator), at
// most maxLength() characters. With a pad width it fills its text up on the left with "0" when
// it loses the focus; that counts as an edit and emits textEdited.
//
// focusEntered/focusLeft tell a page which field the user is in; a context menu opening over
// the field is not a focus change.
#pragma once

#include <QLineEdit>

class HexLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit HexLineEdit(QWidget* parent = nullptr);
  // maxLength 0 keeps QLineEdit's limit; padWidth 0 pads nothing.
  HexLineEdit(int maxLength, int padWidth, QWidget* parent = nullptr);

  void SetPadWidth(int width) { padWidth_ = width; }
  int PadWidth() const { return padWidth_; }

  // Wide enough for `characters` digits in the widget's font.
  void FitWidthTo(int characters);

 signals:
  void focusEntered();
  void focusLeft();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int padWidth_ = 0;
};
