/*
 * Holds the generic card-page state: one text per field and one disabled reason per action, each
 * vector indexed in parallel with the spec span it was built from. Keys and action names are found
 * by a case-insensitive linear scan that returns kNone on a miss. Actions start disabled until
 * UpdateForReader recomputes every reason, and Run consults those reasons before it hands an
 * action to the page's Perform. Field texts are written to and read from the settings section in
 * spec order.
 */
#include "pages/common/CardPageLogic.h"

#include "readerlib/ReaderApi.h"
#include "readerlib/AsciiCase.h"
#include "session/TextValue.h"

namespace tw {

namespace {

// The largest size_t, which no index into the spans reaches, marks a missing key or action.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A function-local static lets Field() return a reference for an unknown key without referring to
// a temporary.
const std::string& EmptyText() {
  static const std::string kEmpty;
  return kEmpty;
}

constexpr std::string_view kNoReaderOpen = "no reader is open";

}  // namespace

std::string_view DefaultTextOf(const FieldSpec& field) {
  // When defaultFrom is set, the table's value is used and defaultText is ignored.
  return field.defaultFrom == DefaultId::kNone ? field.defaultText : BuiltInDefaults().Value(field.defaultFrom);
}

std::span<const std::string_view> ItemsOf(const FieldSpec& field) {
  return field.itemsFrom == DefaultList::kNone ? field.items : BuiltInDefaults().List(field.itemsFrom);
}

CardPageLogic::CardPageLogic(PageContext& context, PageId id, std::span<const FieldSpec> fields,
                             std::span<const ActionSpec> actions)
    : context_(context),
      id_(id),
      fields_(fields),
      actions_(actions),
      texts_(fields.size()),
      disabledReasons_(actions.size(), std::string(kNoReaderOpen)) {
  // Texts start at the defaults, using the same loop as SetDefaults.
  for (std::size_t i = 0; i < fields_.size(); ++i) texts_[i] = std::string(DefaultTextOf(fields_[i]));
}

std::string_view CardPageLogic::Caption() const { return InfoOf(id_).caption; }

std::vector<std::string_view> CardPageLogic::Keys() const {
  std::vector<std::string_view> keys;
  keys.reserve(fields_.size());
  for (const FieldSpec& field : fields_) keys.push_back(field.key);
  return keys;
}

std::size_t CardPageLogic::IndexOf(std::string_view key) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // The first match wins, so if two keys differ only in case, the second can never be found.
    if (EqualsIgnoreCase(fields_[i].key, key)) return i;
  }
  return kNone;
}

const FieldSpec* CardPageLogic::FindField(std::string_view key) const {
  const std::size_t index = IndexOf(key);
  return index == kNone ? nullptr : &fields_[index];
}

const std::string& CardPageLogic::Field(std::string_view key) const {
  const std::size_t index = IndexOf(key);
  // An unknown key gets the shared empty string rather than an error.
  return index == kNone ? EmptyText() : texts_[index];
}

bool CardPageLogic::SetField(std::string_view key, std::string_view text) {
  const std::size_t index = IndexOf(key);
  if (index == kNone) return false;
  if (fields_[index].kind == FieldKind::kCheck) {
    // A check box is reduced to "0" or "1" (for example "5" becomes "1"), because StoreSection and
    // Checked compare against exactly "1".
    texts_[index] = DecimalValue(text) != 0 ? "1" : "0";
  } else {
    texts_[index] = std::string(text);
  }
  return true;
}

bool CardPageLogic::LeaveField(std::string_view key) {
  const std::size_t index = IndexOf(key);
  // Check boxes have no normalisation on leaving; false means the view needs no redraw.
  if (index == kNone || fields_[index].kind == FieldKind::kCheck) return false;
  std::string normalised = Normalised(fields_[index], texts_[index]);
  // Returns false when normalisation leaves the text unchanged, so the caller redraws only on a
  // real change.
  if (normalised == texts_[index]) return false;
  texts_[index] = std::move(normalised);
  return true;
}

std::span<const std::string_view> CardPageLogic::Items(std::string_view key) const {
  const FieldSpec* field = FindField(key);
  // An unknown key or a field that is not a list gets an empty span, even if its spec has items.
  if (field == nullptr || field->kind != FieldKind::kHexList) return {};
  return ItemsOf(*field);
}

