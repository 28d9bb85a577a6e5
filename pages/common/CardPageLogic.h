// The logic of a card page without its widgets: one generic model that the page's Qt view and
// the command line's `page` verb both drive.
//
// Fields are named by their settings key ("Sector", "KeyType") and hold the text of their
// control; a check box holds "0" or "1". Actions are named as the command line names them
// ("login", "block-read") and stand for the page's buttons. The view shows Field(), forwards
// what the user types (already filtered by the hex input rule) to SetField() and a lost focus to
// LeaveField(), enables a button by IsEnabled() and runs it with Run().
//
// Answers to what the page sends are not read here: the Terminal's idle poll collects them and
// shows them in the log. Only an exchange of the page's own (the register write) reads its
// answer, with the Terminal paused.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/BuiltInDefaults.h"
#include "session/PageContext.h"
#include "session/PageRegistry.h"
#include "session/SettingsSectionOwner.h"

namespace tw {

enum class FieldKind {
  kHexEdit,  // hex input field
  kHexList,  // editable hex combo box with a list of items
  kCheck,    // check box: "0" or "1"
};

struct FieldSpec {
  std::string_view key;      // settings key, also the command line's KEY
  std::string_view group;    // group box caption
  std::string_view caption;  // label, "&" before the mnemonic
  FieldKind kind = FieldKind::kHexEdit;
  std::size_t maxLength = 0;  // characters the field takes; 0: no limit
  std::string_view defaultText;
  std::span<const std::string_view> items;  // kHexList only
  // The settings file has an empty line before this key.
  bool emptyLineBefore = false;
  // Set: the initial text comes from the defaults table (the user's defaults file may replace
  // it), not from defaultText; read it with DefaultTextOf.
  DefaultId defaultFrom = DefaultId::kNone;
  // Set: the list comes from the defaults table, not from items; read it with ItemsOf.
  DefaultList itemsFrom = DefaultList::kNone;
};

// The field's initial text and list items, from the defaults table where the field says so.
std::string_view DefaultTextOf(const FieldSpec& field);
std::span<const std::string_view> ItemsOf(const FieldSpec& field);

struct ActionSpec {
  std::string_view name;     // command line name
  std::string_view group;    // group box caption
  std::string_view caption;  // button caption
  std::string_view toolTip;  // empty: none
  // The reader command the button sends ("read block"); it is what enabling asks the
  // firmware about.
  std::string_view command;
};

// What an action may ask the user. Every question is Yes/No with No as the default answer.
class PageQuestions {
 public:
  virtual ~PageQuestions() = default;
  virtual bool AskYesNo(std::string_view question) = 0;
};

enum class ActionResult {
  kDone,      // the command was handed to the reader (or its data refused with a log line)
  kDeclined,  // the user answered No; nothing was sent
  kDisabled,  // the action is disabled now (DisabledReason says why); nothing was sent
  kUnknown,   // no action of that name
};

class CardPageLogic : public SettingsSectionOwner {
 public:
  CardPageLogic(PageContext& context, PageId id, std::span<const FieldSpec> fields,
                std::span<const ActionSpec> actions);
  ~CardPageLogic() override = default;
  CardPageLogic(const CardPageLogic&) = delete;
  CardPageLogic& operator=(const CardPageLogic&) = delete;

  PageId Id() const { return id_; }
  // The tab caption ("Std. Operations").
  std::string_view Caption() const;

  // ---- fields ------------------------------------------------------------------------------
  std::span<const FieldSpec> Fields() const { return fields_; }
  // Keys in the order of the settings section.
  std::vector<std::string_view> Keys() const;
  // The field of the key, compared ignoring case; null when the page has none.
  const FieldSpec* FindField(std::string_view key) const;
  // Text of the field; empty for an unknown key.
  const std::string& Field(std::string_view key) const;
  // Sets the text as it stands (typed text comes filtered from the view; loading and the
  // command line set it unfiltered, as the settings file holds it). A check box takes "0" or
  // any decimal number (non-zero checks it). False for an unknown key. A page may add what
  // choosing from a list does to other fields; loading a settings file sets texts verbatim.
  virtual bool SetField(std::string_view key, std::string_view text);
  // What leaving the field does to its text (left-padding); true when the text changed.
  bool LeaveField(std::string_view key);
  // List items of a kHexList field; empty otherwise. A page whose lists follow the card's
  // answers returns its own.
  virtual std::span<const std::string_view> Items(std::string_view key) const;
  // A field the user can change now (only check boxes follow the reader).
  virtual bool FieldEnabled(std::string_view key) const;

  // ---- actions -----------------------------------------------------------------------------
  std::span<const ActionSpec> Actions() const { return actions_; }
  const ActionSpec* FindAction(std::string_view name) const;  // ignoring case
  // As of the last UpdateForReader() (and, on a page whose buttons hold state, its last action).
  virtual bool IsEnabled(std::string_view action) const;
  // Why the action is disabled, naming the rule; empty when it is enabled.
  virtual std::string DisabledReason(std::string_view action) const;
  // Presses the button: builds the data in the framing of the connection and sends it.
  ActionResult Run(std::string_view action, PageQuestions& questions);
  // True when the last Run filled the page's fields from what the reader answered (a card
  // read into the page); the command line then prints them.
  virtual bool FilledFields() const { return false; }
  // Values the last Run read from a card, as CSV with a header line (the KSW logger's); nullopt
  // for a page that reads no such values or has none.
  virtual std::optional<std::string> ValuesCsv() const { return std::nullopt; }

  // ---- page operations ---------------------------------------------------------------------
  // Every field to its default.
  void SetDefaults();
  // After every open and close: enables the actions from the connection (open, device type,
  // family code, the commands the firmware spells). A page that asks the reader itself
  // overrides it.
  virtual void UpdateForReader();

  // ---- settings section --------------------------------------------------------------------
  std::string_view SectionName() const override;
  void StoreSection(SettingsWriter& out) const override;
  void LoadSection(const SettingsSection& section) override;

 protected:
  PageContext& Context() const { return context_; }
  ReaderConnection& Connection() const { return context_.Connection(); }

  // The page's own normalisation of a field's text on leaving it (the base: none).
  virtual std::string Normalised(const FieldSpec& field, std::string_view text) const;
  // Sends the action (enabled, confirmed by the page as it needs).
  virtual ActionResult Perform(const ActionSpec& action, PageQuestions& questions) = 0;
  // The page's enabling rule beyond "a serial reader is open and its firmware spells the
  // action's command". Returns the reason the action is disabled, or empty.
  virtual std::string ExtraDisabledReason(const ActionSpec& action) const;
  // The whole enabling rule from the connection (the base: a serial reader is open, its
  // firmware spells the action's command, then ExtraDisabledReason). Empty when enabled.
  virtual std::string ConnectionDisabledReason(const ActionSpec& action) const;

  // The firmware of the open serial reader spells the command.
  bool Supports(std::string_view command) const;
  // Text of a field by key, for the pages' own use.
  const std::string& Text(std::string_view key) const { return Field(key); }
  bool Checked(std::string_view key) const { return Field(key) == "1"; }

 private:
  std::size_t IndexOf(std::string_view key) const;
  std::size_t ActionIndex(std::string_view name) const;

  PageContext& context_;
  PageId id_;
  std::span<const FieldSpec> fields_;
  std::span<const ActionSpec> actions_;
  std::vector<std::string> texts_;
  std::vector<std::string> disabledReasons_;  // one per action, empty when enabled
};

}  // namespace tw
