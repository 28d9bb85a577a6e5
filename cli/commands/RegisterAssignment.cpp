/*
 * Turns one NAME=HEX word into a RegisterAssignment and enters it into a RegisterPageLogic.
 * ResolveAssignment splits the word at its first "=" and looks the name up in the layout: first as
 * a label, protocol tab or operation mode, then as a hex address, then as a protocol bit label. It
 * then checks that the value fits. ApplyAssignment feeds the value through the page's own edit
 * handlers, and merges a bit field into the protocol byte the page holds.
 */
#include "cli/commands/RegisterAssignment.h"

#include <bit>

#include "readerlib/AsciiCase.h"
#include "registers/RegisterPageLogic.h"
#include "session/TextValue.h"

namespace tw::cli {
namespace {

constexpr std::string_view kOperationModeName = "Operation Mode";

// Lower-cases the text and drops blanks, tabs and dots, so "Station ID", "stationid" and "Station.
// ID" all become "stationid". Both sides of every label comparison go through it.
std::string Normal(std::string_view text) {
  std::string normal;
  for (const char c : text) {
    if (c == ' ' || c == '.' || c == '\t') continue;
    normal += AsciiLower(c);
  }
  return normal;
}

// One or two hex digits, optionally "0x" before or "h" after.
std::optional<std::uint8_t> HexByte(std::string_view text) {
  // "0x" is stripped only when more follows, so "0x" alone stays two characters and fails the
  // digit check. Otherwise a trailing "h" or "H" is stripped, e.g. "0Ch" becomes "0C".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 2) return std::nullopt;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return HexByteValue(text);
}

std::string ProtocolTabName(int tab) { return "Prot. " + std::to_string(tab + 1); }

// Searches plain registers tab by tab and slot by slot, then protocol tabs, then the operation
// mode, and returns the first whose normalized name equals `name`. The value stays 0 until
// ResolveAssignment fills it.
std::optional<RegisterAssignment> FindByName(const RegisterLayout& layout, const std::string& name) {
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      const RegisterInfo* info = layout.Plain(tab, slot);
      if (info && Normal(info->label) == name) {
        return RegisterAssignment{RegisterField::Plain, tab, slot, 0xFF, 0,
                                  std::string(info->label), info->address};
      }
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    const ProtocolRegisterInfo* info = layout.Protocol(tab);
    if (info && Normal(ProtocolTabName(tab)) == name) {
      return RegisterAssignment{RegisterField::Protocol, tab, 0, 0xFF, 0, ProtocolTabName(tab),
                                info->address};
    }
  }
  if (const OperationModeInfo* mode = layout.OperationMode(); mode && Normal(kOperationModeName) == name) {
    return RegisterAssignment{RegisterField::OperationMode, 0, 0, 0xFF, 0,
                              std::string(kOperationModeName), mode->address};
  }
  return std::nullopt;
}

// Uses the same search order as FindByName, matched on the address parsed from the text as typed;
// the first register at that address wins.
std::optional<RegisterAssignment> FindByAddress(const RegisterLayout& layout, std::string_view text) {
  const std::optional<std::uint8_t> address = HexByte(text);
  if (!address) return std::nullopt;
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      const RegisterInfo* info = layout.Plain(tab, slot);
      if (info && info->address == *address) {
        return RegisterAssignment{RegisterField::Plain, tab, slot, 0xFF, 0,
                                  std::string(info->label), info->address};
      }
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    const ProtocolRegisterInfo* info = layout.Protocol(tab);
    if (info && info->address == *address) {
      return RegisterAssignment{RegisterField::Protocol, tab, 0, 0xFF, 0, ProtocolTabName(tab),
                                info->address};
    }
  }
  if (const OperationModeInfo* mode = layout.OperationMode(); mode && mode->address == *address) {
    return RegisterAssignment{RegisterField::OperationMode, 0, 0, 0xFF, 0,
                              std::string(kOperationModeName), mode->address};
  }
  return std::nullopt;
}

