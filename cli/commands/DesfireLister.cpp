/*
 * Parses the --key option into a DesfireKey and walks a DESFire card through link_, printing an
 * indented tree to out_ as it goes. Every command passes through Exchange, which encodes the
 * parameters as hex text or counted bytes according to ascii_ and turns either kind of reply into
 * one Answer. Fatal, Authenticate, ListFile and Run read only that Answer. Run fixes the order:
 * SAM off, card level selected, optional authentication, application IDs, then for each
 * application its selection, authentication, file IDs and each file's settings. One
 * DesfireListOutcome is threaded through all of them: a refusal only raises the count and the tree
 * goes on, while a missing answer or card fills failure and message and ends the walk.
 */
#include "cli/commands/DesfireLister.h"

#include <algorithm>

#include "readerlib/BlockCipher.h"
#include "readerlib/DataBuffer.h"

namespace tw::cli {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool AllHex(std::string_view text) { return std::all_of(text.begin(), text.end(), IsHexDigit); }

std::vector<std::uint8_t> HexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Pairs are read from the start, and an odd trailing digit is dropped, so "0A1" gives {0Ah}.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(HexPairValue(text.substr(i, 2)));
  return bytes;
}

// Little-endian, as the card sends sizes and values.
std::uint32_t Le(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t size) {
  // Example: bytes 20 01 00 with size 3 give 20h | 01h << 8 = 288. Callers pass 3 or 4 and check
  // first that at + size lies within data.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
  return value;
}

std::string_view CommunicationName(std::uint8_t settings) {
  // Only the two low bits count: 01h is MACed, 03h enciphered, and both 00h and 02h print as
  // plain.
  switch (settings & 0x03) {
    case 0x01:
      return "MACed";
    case 0x03:
      return "enciphered";
    default:
      return "plain";
  }
}

// A key number of the access rights: Eh free, Fh never.
std::string Right(unsigned nibble) {
  if (nibble == 0xE) return "free";
  if (nibble == 0xF) return "never";
  return "key " + std::to_string(nibble);
}

// Operation numbers handed to link_.Operation by Exchange.
constexpr int kOpSamMode = 0;
constexpr int kOpAuthenticate = 1;
constexpr int kOpGetApplicationIds = 8;
constexpr int kOpSelectApplication = 9;
constexpr int kOpGetFileIds = 12;
constexpr int kOpGetFileSettings = 13;

}  // namespace

// Each copy made through the defaulted copy operations wipes its own bytes when it goes.
DesfireKey::~DesfireKey() { SecureWipe(key.data(), key.size()); }

std::string ParseDesfireKeyNumber(std::string_view number, DesfireKey& key) {
  if (number.empty() || number.size() > 2 || !AllHex(number)) return "the key number is one or two hex digits";
  // A single digit is padded to a pair, so "3" becomes "03" and gives key number 3. Any value up
  // to FFh passes.
  key.number = HexPairValue(number.size() == 1 ? "0" + std::string(number) : std::string(number));
  return {};
}

bool ParseDesfireKeyHex(std::string_view hex, DesfireKey& key) {
  if ((hex.size() != 16 && hex.size() != 32) || !AllHex(hex)) return false;
  // The modulo wraps the source index. With 16 digits (an 8-byte DES key), bytes 0 to 7 are filled
  // and then 8 to 15 again, since 2*8 % 16 is 0. With 32 digits, 2*i stays below 32 and the bytes
  // map straight across.
  for (std::size_t i = 0; i < 16; ++i) key.key[i] = HexPairValue(hex.substr((2 * i) % hex.size(), 2));
  return true;
}

std::string ParseDesfireKey(std::string_view text, DesfireKey& key) {
  // Only the first colon splits, so any further colon lands in the hex part and fails its check.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return "--key takes KEYNO:HEX (e.g. 0:00000000000000000000000000000000)";
  if (std::string problem = ParseDesfireKeyNumber(text.substr(0, colon), key); !problem.empty()) {
    return "--key: " + problem;
  }
  if (!ParseDesfireKeyHex(text.substr(colon + 1), key)) {
    return "--key: the key is 16 hex digits (DES) or 32 (two-key triple DES)";
  }
  return {};
}