bool CardPageLogic::FieldEnabled(std::string_view) const { return true; }

std::string CardPageLogic::Normalised(const FieldSpec&, std::string_view text) const {
  return std::string(text);
}

std::size_t CardPageLogic::ActionIndex(std::string_view name) const {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (EqualsIgnoreCase(actions_[i].name, name)) return i;
  }
  return kNone;
}

const ActionSpec* CardPageLogic::FindAction(std::string_view name) const {
  const std::size_t index = ActionIndex(name);
  return index == kNone ? nullptr : &actions_[index];
}

bool CardPageLogic::IsEnabled(std::string_view action) const {
  const std::size_t index = ActionIndex(action);
  // An unknown action counts as disabled.
  return index != kNone && disabledReasons_[index].empty();
}

std::string CardPageLogic::DisabledReason(std::string_view action) const {
  const std::size_t index = ActionIndex(action);
  // An unknown name still yields a non-empty reason, so an empty result keeps meaning "enabled".
  if (index == kNone) return "the page has no action \"" + std::string(action) + "\"";
  return disabledReasons_[index];
}

ActionResult CardPageLogic::Run(std::string_view action, PageQuestions& questions) {
  const std::size_t index = ActionIndex(action);
  if (index == kNone) return ActionResult::kUnknown;
  // IsEnabled is virtual, so a page's own override takes part here; Perform is reached only when
  // it says yes.
  if (!IsEnabled(actions_[index].name)) return ActionResult::kDisabled;
  return Perform(actions_[index], questions);
}

void CardPageLogic::SetDefaults() {
  // Only the texts are reset; the disabled reasons keep their last state.
  for (std::size_t i = 0; i < fields_.size(); ++i) texts_[i] = std::string(DefaultTextOf(fields_[i]));
}

bool CardPageLogic::Supports(std::string_view command) const {
  ReaderConnection& connection = Connection();
  // A closed line or a non-serial device answers false before the firmware is asked.
  if (!connection.IsOpen() || connection.DeviceType() != kDeviceSerial) return false;
  return IsCommandSupported(connection.SerialReader(), command);
}

std::string CardPageLogic::ExtraDisabledReason(const ActionSpec&) const { return {}; }

// The first failing rule names the reason, checked in order: closed, not serial, firmware lacks
// the command, then the page's extra rule. For example, an open PC/SC reader on the "Std.
// Operations" page gives "the Std. Operations page works over serial lines only, not over PC/SC".
std::string CardPageLogic::ConnectionDisabledReason(const ActionSpec& action) const {
  ReaderConnection& connection = Connection();
  if (!connection.IsOpen()) return std::string(kNoReaderOpen);
  if (connection.DeviceType() != kDeviceSerial) {
    return "the " + std::string(Caption()) + " page works over serial lines only, not over PC/SC";
  }
  if (!Supports(action.command)) {
    return "the open reader's firmware (" + connection.VersionText() + ") lacks \"" +
           std::string(action.command) + "\"";
  }
  return ExtraDisabledReason(action);
}

void CardPageLogic::UpdateForReader() {
  // Every action's reason is recomputed, so a reason left from the last connection is replaced.
  for (std::size_t i = 0; i < actions_.size(); ++i) disabledReasons_[i] = ConnectionDisabledReason(actions_[i]);
}

std::string_view CardPageLogic::SectionName() const { return InfoOf(id_).section; }

void CardPageLogic::StoreSection(SettingsWriter& out) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const FieldSpec& field = fields_[i];
    // The empty line keeps the settings file's layout before this key.
    if (field.emptyLineBefore) out.WriteEmptyLine();
    if (field.kind == FieldKind::kCheck) {
      // Any text other than exactly "1" is written as 0.
      out.WriteDecimal(field.key, texts_[i] == "1" ? 1 : 0);
    } else {
      out.WriteText(field.key, texts_[i]);
    }
  }
}

void CardPageLogic::LoadSection(const SettingsSection& section) {
  for (const FieldSpec& field : fields_) {
    // The qualified call bypasses a page's SetField override and its side effects on other fields;
    // keys absent from the section keep their current text.
    if (const auto value = section.Find(field.key)) CardPageLogic::SetField(field.key, *value);
  }
}

}  // namespace tw
