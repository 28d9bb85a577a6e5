#include "readerlib/CommandEncoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace tw {
namespace {

// ---- Spelling table -----------------------------------------------------------------------

enum class CellKind : std::uint8_t {
  Unsupported,  // the family lacks the command: empty code, data untouched
  Code,         // a plain code; the caller's data follows unchanged
  Iso,          // an ISO 14443 command carried by "transfer data" ("t") with rewritten data
};

struct Cell {
  CellKind kind;
  std::string_view code;
};

constexpr Cell C(std::string_view code) { return {CellKind::Code, code}; }
constexpr Cell NO{CellKind::Unsupported, {}};
constexpr Cell ISO{CellKind::Iso, {}};

constexpr std::string_view kTransferCode = "t";

// The families whose spellings come from the table, in column order.
constexpr std::array kColumnSets{
    TranslationSet::Zwyn,      TranslationSet::Plenivox, TranslationSet::Iso09,
    TranslationSet::Qvr,       TranslationSet::Mifare015, TranslationSet::Mifare1,
    TranslationSet::Mifare014, TranslationSet::Korvatin0,
};
constexpr std::size_t kColumnCount = kColumnSets.size();

struct Row {
  std::string_view name;
  std::array<Cell, kColumnCount> cells;
};

// Row i holds command id i + 1.
constexpr std::array<Row, kCommandCount> kTable{{
    //                        Zwyn       Plenivox   ISO 0.9    QVR        Mif 0.15   Mifare 1   Mif 0.14   KORVATIN 0
    {"reset",              {C("x"),    C("x"),    C("x"),    C("x"),    C("x"),    C("x"),    C("x"),    C("x")}},
    {"select",             {C("s"),    C("s"),    C("s"),    C("s"),    C("s"),    C("s"),    C("s"),    NO}},
    {"version",            {C("v"),    C("v"),    C("v"),    C("v"),    C("v"),    C("v"),    NO,        C("v")}},
    {"antenna on",         {C("pon"),  C("pon"),  C("pon"),  C("pon"),  C("pon"),  C("pon"),  C("pon"),  NO}},
    {"antenna off",        {C("poff"), C("poff"), C("poff"), C("poff"), C("poff"), C("poff"), C("poff"), C("p")}},
    {"use iso14443a",      {C("oa"),   C("oa"),   C("om"),   NO,        C("oa"),   NO,        NO,        NO}},
    {"use iso14443b",      {C("ob"),   C("ob"),   C("oz"),   NO,        C("ob"),   NO,        NO,        NO}},
    {"use all",            {C("ot"),   C("ot"),   C("oa"),   NO,        C("ot"),   NO,        NO,        NO}},
    {"use tagit",          {NO,        NO,        C("ot"),   NO,        NO,        NO,        NO,        NO}},
    {"use iso15693",       {NO,        C("ov"),   C("ov"),   NO,        NO,        NO,        NO,        NO}},
    {"use icode epc",      {NO,        C("oe"),   NO,        NO,        NO,        NO,        NO,        NO}},
    {"use icode",          {NO,        C("oi"),   C("oi"),   NO,        NO,        NO,        NO,        NO}},
    {"use sr176",          {C("os"),   C("os"),   C("os"),   NO,        NO,        NO,        NO,        NO}},
    {"lock block",         {C("k"),    C("k"),    C("k"),    NO,        NO,        NO,        NO,        NO}},
    {"read userport",      {C("pr"),   C("pr"),   C("pr"),   C("pr"),   C("pr"),   C("pr"),   C("pr"),   NO}},
    {"write userport",     {C("pw"),   C("pw"),   C("pw"),   C("pw"),   C("pw"),   C("pw"),   C("pw"),   NO}},
    {"read register",      {C("rp"),   C("rp"),   C("rp"),   C("rp"),   C("re"),   C("re"),   C("re"),   NO}},
    {"write register",     {C("wp"),   C("wp"),   C("WP"),   C("wp"),   C("we"),   C("we"),   C("we"),   NO}},
    {"write masterkey",    {C("wm"),   C("wm"),   NO,        NO,        C("wm"),   C("wm"),   C("wm"),   NO}},
    {"multiselect",        {C("m"),    C("m"),    C("m"),    NO,        C("m"),    C("m"),    C("m"),    NO}},
    {"multilist",          {C("m\r"),  C("m\r"),  C("m\r"),  NO,        C("m\r"),  C("m\r"),  C("m\r"),  NO}},
    {"continuous read",    {C("c"),    C("c"),    C("c"),    C("c"),    C("c"),    C("c"),    C("c"),    C("c")}},
    {"transfer data",      {C("t"),    C("t"),    C("t"),    NO,        C("t"),    C("t"),    C("t"),    NO}},
    {"login",              {C("l"),    C("l"),    NO,        C("l"),    C("l"),    C("l"),    C("l"),    C("l")}},
    {"read block",         {C("rb"),   C("rb"),   C("r"),    C("rb"),   C("r"),    C("rb"),   C("r"),    C("r")}},
    {"write block",        {C("wb"),   C("wb"),   C("w"),    C("wb"),   C("w"),    C("wb"),   C("w"),    C("w")}},
    {"read vblock",        {C("rv"),   C("rv"),   NO,        NO,        C("rv"),   C("rv"),   C("rv"),   NO}},
    {"write vblock",       {C("wv"),   C("wv"),   NO,        NO,        C("wv"),   C("wv"),   C("wv"),   NO}},
    {"inc vblock",         {C("+"),    C("+"),    NO,        NO,        C("+"),    C("+"),    C("+"),    NO}},
    {"dec vblock",         {C("-"),    C("-"),    NO,        NO,        C("-"),    C("-"),    C("-"),    NO}},
    {"copy vblock",        {C("="),    C("="),    NO,        NO,        C("="),    C("="),    C("="),    NO}},
    {"led green",          {C("dg"),   C("dg"),   C("dg"),   C("dg"),   NO,        NO,        NO,        C("dg")}},
    {"led red",            {C("dr"),   C("dr"),   C("dr"),   C("dr"),   NO,        NO,        NO,        C("dr")}},
    {"led off",            {C("dn"),   C("dn"),   C("dn"),   C("dn"),   NO,        NO,        NO,        C("dn")}},
    {"highspeed select",   {C("h"),    C("h"),    NO,        NO,        NO,        NO,        NO,        NO}},
    {"iso reqa",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso reqb",           {ISO,       ISO,       NO,        NO,        ISO,       NO,        NO,        NO}},
    {"iso wupa",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso wupb",           {ISO,       ISO,       NO,        NO,        ISO,       NO,        NO,        NO}},
    {"iso apdu",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso attrib",         {ISO,       ISO,       NO,        NO,        ISO,       NO,        NO,        NO}},
    {"iso hlta",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso hltb",           {ISO,       ISO,       NO,        NO,        ISO,       NO,        NO,        NO}},
    {"iso rats",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso pps",            {ISO,       ISO,       NO,        NO,        NO,        NO,        NO,        NO}},
    {"iso sel1",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso sel2",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso sel3",           {ISO,       ISO,       NO,        NO,        ISO,       ISO,       ISO,       NO}},
    {"iso slotmarker",     {ISO,       ISO,       NO,        NO,        ISO,       NO,        NO,        NO}},
    {"use icode uid",      {NO,        C("od"),   NO,        NO,        NO,        NO,        NO,        NO}},
}};

// The bootloader understands only restart and version; the unknown family gets raw codes only.
struct FixedSpelling {
  int id;
  std::string_view code;
};
constexpr std::array<FixedSpelling, 2> kBootloaderSpellings{{{1, "x"}, {3, "v"}}};

// ---- ISO 14443 wrapping -------------------------------------------------------------------

enum IsoCommand : int {
  kIsoReqa = 36,
  kIsoReqb = 37,
  kIsoWupa = 38,
  kIsoWupb = 39,
  kIsoApdu = 40,
  kIsoAttrib = 41,
  kIsoHlta = 42,
  kIsoHltb = 43,
  kIsoRats = 44,
  kIsoPps = 45,
  kIsoSel1 = 46,
  kIsoSel2 = 47,
  kIsoSel3 = 48,
  kIsoSlotmarker = 49,
};

// What differs between the families that carry ISO commands.
struct IsoTraits {
  std::uint8_t ratsParameterBits;
  std::span<const std::uint8_t> hlta;  // the whole "transfer data" payload of HLTA
};

constexpr std::array<std::uint8_t, 9> kHltaWithFraming{0x00, 0x02, 0x00, 0x0F, 0x00,
                                                       0x63, 0x63, 0x50, 0x00};
constexpr std::array<std::uint8_t, 4> kHltaPlain{0x02, 0x0F, 0x50, 0x00};

constexpr IsoTraits kZwynIso{0x80, kHltaWithFraming};
constexpr IsoTraits kMifareIso{0x20, kHltaPlain};

// Column order as kColumnSets; families without ISO cells carry no traits.
constexpr std::array<std::optional<IsoTraits>, kColumnCount> kColumnIso{
    kZwynIso, kZwynIso, std::nullopt, std::nullopt, kMifareIso, kMifareIso, kMifareIso, std::nullopt,
};

// Wrapped data travels behind the one-character code "t", and a binary frame's length byte
// counts code and data together, so 254 bytes is the most a frame can carry. The limit holds in
// ASCII framing too, so that a command is accepted or refused alike in both framings.
constexpr std::size_t kMaxWrappedBytes = 254;

constexpr bool IsIsoCommand(int id) { return id >= kIsoReqa && id <= kIsoSlotmarker; }

constexpr bool TableIsConsistent() {
  for (std::size_t row = 0; row < kTable.size(); ++row) {
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      if (kTable[row].cells[column].kind != CellKind::Iso) continue;
      if (!IsIsoCommand(static_cast<int>(row) + 1) || !kColumnIso[column]) return false;
    }
  }
  return true;
}
static_assert(TableIsConsistent(), "an ISO cell needs an ISO command row and a family with ISO traits");

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<std::uint8_t> head, std::span<const std::uint8_t> tail) {
  Bytes out(head);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Only ever wraps for inputs whose result exceeds kMaxWrappedBytes, and those are refused.
std::uint8_t LengthByte(std::size_t n) { return static_cast<std::uint8_t>(n); }

// A missing first byte counts as 0, like a missing hex digit.
std::uint8_t FirstByte(std::span<const std::uint8_t> d) { return d.empty() ? 0 : d[0]; }

Bytes WrapApdu(std::span<const std::uint8_t> d) { return Join({LengthByte(d.size()), 0x0F}, d); }

Bytes WrapAttrib(std::span<const std::uint8_t> d) {
  return Join({LengthByte(d.size() + 1), 0x0F, 0x1D}, d);
}

Bytes WrapHltb(std::span<const std::uint8_t> d) { return Join({0x05, 0x0F, 0x50}, d); }

// The ASCII form sends the RATS parameter only; the binary form keeps any further bytes.
Bytes WrapRats(std::span<const std::uint8_t> d, const IsoTraits& traits, bool binaryFraming) {
  const auto p = static_cast<std::uint8_t>((FirstByte(d) & 0x0F) | traits.ratsParameterBits);
  const auto rest = binaryFraming && d.size() > 1 ? d.subspan(1) : std::span<const std::uint8_t>{};
  return Join({0x02, 0x0F, 0xE0, p}, rest);
}

// Empty data gets the one-byte form; bytes after the second are not part of a PPS.
Bytes WrapPps(std::span<const std::uint8_t> d, bool binaryFraming) {
  const auto start = static_cast<std::uint8_t>((FirstByte(d) & 0x0F) | 0xD0);
  if (d.size() < 2) return {0x02, 0x0F, start, 0x01};
  const auto parameter = binaryFraming ? static_cast<std::uint8_t>(d[1] & 0x0F) : d[1];
  return {0x03, 0x0F, start, 0x11, parameter};
}

Bytes WrapSelect(std::span<const std::uint8_t> d, std::uint8_t cascade) {
  const std::uint8_t options = FirstByte(d) == 0x70 ? 0x0F : 0x03;
  return Join({LengthByte(d.size() + 1), options, cascade}, d);
}

Bytes WrapSlotmarker(std::span<const std::uint8_t> d) { return Join({0x01, 0x0F}, d); }

Bytes WrapIso(int id, const IsoTraits& traits, std::span<const std::uint8_t> d, bool binaryFraming) {
  switch (id) {
    case kIsoReqa: return {0x01, 0xE3, 0x26};
    case kIsoWupa: return {0x01, 0xE3, 0x52};
    case kIsoReqb: return {0x03, 0x0F, 0x05, 0x00, 0x00};
    case kIsoWupb: return {0x03, 0x0F, 0x05, 0x00, 0x08};
    case kIsoHlta: return Bytes(traits.hlta.begin(), traits.hlta.end());
    case kIsoApdu: return WrapApdu(d);
    case kIsoAttrib: return WrapAttrib(d);
    case kIsoHltb: return WrapHltb(d);
    case kIsoRats: return WrapRats(d, traits, binaryFraming);
    case kIsoPps: return WrapPps(d, binaryFraming);
    case kIsoSel1: return WrapSelect(d, 0x93);
    case kIsoSel2: return WrapSelect(d, 0x95);
    case kIsoSel3: return WrapSelect(d, 0x97);
    case kIsoSlotmarker: return WrapSlotmarker(d);
    default: return {};
  }
}

// ASCII data is read by the hex rule: pairs of digits, a lone last digit is the high nibble and
// anything that is not a hex digit counts as 0. The wrapped result is written back as upper-case
// hex built from those bytes, so the length byte always matches the digits sent.
Bytes CallerBytes(const DataBuffer& data, bool binaryFraming) {
  if (binaryFraming) {
    const auto counted = CountedOf(data);
    return Bytes(counted.begin(), counted.end());
  }
  const std::string_view text = TextOf(data);
  Bytes bytes;
  bytes.reserve((text.size() + 1) / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) bytes.push_back(HexPairValue(text.substr(i, 2)));
  return bytes;
}

void TranslateIso(int id, const IsoTraits& traits, bool binaryFraming, std::string& code,
                  DataBuffer& data) {
  const Bytes wrapped = WrapIso(id, traits, CallerBytes(data, binaryFraming), binaryFraming);
  // Too long for one frame: a card command cut short would be a different command, so nothing
  // is sent at all (empty code and empty data make an empty frame).
  if (wrapped.size() > kMaxWrappedBytes) {
    code.clear();
    ClearData(data);
    return;
  }
  code = kTransferCode;
  data = binaryFraming ? CountedData(wrapped) : TextData(ToHex(wrapped));
}

std::optional<std::size_t> ColumnOf(TranslationSet set) {
  for (std::size_t column = 0; column < kColumnCount; ++column) {
    if (kColumnSets[column] == set) return column;
  }
  return std::nullopt;
}

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

int LookupCommandId(std::string_view name) {
  if (name.empty()) return 0;
  const char group = AsciiLower(name.front());
  for (std::size_t row = 0; row < kTable.size(); ++row) {
    const std::string_view candidate = kTable[row].name;
    if (candidate.front() != group) continue;
    if (EqualIgnoringCase(name, candidate)) return static_cast<int>(row) + 1;
  }
  return 0;
}

std::string_view CommandNameOf(int id) {
  if (id < 1 || id > kCommandCount) return {};
  return kTable[static_cast<std::size_t>(id - 1)].name;
}

void TranslateCommand(TranslationSet set, bool binaryFraming, std::string& code, DataBuffer& data) {
  const int id = LookupCommandId(code);
  if (id == 0) return;

  const auto column = ColumnOf(set);
  if (!column) {
    std::string_view fixed;
    if (set == TranslationSet::Bootloader) {
      for (const auto& spelling : kBootloaderSpellings) {
        if (spelling.id == id) fixed = spelling.code;
      }
    }
    code = fixed;
    return;
  }

  const Cell& cell = kTable[static_cast<std::size_t>(id - 1)].cells[*column];
  switch (cell.kind) {
    case CellKind::Unsupported: code.clear(); return;
    case CellKind::Code: code = cell.code; return;
    case CellKind::Iso: TranslateIso(id, *kColumnIso[*column], binaryFraming, code, data); return;
  }
}

}  // namespace tw
