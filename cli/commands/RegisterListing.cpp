/*
 * Renders the state held by a RegisterPageLogic in two forms: fixed-width text rows through Row,
 * and the same data as Json. Both walk the plain registers, then the protocol tabs with their
 * bits, then the operation mode and the card-type list. Both mark a value the page flags as
 * unknown instead of showing its byte. Factory values come from the layout, chosen by whether the
 * reader is serial.
 */
#include "cli/commands/RegisterListing.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "cli/commands/RegisterAssignment.h"
#include "registers/RegisterPageLogic.h"
#include "registers/RegisterTables.h"
#include "session/TextValue.h"

namespace tw::cli {
namespace {

constexpr int kBaudSlot = 1;  // "Baud Rate" is slot 2 of "Reg. 1" in every family
// Shown in place of a whole byte that could not be read; single bits show "?".
constexpr std::string_view kUnknownValue = "??";

// Each column is padded and cut to a fixed width by the format's width and precision, so a long
// label is truncated rather than shifting the later columns. The widths total 106 characters with
// their separating blanks, within the 160-byte buffer.
void Row(std::ostream& out, std::string_view tab, std::string_view slot, std::string_view label,
         std::string_view address, std::string_view value, std::string_view defaultValue,
         std::string_view note = {}) {
  char line[160];
  std::snprintf(line, sizeof line, "%-8.8s %-6.6s %-24.24s %-8.8s %-6.6s %-8.8s %.40s",
                std::string(tab).c_str(), std::string(slot).c_str(), std::string(label).c_str(),
                std::string(address).c_str(), std::string(value).c_str(),
                std::string(defaultValue).c_str(), std::string(note).c_str());
  std::string text(line);
  // Drops the padding left by empty trailing columns. A line of only blanks gives npos, and npos +
  // 1 wraps to 0, so the whole line is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  out << text << '\n';
}

std::string BaudNote(const RegisterLayout& layout, std::uint8_t index) {
  const auto rates = RegisterTables::BaudRates();
  // An index past the reader's highest index or past the rate table gets a note instead of a rate,
  // so a stray byte is still listed.
  if (index > layout.HighestBaudIndex() || index >= rates.size()) return "not a rate of this reader";
  return std::to_string(rates[index]) + " Baud";
}

}  // namespace

void PrintRegisters(const RegisterPageLogic& page, std::ostream& out) {
  const RegisterLayout& layout = page.Layout();
  const RegisterValues& values = page.Values();
  // Anything but a serial device counts as PC/SC here, and FactoryDefault takes that flag for each
  // default.
  const bool pcsc = page.ReaderState().deviceType != kDeviceSerial;

  Row(out, "Tab", "Slot", "Label", "Address", "Value", "Default");
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      const RegisterInfo* info = layout.Plain(tab, slot);
      if (!info) continue;
      const std::uint8_t value = values.registers[static_cast<std::size_t>(tab)][static_cast<std::size_t>(slot)];
      const bool unknown = page.Unknown().registers[static_cast<std::size_t>(tab)][static_cast<std::size_t>(slot)];
      // Only Reg. 1 slot 2 with a known value carries the baud note.
      Row(out, "Reg. " + std::to_string(tab + 1), std::to_string(slot + 1), info->label,
          AddressText(info->address), unknown ? kUnknownValue : HexByteText(value),
          HexByteText(layout.FactoryDefault(info->address, info->defaultValue, pcsc)),
          tab == 0 && slot == kBaudSlot && !unknown ? BaudNote(layout, value) : std::string());
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    const ProtocolRegisterInfo* info = layout.Protocol(tab);
    if (!info) continue;
    const std::uint8_t value = values.protocol[static_cast<std::size_t>(tab)];
    const bool unknown = page.Unknown().protocol[static_cast<std::size_t>(tab)];
    Row(out, "Prot. " + std::to_string(tab + 1), "", "", AddressText(info->address),
        unknown ? kUnknownValue : HexByteText(value),
        HexByteText(layout.FactoryDefault(info->address, info->defaultValue, pcsc)));
    for (int bit = 0; bit < kProtocolBits; ++bit) {
      const std::string_view label = info->bits[static_cast<std::size_t>(bit)].label;
      // The bit is taken from the byte even when that byte is unknown; the row then shows "?"
      // instead.
      const bool set = ((value >> bit) & 1u) != 0;
      // Bit 2 of "Prot. 1" is the framing in every family.
      const std::string note = tab == 0 && bit == 1 && !unknown ? (set ? "binary" : "ASCII") : "";
      Row(out, "", "Bit " + std::to_string(bit + 1), label, "", unknown ? "?" : set ? "1" : "0", "", note);
    }
  }
  // With no operation-mode register but a card-type list, a Mode row still heads the list and
  // shows "Prot. 1" in the address column.
  if (const OperationModeInfo* mode = layout.OperationMode()) {
    Row(out, "Mode", "", "Operation Mode", AddressText(mode->address),
        page.Unknown().operationMode[0] ? kUnknownValue : HexByteText(values.operationMode[0]),
        HexByteText(layout.FactoryDefault(mode->address, mode->defaultValue, pcsc)));
  } else if (!page.CardTypes().empty()) {
    Row(out, "Mode", "", "Operation Mode", "Prot. 1", "", "");
  }
  // The list shows nothing while the byte it reads is unknown.
  const bool listUnknown = layout.CardTypeProtocolMask() ? page.FramingUnknown() : page.OperationModeUnknown();
  for (const RegisterPageLogic::CardTypeItem& item : page.CardTypes()) {
    Row(out, "", "", item.label, "", listUnknown ? "?" : item.selected ? "1" : "0", "");
  }
}

