// Turns a line edit into a hex input field: after every change of its text (typed, pasted or
// set by the program) only "0"-"9" and "A"-"F" remain, in upper case, and the caret moves one
// position left for each character removed (tw::HexInputRule).
//
// It never rejects input: it rewrites it, so the edit reports the filtered text once.
#pragma once

#include <QValidator>

class HexInputValidator : public QValidator {
  Q_OBJECT

 public:
  explicit HexInputValidator(QObject* parent = nullptr);

  State validate(QString& input, int& pos) const override;
};
