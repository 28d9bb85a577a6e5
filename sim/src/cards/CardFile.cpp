#include "sim/CardFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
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

std::string hexOf(std::span<const std::uint8_t> bytes) { return bytes.empty() ? "-" : hex(bytes.data(), bytes.size()); }

std::string formatDesfire(const DesfireImage& image) {
  std::string text = "desfire " + hex(&image.keySettings, 1) + " " + hexOf(image.masterKey) + "\n";
  for (const auto& app : image.applications) {
    const std::uint8_t aid[3] = {static_cast<std::uint8_t>(app.aid >> 16), static_cast<std::uint8_t>(app.aid >> 8),
                                 static_cast<std::uint8_t>(app.aid)};
    text += "app " + hex(aid, 3) + " " + hex(&app.keySettings, 1);
    for (const auto& key : app.keys) text += " " + hexOf(key);
    text += "\n";
    for (const auto& f : app.files) {
      const std::uint8_t access[2] = {static_cast<std::uint8_t>(f.access >> 8), static_cast<std::uint8_t>(f.access)};
      text += "file " + std::to_string(f.number) + " " + std::to_string(f.type) + " " + std::to_string(f.comm) + " " +
              hex(access, 2) + " " + std::to_string(f.size) + " " + std::to_string(f.maxRecords) + " " +
              std::to_string(f.lower) + " " + std::to_string(f.upper) + " " + std::to_string(f.value) + " " +
              std::to_string(f.limitedCredit) + " " + (f.limitedCreditEnabled ? "1" : "0") + " " + hexOf(f.data) + "\n";
    }
  }
  return text;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

template <typename T>
std::optional<T> numberOf(const std::string& text, int base = 10) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<DesfireKey> keyOf(const std::string& text) {
  const auto bytes = bytesOf(text);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  DesfireKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// One line of the DESFire section into `image`; the reason when it does not fit.
std::optional<std::string> parseDesfireLine(const std::string& line, DesfireImage& image) {
  const auto words = wordsOf(line);
  if (words[0] == "desfire") {
    const auto settings = words.size() == 3 ? numberOf<std::uint8_t>(words[1], 16) : std::nullopt;
    const auto key = words.size() == 3 ? keyOf(words[2]) : std::nullopt;
    if (!settings || !key || words[1].size() != 2) return "not \"desfire\", key settings and a 16-byte key";
    image.keySettings = *settings;
    image.masterKey = *key;
    return std::nullopt;
  }
  if (words[0] == "app") {
    if (words.size() < 4 || words.size() > 3 + DesfireImage::kMaxKeys || words[1].size() != 6 || words[2].size() != 2) {
      return "not \"app\", an AID, key settings and 1 to 14 keys";
    }
    DesfireApplication app;
    const auto aid = numberOf<std::uint32_t>(words[1], 16);
    const auto settings = numberOf<std::uint8_t>(words[2], 16);
    if (!aid || *aid == 0 || !settings) return "no AID or key settings";
    for (const auto& a : image.applications) {
      if (a.aid == *aid) return "a second application " + words[1];
    }
    if (image.applications.size() >= DesfireImage::kMaxApplications) return "too many applications";
    app.aid = *aid;
    app.keySettings = *settings;
    for (std::size_t i = 3; i < words.size(); ++i) {
      const auto key = keyOf(words[i]);
      if (!key) return "a key is 32 hex digits";
      app.keys.push_back(*key);
    }
    image.applications.push_back(std::move(app));
    return std::nullopt;
  }
  // file
  if (image.applications.empty()) return "a file belongs to an application line above it";
  if (words.size() != 13) return "not \"file\" and twelve fields";
  DesfireFile f;
  const auto number = numberOf<std::uint8_t>(words[1]);
  const auto type = numberOf<std::uint8_t>(words[2]);
  const auto comm = numberOf<std::uint8_t>(words[3]);
  const auto access = words[4].size() == 4 ? numberOf<std::uint16_t>(words[4], 16) : std::nullopt;
  const auto size = numberOf<std::uint32_t>(words[5]);
  const auto records = numberOf<std::uint32_t>(words[6]);
  const auto lower = numberOf<std::int32_t>(words[7]);
  const auto upper = numberOf<std::int32_t>(words[8]);
  const auto value = numberOf<std::int32_t>(words[9]);
  const auto limited = numberOf<std::int32_t>(words[10]);
  const auto data = words[12] == "-" ? std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{}) : bytesOf(words[12]);
  if (!number || !type || !comm || !access || !size || !records || !lower || !upper || !value || !limited || !data ||
      (words[11] != "0" && words[11] != "1")) {
    return "a field of the file is no number of its kind";
  }
  if (*number >= DesfireImage::kMaxFiles || *type > DesfireFile::CyclicRecord || (*comm != 0 && *comm != 1 && *comm != 3)) {
    return "file number, type or communication settings out of range";
  }
  auto& app = image.applications.back();
  for (const auto& other : app.files) {
    if (other.number == *number) return "a second file " + words[1];
  }
  f.number = *number;
  f.type = *type;
  f.comm = *comm;
  f.access = *access;
  f.size = *size;
  f.maxRecords = *records;
  f.lower = *lower;
  f.upper = *upper;
  f.value = *value;
  f.limitedCredit = *limited;
  f.limitedCreditEnabled = words[11] == "1";
  f.data = *data;
  if (f.size > DesfireImage::kMemory || f.maxRecords > DesfireImage::kMemory) return "file larger than the card";
  bool fits = false;
  switch (f.type) {
    case DesfireFile::Standard:
    case DesfireFile::Backup: fits = f.size > 0 && f.data.size() == f.size; break;
    case DesfireFile::Value: fits = f.data.empty() && f.lower <= f.value && f.value <= f.upper; break;
    default: {
      const std::uint32_t capacity = f.type == DesfireFile::CyclicRecord ? f.maxRecords - 1 : f.maxRecords;
      const bool enough = f.type == DesfireFile::CyclicRecord ? f.maxRecords >= 2 : f.maxRecords >= 1;
      fits = f.size > 0 && enough && f.data.size() % f.size == 0 && f.data.size() / f.size <= capacity;
    }
  }
  if (!fits) return "the file's data do not fit its type and size";
  app.files.push_back(std::move(f));
  if (image.memoryUsed() > DesfireImage::kMemory) return "the files take more than the card's memory";
  return std::nullopt;
}

}  // namespace

std::string formatCardFile(const Card& card) {
  std::string text(kHeader);
  text += "\ntype " + card.type + "\nuid " + hex(card.uid.data(), card.uid.size()) + "\n";
  for (std::size_t row = 0; row < card.blocks.size(); ++row) {
    const auto index = static_cast<std::uint8_t>(row);
    text += hex(&index, 1) + " " + hex(card.blocks[row].data(), Card::kBlockSize) + "\n";
  }
  if (card.desfire) text += formatDesfire(*card.desfire);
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
    } else if (line.starts_with("desfire ") || line.starts_with("app ") || line.starts_with("file ")) {
      if (!uid || type->name != "desfire") return fail("DESFire lines belong to a desfire card, after type and uid");
      if (line.starts_with("desfire ") == card.desfire.has_value()) {
        return fail(card.desfire ? "a second desfire line" : "the desfire line comes first");
      }
      if (!card.desfire) card.desfire = DesfireImage{};
      if (auto why = parseDesfireLine(line, *card.desfire)) return fail(*why);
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
  if (type->name == "desfire" && !card.desfire) return fail("the desfire line is missing");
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