// Builds the same four groups as PrintRegisters for --json, without the baud and framing notes.
// Slot and bit numbers stay one-based integers, and bit values become booleans.
void AddRegisters(const RegisterPageLogic& page, Json& document) {
  const RegisterLayout& layout = page.Layout();
  const RegisterValues& values = page.Values();
  const bool pcsc = page.ReaderState().deviceType != kDeviceSerial;
  // An unknown byte becomes JSON null rather than its hex text.
  auto valueOf = [](std::uint8_t value, bool unknown) { return unknown ? Json(nullptr) : Json(HexByteText(value)); };

  Json registers = Json::array();
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      const RegisterInfo* info = layout.Plain(tab, slot);
      if (!info) continue;
      const auto t = static_cast<std::size_t>(tab);
      const auto s = static_cast<std::size_t>(slot);
      Json entry;
      entry["tab"] = "Reg. " + std::to_string(tab + 1);
      entry["slot"] = slot + 1;
      entry["label"] = info->label;
      entry["address"] = AddressText(info->address);
      entry["value"] = valueOf(values.registers[t][s], page.Unknown().registers[t][s]);
      entry["default"] = HexByteText(layout.FactoryDefault(info->address, info->defaultValue, pcsc));
      registers.push_back(std::move(entry));
    }
  }
  Json protocol = Json::array();
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    const ProtocolRegisterInfo* info = layout.Protocol(tab);
    if (!info) continue;
    const auto t = static_cast<std::size_t>(tab);
    const std::uint8_t value = values.protocol[t];
    const bool unknown = page.Unknown().protocol[t];
    Json entry;
    entry["tab"] = "Prot. " + std::to_string(tab + 1);
    entry["address"] = AddressText(info->address);
    entry["value"] = valueOf(value, unknown);
    entry["default"] = HexByteText(layout.FactoryDefault(info->address, info->defaultValue, pcsc));
    Json bits = Json::array();
    for (int bit = 0; bit < kProtocolBits; ++bit) {
      Json row;
      row["bit"] = bit + 1;
      row["label"] = info->bits[static_cast<std::size_t>(bit)].label;
      row["value"] = unknown ? Json(nullptr) : Json(((value >> bit) & 1u) != 0);
      bits.push_back(std::move(row));
    }
    entry["bits"] = std::move(bits);
    protocol.push_back(std::move(entry));
  }
  // Stays null when the layout has no operation-mode register, unlike the text listing's Prot. 1
  // row.
  Json mode = nullptr;
  if (const OperationModeInfo* info = layout.OperationMode()) {
    mode = Json::object();
    mode["address"] = AddressText(info->address);
    mode["value"] = valueOf(values.operationMode[0], page.Unknown().operationMode[0]);
    mode["default"] = HexByteText(layout.FactoryDefault(info->address, info->defaultValue, pcsc));
  }
  const bool listUnknown = layout.CardTypeProtocolMask() ? page.FramingUnknown() : page.OperationModeUnknown();
  Json cardTypes = Json::array();
  for (const RegisterPageLogic::CardTypeItem& item : page.CardTypes()) {
    Json row;
    row["label"] = item.label;
    row["selected"] = listUnknown ? Json(nullptr) : Json(item.selected);
    cardTypes.push_back(std::move(row));
  }
  // The groups are moved into the document last, replacing any keys of the same name already
  // there.
  document["registers"] = std::move(registers);
  document["protocol"] = std::move(protocol);
  document["operation_mode"] = std::move(mode);
  document["card_types"] = std::move(cardTypes);
}

}  // namespace tw::cli
