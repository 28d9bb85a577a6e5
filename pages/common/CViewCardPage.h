// The view of a card page whose logic is a tw::CardPageLogic: one widget per field and one
// button per action, made from the logic's field and action tables (captions, mnemonics,
// limits, list items, tool tips), and bound to the logic. A page's own class only arranges
// them: FieldLabel/FieldWidget/Button by key and action name, inside Group boxes.
//
// The logic holds the texts. What the user types goes to it as typed (the hex input rule has
// filtered it); leaving a field runs the logic's normalisation and shows its result; a button
// runs its action under the wait cursor and asks the logic's questions in Yes/No boxes with No
// as the default. Enabling follows the logic after every open and close.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pages/common/CViewPage.h"
#include "pages/common/CardPageLogic.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class HexComboBox;
class HexLineEdit;

class CViewCardPage : public CViewPage, private tw::PageQuestions {
  Q_OBJECT

 public:
  CViewCardPage(tw::PageContext& context, std::unique_ptr<tw::CardPageLogic> logic,
                QWidget* parent = nullptr);
  ~CViewCardPage() override;

  // ---- CViewPage --------------------------------------------------------------------------
  void UpdateForReader() override;
  void SetDefaults() override;
  tw::SettingsSectionOwner& SettingsOwner() override { return settings_; }

  tw::CardPageLogic& Logic() { return *logic_; }
  const tw::CardPageLogic& Logic() const { return *logic_; }
  // Shows the logic's texts in the widgets.
  void ShowFields();

 protected:
  // The field's widget: a HexLineEdit, a HexComboBox or a QCheckBox.
  QWidget* FieldWidget(std::string_view key) const;
  // The field's caption with its mnemonic, the widget as buddy (a check box has none: null).
  QLabel* FieldLabel(std::string_view key) const;
  QPushButton* Button(std::string_view action) const;
  // A group box named by the logic's group caption.
  QGroupBox* Group(std::string_view caption);
  // Puts the field's caption into column 0 and its widget into column 1 of the row (a check
  // box takes both columns).
  void AddField(QGridLayout* grid, int row, std::string_view key) const;
  // The buttons of the actions side by side, pushed to the right.
  QHBoxLayout* ButtonRow(std::initializer_list<std::string_view> actions) const;
  // The keyboard's order through the page, by field keys and action names.
  void SetTabOrder(std::initializer_list<std::string_view> names);

 private:
  struct BoundField {
    const tw::FieldSpec* spec = nullptr;
    QLabel* label = nullptr;
    HexLineEdit* edit = nullptr;
    HexComboBox* combo = nullptr;
    QCheckBox* check = nullptr;
    QWidget* Widget() const;
  };
  struct BoundAction {
    const tw::ActionSpec* spec = nullptr;
    QPushButton* button = nullptr;
  };

  // Reloads the widgets once the logic has read its section.
  class SettingsForwarder final : public tw::SettingsSectionOwner {
   public:
    explicit SettingsForwarder(CViewCardPage& page) : page_(page) {}
    std::string_view SectionName() const override;
    void StoreSection(tw::SettingsWriter& out) const override;
    void LoadSection(const tw::SettingsSection& section) override;

   private:
    CViewCardPage& page_;
  };

  void MakeField(const tw::FieldSpec& spec);
  void MakeButton(const tw::ActionSpec& spec);
  const BoundField* Find(std::string_view key) const;
  void Typed(const BoundField& field, const QString& text);
  void Left(const BoundField& field);
  void Show(const BoundField& field);
  void RunAction(const tw::ActionSpec& spec);
  void ApplyEnabling();

  // tw::PageQuestions
  bool AskYesNo(std::string_view question) override;

  std::unique_ptr<tw::CardPageLogic> logic_;
  std::vector<BoundField> fields_;
  std::vector<BoundAction> actions_;
  SettingsForwarder settings_{*this};
  // While the program puts texts into the widgets, their change signals are not edits.
  bool showing_ = false;
  bool running_ = false;
};