DesfireLister::Answer DesfireLister::Exchange(int operation, const std::vector<std::uint8_t>& parameters) {
  // In binary mode text stays empty, so the wipe below costs nothing there.
  std::string text = ascii_ ? ToHex(parameters) : std::string();
  DataBuffer data = ascii_ ? TextData(text) : CountedData(parameters);
  DataBuffer buffer{};
  link_.Operation(operation, data, buffer);
  // The parameters of an authentication hold the key.
  SecureWipe(text.data(), text.size());
  // Both encoded copies are wiped right after the operation because for kOpAuthenticate they hold
  // the key. Wiping parameters itself is left to the caller.
  SecureWipe(data.data(), data.size());
  Answer answer;
  std::vector<std::uint8_t> bytes;
  if (ascii_) {
    const std::string_view text = TextOf(buffer);
    answer.shown = std::string(text);
    // A reply of nothing counts as empty and the exact text "N" as no card; Fatal and Run read
    // these flags.
    answer.empty = text.empty();
    answer.noCard = text == "N";
    // Data answers are whole bytes of hex; a marker ("S91AE", "?", "F", ...) is not.
    if (text.size() % 2 == 0 && AllHex(text)) bytes = HexBytes(text);
  } else {
    const auto counted = CountedOf(buffer);
    bytes.assign(counted.begin(), counted.end());
    answer.empty = bytes.empty();
    // A lone 'N' also passes the marker test below, so shown becomes "N" and no data is kept.
    answer.noCard = bytes.size() == 1 && bytes[0] == 'N';
    // Markers are letters, the "S" followed by the two status bytes.
    if (!bytes.empty() && ((bytes[0] >= 'A' && bytes[0] <= 'Z') || bytes[0] == '?')) {
      // The marker letter is shown as itself and any following bytes as hex. Clearing bytes keeps
      // a marker from ever being read as a status.
      answer.shown = std::string(1, static_cast<char>(bytes[0])) +
                     ToHex(std::span<const std::uint8_t>(bytes).subspan(1));
      bytes.clear();
    } else {
      answer.shown = ToHex(bytes);
    }
  }
  // In both modes the first byte is the status. Only 00h sets ok, and a reply of just 00h is ok
  // with empty data.
  if (!bytes.empty() && bytes[0] == 0x00) {
    answer.ok = true;
    answer.data.assign(bytes.begin() + 1, bytes.end());
  }
  return answer;
}

bool DesfireLister::Fatal(const Answer& answer, std::string_view what, DesfireListOutcome& outcome) {
  // An ok answer leaves outcome untouched. Otherwise the checks run in order: empty, then no card,
  // then anything else as a refusal carrying the reply as shown.
  if (answer.ok) return false;
  if (answer.empty) {
    outcome.failure = DesfireListOutcome::Failure::kNoAnswer;
    outcome.message = "No answer from the reader (" + std::string(what) + ").";
  } else if (answer.noCard) {
    outcome.failure = DesfireListOutcome::Failure::kNoCard;
    outcome.message = "No DESFire card in the reader's field.";
  } else {
    outcome.failure = DesfireListOutcome::Failure::kRefused;
    outcome.message = std::string(what) + " failed: " + answer.shown;
  }
  return true;
}

bool DesfireLister::Authenticate(const DesfireKey& key, std::string_view indent, DesfireListOutcome& outcome) {
  // The parameters are the key number followed by all 16 key bytes, 17 in all.
  std::vector<std::uint8_t> parameters(1 + key.key.size());
  parameters[0] = key.number;
  std::copy(key.key.begin(), key.key.end(), parameters.begin() + 1);
  const Answer answer = Exchange(kOpAuthenticate, parameters);
  SecureWipe(parameters.data(), parameters.size());
  if (answer.ok) {
    out_ << indent << "authenticated with key " << static_cast<int>(key.number) << '\n';
    return true;
  }
  // Only a missing reply or a missing card stops the listing: Fatal returns true here, so this
  // returns false.
  if (answer.empty || answer.noCard) return !Fatal(answer, "authentication", outcome);
  // A refusal is counted but returns true, so the caller goes on listing without authentication.
  ++outcome.refusals;
  out_ << indent << "authentication with key " << static_cast<int>(key.number) << " refused: " << answer.shown
       << '\n';
  return true;
}

