// The "Wiegand" page: reads and writes Wiegand administration cards. Its logic is
// tw::WiegandLogic; the view binds one widget to each of its fields (drop-down lists by index,
// the login Sector and Type forced to upper case, hex input fields for the rest) and one button
// to each action, as CViewCardPage does for the pages that fit its generic layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/common/CViewPage.h"
#include "pages/wiegand/WiegandLogic.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class CViewWiegand : public CViewPage, private tw::PageQuestions {
  Q_OBJECT

 public:
  explicit CViewWiegand(tw::PageContext& context, QWidget* parent = nullptr);
  ~CViewWiegand() override;

  void UpdateForReader() override;
  void SetDefaults() override;
  tw::SettingsSectionOwner& SettingsOwner() override { return settings_; }

  tw::WiegandLogic& Logic() { return logic_; }
  // Shows the logic's texts in the widgets.
  void ShowFields();

 private:
  struct BoundField {
    const tw::FieldSpec* spec = nullptr;
    QLineEdit* edit = nullptr;   // hex edit or the upper-case login Sector
    QComboBox* combo = nullptr;  // editable: login Type and Key
    QComboBox* list = nullptr;   // drop-down list by index
    QCheckBox* check = nullptr;
    QLabel* label = nullptr;
    QWidget* Widget() const;
  };

  class SettingsForwarder final : public tw::SettingsSectionOwner {
   public:
    explicit SettingsForwarder(CViewWiegand& page) : page_(page) {}
    std::string_view SectionName() const override { return page_.logic_.SectionName(); }
    void StoreSection(tw::SettingsWriter& out) const override { page_.logic_.StoreSection(out); }
    void LoadSection(const tw::SettingsSection& section) override;

   private:
    CViewWiegand& page_;
  };

  void MakeField(const tw::FieldSpec& spec);
  const BoundField& Field(std::string_view key) const;
  QPushButton* Button(std::string_view action) const;
  // Caption in column `column`, widget in the next one.
  void AddField(QGridLayout* grid, int row, int column, std::string_view key) const;
  void Typed(const BoundField& field, const QString& text);
  void Left(const BoundField& field);
  void Show(const BoundField& field);
  void RunAction(std::string_view action);
  void ApplyEnabling();

  bool AskYesNo(std::string_view question) override;

  tw::WiegandLogic logic_;
  std::vector<BoundField> fields_;
  std::vector<QPushButton*> buttons_;
  SettingsForwarder settings_{*this};
  bool showing_ = false;
  bool running_ = false;
};
