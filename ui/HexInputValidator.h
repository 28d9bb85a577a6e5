// Turns a line edit into a hex input field: after every change of its text (typed, pasted or
// set by the program) only "0"-"9" and "A"-"F" remain, in upper case, and the caret moves one
// position left for each character removed (tw::HexInputRule).
//
// It never rejects input: it rewrites it, so the edit reports the filtered text once.
//
// A field may also accept a few whole texts as they stand (a login key field takes "<CR>",
// the key that stands for a carriage-return byte); typed key by key they are filtered as usual.
#pragma once

#include <QStringList>
#include <QValidator>

class HexInputValidator : public QValidator {
  Q_OBJECT

 public:
  explicit HexInputValidator(QObject* parent = nullptr);

  State validate(QString& input, int& pos) const override;

  void SetVerbatimTexts(QStringList texts) { verbatim_ = std::move(texts); }

 private:
  QStringList verbatim_;
};