// Collects every bit of a protocol tab whose label matches into one mask, e.g. matching bits 4 and
// 5 give 0x30. The first tab with any match is returned, named by the last matching bit's label.
std::optional<RegisterAssignment> FindBits(const RegisterLayout& layout, const std::string& name) {
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    const ProtocolRegisterInfo* info = layout.Protocol(tab);
    if (!info) continue;
    std::uint8_t mask = 0;
    std::string_view label;
    for (int bit = 0; bit < kProtocolBits; ++bit) {
      const BitRow& row = info->bits[static_cast<std::size_t>(bit)];
      if (!row.label.empty() && Normal(row.label) == name) {
        mask = static_cast<std::uint8_t>(mask | (1u << bit));
        label = row.label;
      }
    }
    if (mask != 0) {
      return RegisterAssignment{RegisterField::Bits, tab, 0, mask, 0, std::string(label), info->address};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string AddressText(std::uint8_t address) { return HexByteText(address) + "h"; }

bool IsAssignmentWord(std::string_view word) {
  const std::size_t equals = word.find('=');
  // find gives the first "=", so "a=b=c" passes here with the value "b=c", which HexByte later
  // refuses.
  return equals != std::string_view::npos && equals > 0 && equals + 1 < word.size();
}

RegisterAssignmentResult ResolveAssignment(const RegisterLayout& layout, std::string_view word) {
  RegisterAssignmentResult result;
  if (!IsAssignmentWord(word)) {
    result.error = "\"" + std::string(word) + "\" is not NAME=HEX";
    return result;
  }
  const std::size_t equals = word.find('=');
  const std::string_view nameText = word.substr(0, equals);
  const std::string_view valueText = word.substr(equals + 1);
  // Only the name is normalized; the raw text is kept for the address lookup and for the error
  // messages.
  const std::string name = Normal(nameText);

  // A label or tab name is tried before an address, and both before bit labels, so a register
  // whose label reads like a hex address is found by its label.
  std::optional<RegisterAssignment> found = FindByName(layout, name);
  if (!found) found = FindByAddress(layout, nameText);
  if (!found) found = FindBits(layout, name);
  if (!found) {
    result.error = "This reader has no register \"" + std::string(nameText) +
                   "\"; \"tagwright-cli registers\" lists its registers.";
    return result;
  }

  // The value is parsed only after the target is known, so that its error can name the register.
  const std::optional<std::uint8_t> value = HexByte(valueText);
  if (!value) {
    result.error = "\"" + std::string(valueText) + "\" for " + found->name +
                   " is not a byte in hex (one or two digits).";
    return result;
  }
  if (found->field == RegisterField::Bits) {
    // The field's largest value is its mask shifted down to bit 0: mask 0x30 has four trailing
    // zero bits, and 0x30 >> 4 = 3, so 0 to 3 are allowed.
    const unsigned largest = static_cast<unsigned>(found->mask) >> std::countr_zero(found->mask);
    if (*value > largest) {
      result.error = found->name + " takes 0 to " + std::to_string(largest) + ".";
      return result;
    }
  }
  found->value = *value;
  result.assignment = found;
  return result;
}

void ApplyAssignment(RegisterPageLogic& page, const RegisterAssignment& a) {
  switch (a.field) {
    case RegisterField::Plain:
      // The tab is selected before the slot edit, as a user switches tabs before typing.
      page.OnRegisterTabChanged(a.tab);
      page.OnRegisterEditChanged(a.slot, HexByteText(a.value));
      break;
    case RegisterField::Protocol:
      page.OnProtocolTabChanged(a.tab);
      page.OnProtocolEditChanged(HexByteText(a.value));
      break;
    case RegisterField::OperationMode:
      page.OnOperationModeEditChanged(HexByteText(a.value));
      break;
    case RegisterField::Bits: {
      // Some bits of a byte that could not be read do not make a known byte: it stays unknown
      // and the write is refused.
      if (page.Unknown().protocol[static_cast<std::size_t>(a.tab)]) break;
      page.OnProtocolTabChanged(a.tab);
      const unsigned old = page.Values().protocol[static_cast<std::size_t>(a.tab)];
      // The value moves up to the field's lowest bit and replaces only the masked bits: old 41,
      // mask 30 and value 2 give (41 & CF) | 20 = 61.
      const unsigned shifted = static_cast<unsigned>(a.value) << std::countr_zero(a.mask);
      const auto byte = static_cast<std::uint8_t>((old & ~unsigned{a.mask}) | (shifted & a.mask));
      page.OnProtocolEditChanged(HexByteText(byte));
      break;
    }
  }
}

}  // namespace tw::cli