void DesfireLister::ListFile(std::uint8_t file, DesfireListOutcome& outcome) {
  const Answer answer = Exchange(kOpGetFileSettings, {file});
  out_ << "    file " << ToHex(std::span(&file, 1)) << ": ";
  const std::vector<std::uint8_t>& s = answer.data;
  // Four bytes are the least that holds type, communication settings and both access-right bytes.
  // A shorter or failed reply counts as a refusal, and the file line ends there.
  if (!answer.ok || s.size() < 4) {
    ++outcome.refusals;
    out_ << "settings refused: " << (answer.shown.empty() ? std::string("no answer") : answer.shown) << '\n';
    return;
  }
  // Offsets into the data after the status: 0 is the type, 1 the communication settings, 2 and 3
  // the access rights, and from 4 come the type's own fields.
  const std::uint8_t type = s[0];
  std::string kind;
  std::string size;
  switch (type) {
    case 0x00:
    case 0x01:
      kind = type == 0 ? "standard data file" : "backup data file";
      if (s.size() >= 7) size = std::to_string(Le(s, 4, 3)) + " bytes";
      break;
    case 0x02:
      kind = "value file";
      if (s.size() >= 17) {
        // Lower limit at 4, upper at 8 and limited credit value at 12, each read as signed 32-bit;
        // bit 0 of byte 16 tells whether limited credit is on.
        size = "limits " + std::to_string(static_cast<std::int32_t>(Le(s, 4, 4))) + ".." +
               std::to_string(static_cast<std::int32_t>(Le(s, 8, 4))) + ", limited credit " +
               std::to_string(static_cast<std::int32_t>(Le(s, 12, 4))) + ((s[16] & 1) != 0 ? " (on)" : " (off)");
      }
      break;
    case 0x03:
    case 0x04:
      kind = type == 3 ? "linear record file" : "cyclic record file";
      if (s.size() >= 13) {
        // Record size is at 4, maximum records at 7 and current records at 10, printed as current
        // of maximum.
        size = std::to_string(Le(s, 10, 3)) + " of " + std::to_string(Le(s, 7, 3)) + " records of " +
               std::to_string(Le(s, 4, 3)) + " bytes";
      }
      break;
    default:
      kind = "file of type " + ToHex(std::span(&type, 1));
      break;
  }
  // Example: data 00 03 10 E2 20 00 00 prints "standard data file, 32 bytes, enciphered, access
  // 10E2 (read free, write key 2, read&write key 1, change key 0)".
  out_ << kind;
  if (!size.empty()) out_ << ", " << size;
  // Access rights, low byte first: change and read&write keys, then write and read keys.
  out_ << ", " << CommunicationName(s[1]) << ", access " << ToHex(std::span(s).subspan(2, 2)) << " (read "
       << Right(s[3] >> 4) << ", write " << Right(s[3] & 0x0F) << ", read&write " << Right(s[2] >> 4)
       << ", change " << Right(s[2] & 0x0F) << ")\n";
}

DesfireListOutcome DesfireLister::Run(const std::optional<DesfireKey>& key) {
  DesfireListOutcome outcome;
  // The host does the cryptography: the SAM is switched off first.
  Answer answer = Exchange(kOpSamMode, {0x00});
  // Only a reply other than "00" stops here. A missing reply or card passes on and is caught by
  // the selection below.
  if (!answer.empty && !answer.noCard && answer.shown != "00") {
    outcome.failure = DesfireListOutcome::Failure::kRefused;
    outcome.message = "The reader did not switch its SAM off: " + answer.shown;
    return outcome;
  }
  // Application ID 000000 selects the card level, where the application list is asked for.
  answer = Exchange(kOpSelectApplication, {0x00, 0x00, 0x00});
  if (Fatal(answer, "selecting the card level", outcome)) return outcome;
  out_ << "card\n";
  if (key && !Authenticate(*key, "  ", outcome)) return outcome;

  answer = Exchange(kOpGetApplicationIds, {});
  // A refused ID list is counted and ends the listing with no failure set; the "card" line has
  // already been printed.
  if (!answer.ok && !answer.empty && !answer.noCard) {
    ++outcome.refusals;
    out_ << "  applications refused: " << answer.shown << '\n';
    return outcome;
  }
  if (Fatal(answer, "application IDs", outcome)) return outcome;
  std::vector<std::vector<std::uint8_t>> applications;
  // Each application ID takes three bytes, and bytes short of a full ID are dropped, so 7 data
  // bytes give two applications.
  for (std::size_t i = 0; i + 3 <= answer.data.size(); i += 3) {
    applications.emplace_back(answer.data.begin() + static_cast<std::ptrdiff_t>(i),
                              answer.data.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  if (applications.empty()) out_ << "  (no applications)\n";

  for (const auto& aid : applications) {
    out_ << "  application " << ToHex(aid) << '\n';
    answer = Exchange(kOpSelectApplication, aid);
    if (!answer.ok) {
      // Fatal fills outcome for every failure, but only a missing reply or card ends the listing
      // here.
      if (Fatal(answer, "selecting an application", outcome) && outcome.failure != DesfireListOutcome::Failure::kRefused) {
        return outcome;
      }
      // A refusal undoes what Fatal wrote: failure goes back to kNone and the message is cleared,
      // while refusals keeps its count plus one. One refused application therefore does not fail
      // the run.
      outcome = {DesfireListOutcome::Failure::kNone, {}, outcome.refusals + 1};
      out_ << "    selection refused: " << answer.shown << '\n';
      continue;
    }
    if (key && !Authenticate(*key, "    ", outcome)) return outcome;
    answer = Exchange(kOpGetFileIds, {});
    if (!answer.ok) {
      if (answer.empty || answer.noCard) {
        // The answer is known not to be ok, so Fatal always fills outcome here and its result is
        // not needed.
        Fatal(answer, "file IDs", outcome);
        return outcome;
      }
      ++outcome.refusals;
      out_ << "    file IDs refused: " << answer.shown << '\n';
      continue;
    }
    if (answer.data.empty()) out_ << "    (no files)\n";
    // Each data byte is one file ID; ListFile adds its own refusals to outcome.
    for (std::uint8_t file : answer.data) ListFile(file, outcome);
  }
  return outcome;
}

}  // namespace tw::cli
