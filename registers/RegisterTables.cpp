/*
 * Holds every family's register map as constexpr tables and returns each one as a span from a
 * RegisterTables static getter. Tab rows, protocol rows, card-type lists, baud limits and PC/SC
 * values each name the families they apply to through a FamilySet. Within each of the two tab
 * tables, a family appears in at most one row per tab. Shared rows are reused with a span of
 * changes that holds only the differing factory values or bits.
 */
#include "registers/RegisterTables.h"

namespace tw {

using enum FirmwareFamily;
namespace {

// A register or bit whose row carries this has no immediate id, so it cannot be set at once.
constexpr int kNone = kNoImmediateId;

// ---- Plain registers ----------------------------------------------------------------------

constexpr RegisterRow kMifare014Reg1[] = {
    {0, "Station ID", 0x04, 0x01, kNone},
    {1, "Baud Rate", 0x06, 0x00, kNone},
};

// The same first two rows as Mifare014 at the same addresses, followed by the two TMR bytes.
constexpr RegisterRow kMifare015Reg1[] = {
    {0, "Station ID", 0x04, 0x01, kNone},
    {1, "Baud Rate", 0x06, 0x00, kNone},
    {2, "TMR low", 0x07, 0xFF, kNone},
    {3, "TMR high", 0x08, 0x00, kNone},
};

// Only slots 0 to 5 are filled, so this family uses six of the eight slots on "Reg. 1".
constexpr RegisterRow kIsoReg1[] = {
    {0, "Station ID", 0x0A, 0x01, kNone},
    {1, "Baud Rate", 0x0C, 0x00, kNone},
    {2, "Binary Watchdog Timer", 0x0D, 0xFE, kNone},
    {3, "Timeout Value", 0x0F, 0x0A, kNone},
    {4, "Start Block", 0x11, 0x00, kNone},
    {5, "Number of Blocks", 0x12, 0x01, kNone},
};

// Shared by every Zwyn 2 and Plenivox family.
constexpr RegisterRow kZwynReg1[] = {
    {0, "Station ID", 0x0A, 0x01, kNone},
    {1, "Baud Rate", 0x0C, 0x00, kNone},
    {2, "Timeout Value", 0x0F, 0x0A, 0},
    {3, "TMR low", 0x10, 0x00, 1},
    {4, "TMR high", 0x11, 0x03, 2},
    {5, "Type B Framing", 0x12, 0x23, kNone},
    {6, "Reset Off Time", 0x14, 0x0A, 3},
    {7, "Reset Recovery Time", 0x15, 0x25, 4},
};

// Here AFI has no immediate id. The later Zwyn and Plenivox rows give it id 8.
constexpr RegisterRow kZwyn20Reg2[] = {
    {0, "AFI", 0x16, 0x00, kNone},
    {1, "Sel. Time ISO14443A", 0x17, 0x05, 5},
    {2, "Sel. Time ISO14443B", 0x18, 0x50, 6},
    {3, "Sel. Time SR176", 0x19, 0x10, 7},
};

// The low-frequency rows carry no immediate ids, here and on "Reg. 2".
constexpr RegisterRow kLowFrequencyReg1[] = {
    {0, "Station ID", 0x0A, 0x01, kNone},
    {1, "Baud Rate", 0x0C, 0x00, kNone},
    {2, "Timeout Value", 0x0F, 0x0A, kNone},
    {3, "Start Block", 0x11, 0x00, kNone},
    {4, "Number of Blocks", 0x12, 0x01, kNone},
    {5, "Reset Off Time", 0x14, 0x06, kNone},
    {6, "Reset Recovery Time", 0x15, 0x00, kNone},
};

constexpr RegisterRow kLowFrequencyReg2[] = {
    {0, "EM4002 Settings", 0x16, 0xC0, kNone},
    {1, "EM4005 Settings", 0x17, 0x84, kNone},
    {2, "EM4050 Settings", 0x18, 0x84, kNone},
    {3, "HITAG1 Settings", 0x19, 0xBE, kNone},
    {4, "HITAG2 Settings", 0x1A, 0xC4, kNone},
    {5, "Q5 Settings", 0x1B, 0xE3, kNone},
};

// Slot order is the display order, not the address order: "Start Page" in slot 7 is at 0x1C, below
// "Modulation" at 0x1D in slot 5.
constexpr RegisterRow kPlenivox10Reg2[] = {
    {0, "AFI", 0x16, 0x00, 8},
    {1, "Sel. Time ISO14443A", 0x17, 0x10, 5},
    {2, "Sel. Time ISO14443B", 0x18, 0x50, 6},
    {3, "Sel. Time SR176", 0x19, 0x10, 7},
    {4, "Sel. Time ISO15693", 0x1A, 0x20, 11},
    {5, "Modulation", 0x1D, 0x05, 9},
    {6, "Threshold", 0x1E, 0xEB, 10},
    {7, "Start Page", 0x1C, 0x00, 12},
};

// "Cmd Guard Time" sits on "Reg. 3" although its address 0x0D is lower than every address on "Reg.
// 1".
constexpr RegisterRow kPlenivox10Reg3[] = {
    {0, "Page Count", 0x1F, 0x00, 13},
    {1, "Cmd Guard Time", 0x0D, 0x20, 14},
};

// This is the Plenivox list without the ISO15693 selection time and the page registers.
constexpr RegisterRow kZwyn21Reg2[] = {
    {0, "AFI", 0x16, 0x00, 8},
    {1, "Sel. Time ISO14443A", 0x17, 0x10, 5},
    {2, "Sel. Time ISO14443B", 0x18, 0x50, 6},
    {3, "Sel. Time SR176", 0x19, 0x10, 7},
    {4, "Modulation", 0x1D, 0x05, 9},
    {5, "Threshold", 0x1E, 0xEB, 10},
};

constexpr RegisterRow kMifare1Reg1[] = {
    {0, "Station ID", 0x04, 0x01, kNone},
    {1, "Baud Rate", 0x06, 0x00, kNone},
    {2, "Reset Off Time", 0x07, 0x10, kNone},
    {3, "Reset Recovery Time", 0x08, 0x10, kNone},
    {4, "Threshold", 0x09, 0xFF, kNone},
};

// Same as kZwyn21Reg2 with "Start Page" and "Page Count" added in slots 6 and 7.
constexpr RegisterRow kZwyn22Reg2[] = {
    {0, "AFI", 0x16, 0x00, 8},
    {1, "Sel. Time ISO14443A", 0x17, 0x10, 5},
    {2, "Sel. Time ISO14443B", 0x18, 0x50, 6},
    {3, "Sel. Time SR176", 0x19, 0x10, 7},
    {4, "Modulation", 0x1D, 0x05, 9},
    {5, "Threshold", 0x1E, 0xEB, 10},
    {6, "Start Page", 0x1C, 0x00, 12},
    {7, "Page Count", 0x1F, 0x00, 13},
};

constexpr RegisterRow kZwyn22Reg3[] = {
    {0, "Cmd Guard Time", 0x0D, 0x20, 14},
};

// This is the changes span for rows whose factory values are all those of the shared rows.
constexpr std::span<const DefaultChange> kUnchanged{};
// Changes are matched by label, so the label must match a row's label exactly. Zwyn2 and Plenivox1
// take 0x27 instead of 0x23.
constexpr DefaultChange kTypeBFraming27[] = {{"Type B Framing", 0x27}};
// This replaces the 0x50 of the shared rows.
constexpr DefaultChange kSelectionTimeB10[] = {{"Sel. Time ISO14443B", 0x10}};

// For example, Zwyn2 gets kZwynReg1 with "Type B Framing" 0x27 on "Reg. 1", kZwyn22Reg2 with "Sel.
// Time ISO14443B" 0x10 on "Reg. 2", and kZwyn22Reg3 on "Reg. 3". Mifare families have rows for tab
// 0 only.
constexpr RegisterTabRow kRegisterTabRows[] = {
    {FamilySet{Mifare014}, 0, kMifare014Reg1, kUnchanged},
    {FamilySet{Mifare015}, 0, kMifare015Reg1, kUnchanged},
    {FamilySet{Iso09}, 0, kIsoReg1, kUnchanged},
    {FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22}, 0, kZwynReg1, kUnchanged},
    {FamilySet{Zwyn2, Plenivox1}, 0, kZwynReg1, kTypeBFraming27},
    {FamilySet{Zwyn20}, 1, kZwyn20Reg2, kUnchanged},
    {FamilySet{Korvatin1}, 0, kLowFrequencyReg1, kUnchanged},
    {FamilySet{Korvatin1}, 1, kLowFrequencyReg2, kUnchanged},
    {FamilySet{Plenivox10}, 1, kPlenivox10Reg2, kUnchanged},
    {FamilySet{Plenivox1}, 1, kPlenivox10Reg2, kSelectionTimeB10},
    {FamilySet{Plenivox10, Plenivox1}, 2, kPlenivox10Reg3, kUnchanged},
    {FamilySet{Zwyn21}, 1, kZwyn21Reg2, kUnchanged},
    {FamilySet{Mifare1}, 0, kMifare1Reg1, kUnchanged},
    {FamilySet{Zwyn22}, 1, kZwyn22Reg2, kUnchanged},
    {FamilySet{Zwyn2}, 1, kZwyn22Reg2, kSelectionTimeB10},
    {FamilySet{Zwyn22, Zwyn2}, 2, kZwyn22Reg3, kUnchanged},
};

// ---- Protocol registers -------------------------------------------------------------------

constexpr BitRows kMifareBits = {{
    {"Auto Start", kNone},
    {"Protocol", kNone},
    {"Extend ID", kNone},
    {"Binary Timeout", kNone},
    {"Korvatin", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
}};

// Bits 5 and 6 of Mifare015's "Prot. 1" are both labelled "Operation Mode"; together they hold its
// card-type choice (mask 0x60 in kCardTypeLists).
constexpr BitChange kOperationModeBits[] = {
    {5, {"Operation Mode", kNone}},
    {6, {"Operation Mode", kNone}},
};

constexpr BitRows kIsoBits = {{
    {"Auto Start", kNone},
    {"Protocol", kNone},
    {"Lock Mode", kNone},
    {"Binary Timeout", kNone},
    {"LED", kNone},
    {"Single Shot", kNone},
    {"Page Read", kNone},
    {"Extend ID", kNone},
}};

// Bits 0 and 1 cannot be set immediately; bits 2 to 7 carry immediate ids 0 to 5.
constexpr BitRows kZwynProt1Bits = {{
    {"Auto Start", kNone},
    {"Protocol", kNone},
    {"Korvatin", 0},
    {"New SN Mode", 1},
    {"LED", 2},
    {"Single Shot", 3},
    {"ISO14443-4", 4},
    {"Extend ID", 5},
}};

// Bits 4 and 5 together form one two-bit field with one immediate id.
constexpr BitRows kZwynProt2Bits = {{
    {"Dis. Korvatin Reset", 6},
    {"Dis. Startup Message", kNone},
    {"Binary Frame v2", kNone},
    {"Noisy Environment", 7},
    {"Rst. Recov. Time Mult.", 8},
    {"Rst. Recov. Time Mult.", 8},
    {"En. ISO14443B Anticoll.", kNone},
    {"", kNone},
}};

// On later families, bit 6 gains immediate id 9 and the empty bit 7 becomes "Dis. ISO Error
// Handling" with id 10.
constexpr BitChange kLaterZwynProt2Bits[] = {
    {6, {"En. ISO14443B Anticoll.", 9}},
    {7, {"Dis. ISO Error Handling", 10}},
};

constexpr BitRows kPlenivoxProt3Bits = {{
    {"Dis. 14443-4 Timeouts", 11},
    {"10%ASK ISO15693", 12},
    {"Page Read", 13},
    {"ISO14443B NoRxSOF", 14},
    {"ISO14443B NoRxEGT", 15},
    {"ISO14443B NoRxEOF", 16},
    {"ReqA Extended ID", 17},
    {"", kNone},
}};

// Readers without ISO 15693 support have no modulation-depth bit.
constexpr BitChange kNoIso15693Bit[] = {
    {1, {"", kNone}},
};

// Only bit 0 is used; the other seven show as "Bit n".
constexpr BitRows kProt4Bits = {{
    {"Dis. Read After Write", 18},
    {"", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
}};

constexpr BitRows kLowFrequencyProt1Bits = {{
    {"Auto Start", kNone},
    {"Protocol", kNone},
    {"", kNone},
    {"Lock Mode", kNone},
    {"LED", kNone},
    {"Single Shot", kNone},
    {"Page Read", kNone},
    {"", kNone},
}};

constexpr BitRows kLowFrequencyProt2Bits = {{
    {"Compatibility Mode", kNone},
    {"Dis. Startup Message", kNone},
    {"Binary Frame v2", kNone},
    {"Noisy Environment", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
    {"", kNone},
}};

constexpr std::span<const BitChange> kBitsUnchanged{};

// Only Zwyn2 and Plenivox1 have "Prot. 4". Korvatin1's "Prot. 2" is at 0x10, while the Zwyn
// families use 0x13. Mifare015's default 0x41 masked with 0x60 gives 0x40, which is its "all"
// card-type entry.
constexpr ProtocolTabRow kProtocolTabRows[] = {
    {FamilySet{Mifare014, Mifare1}, 0, 0x05, 0x01, &kMifareBits, kBitsUnchanged},
    {FamilySet{Mifare015}, 0, 0x05, 0x41, &kMifareBits, kOperationModeBits},
    {FamilySet{Iso09}, 0, 0x0B, 0x01, &kIsoBits, kBitsUnchanged},
    {FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1}, 0, 0x0B, 0x41, &kZwynProt1Bits, kBitsUnchanged},
    {FamilySet{Zwyn20}, 1, 0x13, 0x00, &kZwynProt2Bits, kBitsUnchanged},
    {FamilySet{Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1}, 1, 0x13, 0x00, &kZwynProt2Bits, kLaterZwynProt2Bits},
    {FamilySet{Plenivox10, Plenivox1}, 2, 0x1B, 0x00, &kPlenivoxProt3Bits, kBitsUnchanged},
    {FamilySet{Zwyn22, Zwyn2}, 2, 0x1B, 0x00, &kPlenivoxProt3Bits, kNoIso15693Bit},
    {FamilySet{Zwyn2, Plenivox1}, 3, 0x20, 0x00, &kProt4Bits, kBitsUnchanged},
    {FamilySet{Korvatin1}, 0, 0x0B, 0x01, &kLowFrequencyProt1Bits, kBitsUnchanged},
    {FamilySet{Korvatin1}, 1, 0x10, 0x00, &kLowFrequencyProt2Bits, kBitsUnchanged},
};

// ---- Operation mode -----------------------------------------------------------------------

constexpr OperationModeRow kOperationModes[] = {
    {FamilySet{Iso09}, 0x0E, 0x3F},
    {FamilySet{Zwyn20, Korvatin1, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1}, 0x0E, 0xFF},
};

// Each list is kept in the alphabetical order the list box shows.
constexpr CardType kMifare015CardTypes[] = {
    {"all", 0x40},
    {"ISO14443A", 0x00},
    {"ISO14443B", 0x20},
};

// Iso09's protocol mask is 0, so these entries are bits of the operation-mode register. Its
// default 0x3F is 0x01|0x02|0x04|0x08|0x10|0x20, so all six entries start selected.
constexpr CardType kIsoCardTypes[] = {
    {"ICode", 0x04}, {"ISO14443A", 0x08}, {"ISO14443B", 0x10},
    {"ISO15693", 0x01}, {"SR176", 0x20},  {"Tagit", 0x02},
};

// These are seven single bits, 0x01 to 0x40, one per entry.
constexpr CardType kLowFrequencyCardTypes[] = {
    {"EM4002", 0x01}, {"EM4005", 0x02}, {"EM4050", 0x04}, {"HITAG1", 0x08},
    {"HITAG2", 0x10}, {"Q5", 0x20},     {"TIRIS", 0x40},
};

// The entries are kept in label order, not bit order: "ISO14443A" is bit 0x01 but comes fourth.
constexpr CardType kPlenivoxCardTypes[] = {
    {"ICode", 0x08},     {"ICode EPC", 0x20}, {"ICode UID", 0x40}, {"ISO14443A", 0x01},
    {"ISO14443B", 0x02}, {"ISO15693", 0x10},  {"SR176", 0x04},
};

constexpr CardType kZwynCardTypes[] = {
    {"ISO14443A", 0x01},
    {"ISO14443B", 0x02},
    {"SR176", 0x04},
};

// Mifare014 and Mifare1 have no list here and no operation-mode row, so they get no card-type
// choice.
constexpr CardTypeListRow kCardTypeLists[] = {
    {FamilySet{Mifare015}, kMifare015CardTypes, 0x60},
    {FamilySet{Iso09}, kIsoCardTypes, 0x00},
    {FamilySet{Korvatin1}, kLowFrequencyCardTypes, 0x00},
    {FamilySet{Plenivox10, Plenivox1}, kPlenivoxCardTypes, 0x00},
    {FamilySet{Zwyn20, Zwyn21, Zwyn22, Zwyn2}, kZwynCardTypes, 0x00},
};

// ---- Baud rate ----------------------------------------------------------------------------

constexpr std::int32_t kBaudRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// highestIndex is an index into kBaudRates: 3 allows up to 57600 and 6 allows up to 460800.
constexpr BaudLimitRow kBaudLimits[] = {
    {FamilySet{Mifare014, Mifare015, Iso09, Korvatin1, Mifare1}, 3},
    {FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1}, 6},
};

// ---- PC/SC factory values -----------------------------------------------------------------

// USB readers start at 460800 baud in binary framing.
constexpr PcscDefaultRow kPcscDefaults[] = {
    {FamilySet{Zwyn20, Zwyn21, Zwyn22, Zwyn2}, 0x0C, 0x06, false},
    {FamilySet{Zwyn20, Zwyn21, Zwyn22, Zwyn2}, 0x0B, 0x4A, false},
    {FamilySet{Zwyn2}, 0x1B, 0x80, true},
};

}  // namespace

// Each span views a namespace-scope constexpr array, so it stays valid for the whole program.
std::span<const RegisterTabRow> RegisterTables::RegisterTabs() { return kRegisterTabRows; }
std::span<const ProtocolTabRow> RegisterTables::ProtocolTabs() { return kProtocolTabRows; }
std::span<const OperationModeRow> RegisterTables::OperationModes() { return kOperationModes; }
std::span<const CardTypeListRow> RegisterTables::CardTypeLists() { return kCardTypeLists; }
std::span<const BaudLimitRow> RegisterTables::BaudLimits() { return kBaudLimits; }
std::span<const PcscDefaultRow> RegisterTables::PcscDefaults() { return kPcscDefaults; }
std::span<const std::int32_t> RegisterTables::BaudRates() { return kBaudRates; }

}  // namespace tw
