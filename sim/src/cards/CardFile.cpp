#include "sim/CardFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>

#include "sim/CardTypes.h"
#include "sim/ToolFiles.h"

namespace tw::sim {

namespace {

constexpr std::string_view kHeader = "tagwright card";
// A 4K card's 256 rows take about 9 KiB; anything far larger is no card file.
constexpr std::size_t kMaxCardFileBytes = 64 * 1024;

std::string hex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::vector<std::uint8_t>> bytesOf(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string formatCardFile(const Card& card) {
  std::string text(kHeader);
  text += "\ntype " + card.type + "\nuid " + hex(card.uid.data(), card.uid.size()) + "\n";
  for (std::size_t row = 0; row < card.blocks.size(); ++row) {
    const auto index = static_cast<std::uint8_t>(row);
    text += hex(&index, 1) + " " + hex(card.blocks[row].data(), Card::kBlockSize) + "\n";
  }
  return text;
}

std::optional<Card> parseCardFile(std::string_view text, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNumber = 0;
  bool headerSeen = false;
  const CardType* type = nullptr;
  std::optional<std::vector<std::uint8_t>> uid;
  Card card;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (!headerSeen) {
      if (line != kHeader) return fail("the file does not start with \"" + std::string(kHeader) + "\"");
      headerSeen = true;
    } else if (line.starts_with("type ")) {
      if (type != nullptr) return fail("a second type");
      type = findCardType(line.substr(5));
      if (type == nullptr) return fail("no card type \"" + line.substr(5) + "\" (" + cardTypeNames() + ")");
    } else if (line.starts_with("uid ")) {
      if (type == nullptr || uid) return fail("the uid belongs once after the type");
      uid = bytesOf(line.substr(4));
      bool fits = false;
      for (std::size_t size : type->uidSizes) fits = fits || (uid && uid->size() == size);
      if (!fits) return fail("not a UID of a " + std::string(type->name) + " card");
    } else {
      if (!uid) return fail("memory rows come after type and uid");
      const auto index = bytesOf(line.substr(0, 2));
      const auto row = line.size() == 3 + 2 * Card::kBlockSize && line[2] == ' ' ? bytesOf(line.substr(3)) : std::nullopt;
      if (!index || !row) return fail("not a row number and " + std::to_string(2 * Card::kBlockSize) + " hex digits");
      if ((*index)[0] != card.blocks.size() || card.blocks.size() >= type->rows) return fail("row out of order or too many rows");
      Card::Block block{};
      std::copy(row->begin(), row->end(), block.begin());
      card.blocks.push_back(block);
    }
  }
  ++lineNumber;
  if (!headerSeen) return fail("the file does not start with \"" + std::string(kHeader) + "\"");
  if (type == nullptr || !uid) return fail("type or uid missing");
  if (card.blocks.size() != type->rows) {
    return fail(std::to_string(type->rows) + " memory rows expected, " + std::to_string(card.blocks.size()) + " found");
  }
  card.type = type->name;
  card.uid = std::move(*uid);
  return card;
}

CardFileOpen openCardFile(const std::string& path, const std::optional<Card>& fresh) {
  CardFileOpen result;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      result.error = "cannot open the card file " + quoted(path) + ": " + std::strerror(errno);
      return result;
    }
    if (!fresh) {
      result.error = "the card file " + quoted(path) + " does not exist and no card type is given to start it";
      return result;
    }
    if (auto failed = writeCardFile(path, *fresh); !failed.empty()) {
      result.error = "cannot create the card file: " + failed;
      return result;
    }
    result.card = fresh;
    result.created = true;
    return result;
  }
  // Written back through a rename later, a link would be replaced by a file: refuse it now.
  if (S_ISLNK(info.st_mode)) {
    result.error = "the card file " + quoted(path) + " is a symbolic link";
    return result;
  }
  const ToolInput input = readToolInput(path, kMaxCardFileBytes, "card file");
  if (!input.bytes) {
    result.error = input.error;
    return result;
  }
  std::string why;
  result.card = parseCardFile(*input.bytes, why);
  if (!result.card) result.error = "the card file " + quoted(path) + " is malformed: " + why;
  return result;
}

std::string writeCardFile(const std::string& path, const Card& card) {
  return writeToolOutput(path, formatCardFile(card));
}

ReaderModel::CardObserver cardFileWriter(std::string path, std::ostream& errors) {
  return [path = std::move(path), &errors](const Card& card) {
    if (auto failed = writeCardFile(path, card); !failed.empty()) errors << "card file not written: " << failed << std::endl;
  };
}

}  // namespace tw::sim
