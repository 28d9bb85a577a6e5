// The "Key Man." page: login to the reader's key store, and its key table (status, reset,
// add/update/delete a key, change a key's type, access rights).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "pages/common/CViewCardPage.h"

class QComboBox;
class QLabel;

class CViewKeyManagement : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewKeyManagement(tw::PageContext& context, QWidget* parent = nullptr);

  // The drop-down list that shows the list field `key` ("KeyType"); null for other keys.
  QComboBox* List(std::string_view key) const;

 private:
  // A drop-down list in place of the list field's own (hidden) edit, which carries its index.
  QComboBox* MakeList(std::string_view key);
  // The lists, the key-data limits, the layout text and "T&ype" follow the logic.
  void ShowKeyType();

  std::map<std::string, QComboBox*, std::less<>> lists_;
  QLabel* layout_ = nullptr;
};
