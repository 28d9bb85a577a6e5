// The "my-d" page: authentication to a my-d secure memory card and its memory commands, with
// or without a MAC, to the selected card or, in addressed mode, to the card of the UID.
#pragma once

#include "pages/common/CViewCardPage.h"

class QComboBox;
class QLabel;

class CViewMyDS : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewMyDS(tw::PageContext& context, QWidget* parent = nullptr);

 private:
  // The list, the data hint and the UID's enabling follow the logic's fields.
  void ShowCommand();
  void ShowHint();
  void ShowUidEnabling();

  QComboBox* commandList_ = nullptr;
  QLabel* hint_ = nullptr;
};
