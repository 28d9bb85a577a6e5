#include "cli/MifareDump.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "readerlib/AsciiCase.h"
#include "readerlib/DataBuffer.h"
#include "readerlib/InputFile.h"
#include "session/AsciiText.h"
#include "session/AtomicFileWriter.h"

namespace tw::cli {
namespace {

// A key list of a few thousand keys; anything larger is not a key file.
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

constexpr unsigned kSmallSectors = 32;
constexpr unsigned kSmallSectorBlocks = 4;
constexpr unsigned kLargeSectorBlocks = 16;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Why a line (comment and blanks removed) is not a key; empty when it is one.
std::string KeyLineProblem(std::string_view key) {
  if (!std::all_of(key.begin(), key.end(), IsHexDigit)) return "not a hex key";
  if (key.size() != 12) return "a key has 12 hex digits, this one " + std::to_string(key.size());
  return {};
}

std::string QuotedLine(std::string_view line) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (char c : line.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (line.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

std::string SizeName(MifareSize size) { return size == MifareSize::k4K ? "4k" : "1k"; }

std::string JsonKey(const std::optional<MifareKey>& key) {
  return key ? "\"" + KeyText(*key) + "\"" : "null";
}

}  // namespace

std::span<const MifareKey> DefaultMifareKeys() {
  static constexpr std::array<MifareKey, 3> kKeys{{
      {0x5D, 0x2E, 0x91, 0xC7, 0xA0, 0x3F},
      {0x8B, 0x47, 0xE0, 0xD2, 0x19, 0x6C},
      {0x6A, 0x0F, 0x3D, 0xB5, 0xC2, 0x8E},
  }};
  return kKeys;
}

std::string KeyText(const MifareKey& key) { return ToHex(key); }

KeyListParse ParseKeyList(std::string_view text, const std::string& fileName) {
  KeyListParse result;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    std::string_view key = line.substr(0, line.find('#'));
    key = TrimBlanks(key);
    if (key.empty()) continue;
    if (const std::string problem = KeyLineProblem(key); !problem.empty()) {
      result.keys.clear();
      result.error = "\"" + fileName + "\" line " + std::to_string(lineNumber) + ": " + problem +
                     ": " + QuotedLine(TrimBlanks(line));
      return result;
    }
    MifareKey parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) parsed[i] = HexPairValue(key.substr(2 * i, 2));
    // A key tried twice would cost the card a second failed login.
    if (std::find(result.keys.begin(), result.keys.end(), parsed) == result.keys.end()) {
      result.keys.push_back(parsed);
    }
  }
  if (result.keys.empty()) result.error = "\"" + fileName + "\" holds no key.";
  return result;
}

KeyListParse LoadKeyFile(const std::string& path) {
  const InputFile file = ReadInputFile(path, kMaxKeyFileBytes);
  if (!file.ok()) {
    KeyListParse result;
    result.error = InputFileProblem(file, path, "key file");
    return result;
  }
  return ParseKeyList(file.bytes, path);
}

unsigned SectorCount(MifareSize size) { return size == MifareSize::k4K ? 40 : 16; }

SectorShape ShapeOfSector(unsigned sector) {
  if (sector < kSmallSectors) return {sector * kSmallSectorBlocks, kSmallSectorBlocks};
  return {kSmallSectors * kSmallSectorBlocks + (sector - kSmallSectors) * kLargeSectorBlocks,
          kLargeSectorBlocks};
}

unsigned BlockCount(MifareSize size) {
  const SectorShape last = ShapeOfSector(SectorCount(size) - 1);
  return last.firstBlock + last.blockCount;
}

void PrintDumpTable(const CardDump& dump, std::ostream& out) {
  out << "UID " << ToHex(dump.uid) << ", MIFARE Classic " << (dump.size == MifareSize::k4K ? "4K" : "1K")
      << '\n'
      << "Sector  Block  Data                              Key\n";
  for (unsigned sector = 0; sector < dump.sectors.size(); ++sector) {
    const SectorDump& entry = dump.sectors[sector];
    const SectorShape shape = ShapeOfSector(sector);
    for (unsigned i = 0; i < entry.blocks.size(); ++i) {
      out << std::setw(6) << sector << "  " << std::setw(5) << shape.firstBlock + i << "  ";
      const auto& block = entry.blocks[i];
      out << std::left << std::setw(32) << (block ? ToHex(*block) : std::string("unreadable"))
          << std::right << "  ";
      const auto& type = entry.readWith[i];
      if (type) {
        const auto& key = *type == KeyType::A ? entry.keyA : entry.keyB;
        out << static_cast<char>(*type) << ' ' << (key ? KeyText(*key) : std::string());
      } else {
        out << '-';
      }
      out << '\n';
    }
  }
}

std::string DumpJson(const CardDump& dump) {
  std::ostringstream json;
  json << "{\n  \"uid\": \"" << ToHex(dump.uid) << "\",\n  \"size\": \"" << SizeName(dump.size)
       << "\",\n  \"sectors\": [";
  for (unsigned sector = 0; sector < dump.sectors.size(); ++sector) {
    const SectorDump& entry = dump.sectors[sector];
    json << (sector ? "," : "") << "\n    {\"sector\": " << sector << ", \"keyA\": " << JsonKey(entry.keyA)
         << ", \"keyB\": " << JsonKey(entry.keyB) << ",\n     \"blocks\": [";
    for (std::size_t i = 0; i < entry.blocks.size(); ++i) {
      const auto& block = entry.blocks[i];
      json << (i ? ", " : "") << (block ? "\"" + ToHex(*block) + "\"" : std::string("null"));
    }
    json << "]}";
  }
  json << "\n  ]\n}\n";
  return json.str();
}

std::string DumpImage(const CardDump& dump) {
  std::string image;
  image.reserve(BlockCount(dump.size) * sizeof(MifareBlock));
  for (const SectorDump& sector : dump.sectors) {
    for (const auto& block : sector.blocks) {
      if (block) {
        image.append(block->begin(), block->end());
      } else {
        image.append(sizeof(MifareBlock), '\0');
      }
    }
  }
  return image;
}

bool IsImageName(const std::string& path) {
  return path.size() > 4 && EqualsIgnoreCase(std::string_view(path).substr(path.size() - 4), ".bin");
}

std::string OutputTargetProblem(const std::string& path) {
  if (path.empty()) return "The output file name is empty.";
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return "Cannot use \"" + path + "\": " + std::strerror(errno);
  }
  // Replacing a link's target would write where the name does not say; renaming over a FIFO,
  // a device or a folder would destroy it.
  if (S_ISLNK(info.st_mode)) return "\"" + path + "\" is a symbolic link; name the file itself.";
  if (!S_ISREG(info.st_mode)) return "\"" + path + "\" is not a regular file.";
  return {};
}

std::string WriteDumpFile(const std::string& path, const CardDump& dump) {
  if (std::string problem = OutputTargetProblem(path); !problem.empty()) return problem;
  const AtomicFileWriter::Result written =
      AtomicFileWriter::Replace(path, IsImageName(path) ? DumpImage(dump) : DumpJson(dump));
  return written.ok ? std::string() : written.message;
}

}  // namespace tw::cli
