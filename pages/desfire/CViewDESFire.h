// The "DESFire" page: DESFire cards with an optional SAM. Its logic is tw::DesfireLogic; the
// view binds a widget to each of its fields and a button to each action, shows the key label
// and the data hint the logic chooses, and fills the application and file lists from it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "pages/common/CViewPage.h"
#include "pages/desfire/DesfireLogic.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CViewDESFire : public CViewPage, private tw::PageQuestions {
  Q_OBJECT

 public:
  explicit CViewDESFire(tw::PageContext& context, QWidget* parent = nullptr);
  // With the command layer the test gives.
  CViewDESFire(tw::PageContext& context, std::unique_ptr<tw::DesfireLink> link, QWidget* parent = nullptr);
  ~CViewDESFire() override;

  void UpdateForReader() override;
  void SetDefaults() override;
  tw::SettingsSectionOwner& SettingsOwner() override { return settings_; }

  tw::DesfireLogic& Logic() { return *logic_; }
  // Shows the logic's texts, lists, label, hint and enabling in the widgets.
  void ShowAll();

 private:
  struct BoundField {
    const tw::FieldSpec* spec = nullptr;
    QLineEdit* edit = nullptr;   // hex edit, or the upper-case ComSet and Access
    QComboBox* combo = nullptr;  // App. ID and File ID
    QComboBox* list = nullptr;   // the Command list, by index
    QLabel* label = nullptr;
    QWidget* Widget() const;
  };

  class SettingsForwarder final : public tw::SettingsSectionOwner {
   public:
    explicit SettingsForwarder(CViewDESFire& page) : page_(page) {}
    std::string_view SectionName() const override { return page_.logic_->SectionName(); }
    void StoreSection(tw::SettingsWriter& out) const override { page_.logic_->StoreSection(out); }
    void LoadSection(const tw::SettingsSection& section) override;

   private:
    CViewDESFire& page_;
  };

  void Build();
  void MakeField(const tw::FieldSpec& spec);
  const BoundField& Field(std::string_view key) const;
  QPushButton* Button(std::string_view action) const;
  void Typed(const BoundField& field, const QString& text);
  void Left(const BoundField& field);
  void Show(const BoundField& field);
  void ShowList(const BoundField& field);
  void RunAction(std::string_view action);
  void ApplyEnabling();

  bool AskYesNo(std::string_view question) override;

  std::unique_ptr<tw::DesfireLogic> logic_;
  std::vector<BoundField> fields_;
  std::vector<QPushButton*> buttons_;
  QLabel* hint_ = nullptr;
  SettingsForwarder settings_{*this};
  bool showing_ = false;
  bool running_ = false;
};
