/*
 * Gives MIFARE Classic 1K and 4K geometry, turns a CardDump into a text table, JSON text or a raw
 * image, and writes it to a file. The first 32 sectors have four blocks each and any later ones
 * sixteen, so the 1K card is 16 small sectors and the 4K card 32 small plus 8 large. WriteDumpFile
 * checks the target first, then writes through AtomicFileWriter in the format chosen by a ".bin"
 * ending.
 */
#include "cli/commands/MifareDump.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "readerlib/AsciiCase.h"
#include "readerlib/DataBuffer.h"
#include "session/AtomicFileWriter.h"

namespace tw::cli {
namespace {

constexpr unsigned kSmallSectors = 32;
constexpr unsigned kSmallSectorBlocks = 4;
constexpr unsigned kLargeSectorBlocks = 16;

std::string SizeName(MifareSize size) { return size == MifareSize::k4K ? "4k" : "1k"; }

std::string JsonKey(const std::optional<MifareKey>& key) {
  return key ? "\"" + KeyText(*key) + "\"" : "null";
}

}  // namespace

unsigned SectorCount(MifareSize size) { return size == MifareSize::k4K ? 40 : 16; }

SectorShape ShapeOfSector(unsigned sector) {
  // Example: sector 5 starts at block 20, and sector 32 starts at 128 with 16 blocks, which puts
  // sector 39 at 240.
  if (sector < kSmallSectors) return {sector * kSmallSectorBlocks, kSmallSectorBlocks};
  return {kSmallSectors * kSmallSectorBlocks + (sector - kSmallSectors) * kLargeSectorBlocks,
          kLargeSectorBlocks};
}

unsigned BlockCount(MifareSize size) {
  // The total is where the last sector ends: 60 + 4 = 64 for 1K, 240 + 16 = 256 for 4K.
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
      // Unread blocks print "unreadable" in the same 32-wide left-aligned column, and std::right
      // is restored for the next row's numbers.
      out << std::left << std::setw(32) << (block ? ToHex(*block) : std::string("unreadable"))
          << std::right << "  ";
      const auto& type = entry.readWith[i];
      if (type) {
        // The key column shows which key type read the block and that sector key, or only the type
        // when the key is unknown.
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
    // A comma goes before every sector object after the first; unknown keys and unread blocks
    // become null.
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
        // An unread block is filled with a block's worth of zero bytes, so every later block keeps
        // its offset in the image.
        image.append(sizeof(MifareBlock), '\0');
      }
    }
  }
  return image;
}

bool IsImageName(const std::string& path) {
  // The ".bin" ending is matched without regard to case and needs at least one character before
  // it, so a bare ".bin" is written as JSON.
  return path.size() > 4 && EqualsIgnoreCase(std::string_view(path).substr(path.size() - 4), ".bin");
}

std::string OutputTargetProblem(const std::string& path) {
  if (path.empty()) return "The output file name is empty.";
  struct stat info {};
  // lstat looks at the name itself rather than a link's target, so the link test below can see it.
  if (lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return "Cannot use \"" + path + "\": " + std::strerror(errno);
    // A new file: its folder must take it, or the card would be read for nothing.
    const std::size_t slash = path.rfind('/');
    // The folder is everything before the last slash: "out.bin" gives ".", "/out.bin" gives "/",
    // and "a/out.bin" gives "a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // Creating a file needs both write and search rights on its folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return "Cannot write \"" + path + "\": " + std::strerror(errno);
    return {};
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
  // An empty string means the file was written; otherwise the writer's message is returned.
  return written.ok ? std::string() : written.message;
}

}  // namespace tw::cli
