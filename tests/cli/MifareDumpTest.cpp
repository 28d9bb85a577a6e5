// mifare dump without a reader: key lists, the sector layout and the files a dump is written to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/MifareDump.h"
#include "tests/cli/CliProcess.h"

namespace tw::cli {
namespace {

// One row of the key-list table: the input text, the keys expected back, and the error expected
// when the text is refused.
struct KeyListCase {
  const char* name;
  std::string text;
  std::vector<std::string> keys;  // as KeyText gives them, when the list is good
  const char* error;              // else a part of the error text
};

// Each row goes through ParseKeyList with the name "k.txt", so error fragments that quote the name
// also check that the name appears in the message. The rows show several rules: lower-case hex
// comes back in upper case, '#' starts a comment even after a key, CR before LF and blanks around
// a key are dropped, and a key repeated in any case is kept once. A failing text gives no keys at
// all: ShortKeyLine3 has a good first line but still expects an empty list.
TEST(MifareKeyListTest, ParsesKeysOrNamesTheBadLine) {
  const KeyListCase cases[] = {
      {"OneKey", "A0A1A2A3A4A5\n", {"A0A1A2A3A4A5"}, ""},
      {"LowerCaseNoFinalNewline", "a0a1a2a3a4a5", {"A0A1A2A3A4A5"}, ""},
      {"CommentsBlanksAndCrLf", "# transport keys\r\n\r\n  FFFFFFFFFFFF  \r\n\t\n000000000000 # zero key\r\n",
       {"FFFFFFFFFFFF", "000000000000"}, ""},
      {"RepeatedKeyTriedOnce", "FFFFFFFFFFFF\nffffffffffff\n", {"FFFFFFFFFFFF"}, ""},
      {"ShortKeyLine3", "FFFFFFFFFFFF\n# c\nFFFFFFFFFF\n", {}, "\"k.txt\" line 3: a key has 12 hex digits, this one 10"},
      {"LongKeyLine1", "FFFFFFFFFFFF00\n", {}, "\"k.txt\" line 1: a key has 12 hex digits, this one 14"},
      {"NotHexLine2", "FFFFFFFFFFFF\nFFFFFFFFFFFG\n", {}, "\"k.txt\" line 2: not a hex key: \"FFFFFFFFFFFG\""},
      {"BlankInsideKey", "FFFFFF FFFFFF\n", {}, "\"k.txt\" line 1: not a hex key"},
      {"ZeroByteInLine", std::string("FFFFFF\0FFFFF\n", 13), {}, "line 1: not a hex key: \"FFFFFF?FFFFF\""},
      {"LongLineIsShownCut", std::string(300, 'Z'), {}, "line 1: not a hex key: \"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ...\""},
      {"OnlyComments", "# nothing\n\n", {}, "\"k.txt\" holds no key."},
      {"Empty", "", {}, "\"k.txt\" holds no key."},
  };
  for (const KeyListCase& c : cases) {
    const KeyListParse parsed = ParseKeyList(c.text, "k.txt");
    std::vector<std::string> keys;
    // Keys are compared as KeyText strings, so a failure prints readable hex instead of raw bytes.
    for (const MifareKey& key : parsed.keys) keys.push_back(KeyText(key));
    EXPECT_EQ(keys, c.keys) << c.name;
    // A zero-length error marks a row that must parse with an empty error text; every other row is
    // matched by fragment.
    if (*c.error == '\0') {
      EXPECT_EQ(parsed.error, "") << c.name;
    } else {
      // Only a fragment of the message is matched, and the full message is printed on failure.
      // ZeroByteInLine expects the NUL shown as '?', and the 300-character line expects its quote
      // cut short and ended with "...".
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.name << ": " << parsed.error;
    }
  }
}

// LoadKeyFile refuses a path by its type and size. A FIFO and a directory are both "not a regular
// file", a large file is refused for its size, and a missing path gives an open error. A blocking
// open of the FIFO for reading would wait for a writer and hang the test, so the refusal has to
// come before the file is read.
TEST(MifareKeyListTest, KeyFileMustBeARegularFileOfAKeyFilesSize) {
  const test::ScratchFolder folder;
  const std::string fifo = (folder / "fifo").string();
  // mkfifo returns 0 on success; the test stops here if the scratch folder cannot hold a FIFO.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The big file is all '#'. If the size went unchecked it would parse as comments and give "holds
  // no key", so the size message can only come from the size check.
  test::WriteWholeFile(folder / "huge", std::string(100 * 1024, '#'));
  test::WriteWholeFile(folder / "good", "8B47E0D2196C\n");
  EXPECT_NE(LoadKeyFile(fifo).error.find("is not a regular file"), std::string::npos);
  EXPECT_NE(LoadKeyFile(folder.Path().string()).error.find("is not a regular file"), std::string::npos);
  EXPECT_NE(LoadKeyFile((folder / "huge").string()).error.find("too large for a key file"), std::string::npos);
  EXPECT_NE(LoadKeyFile((folder / "missing").string()).error.find("Cannot open"), std::string::npos);
  // A valid one-key file yields exactly that key, in upper-case hex.
  const KeyListParse good = LoadKeyFile((folder / "good").string());
  ASSERT_EQ(good.keys.size(), 1u);
  EXPECT_EQ(KeyText(good.keys[0]), "8B47E0D2196C");
}

// A 1K card has 16 sectors of 4 blocks, 64 blocks in all. A 4K card has 32 sectors of 4 blocks and
// then 8 of 16 blocks: 40 sectors and 32*4 + 8*16 = 256 blocks. The rows pin the boundary: sector
// 31 starts at 31*4 = 124, sector 32 at 128, sector 33 at 128 + 16 = 144, and sector 39 at 128 +
// 7*16 = 240.
TEST(MifareLayoutTest, SectorsOfFourAndSixteenBlocks) {
  EXPECT_EQ(SectorCount(MifareSize::k1K), 16u);
  EXPECT_EQ(SectorCount(MifareSize::k4K), 40u);
  EXPECT_EQ(BlockCount(MifareSize::k1K), 64u);
  EXPECT_EQ(BlockCount(MifareSize::k4K), 256u);
  const struct {
    unsigned sector, first, count;
  } cases[] = {{0, 0, 4}, {15, 60, 4}, {31, 124, 4}, {32, 128, 16}, {33, 144, 16}, {39, 240, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeOfSector(c.sector).firstBlock, c.first) << c.sector;
    EXPECT_EQ(ShapeOfSector(c.sector).blockCount, c.count) << c.sector;
  }
}

// Sector 0 read with key A except its trailer; sector 1 opened by no key.
CardDump SmallDump(MifareSize size) {
  CardDump dump;
  dump.uid = {0x11, 0x22, 0x33, 0x44};
  dump.size = size;
  // Each sector gets blocks and readWith vectors sized to its shape and left empty, so any block
  // not set below stands for one that no key could read.
  for (unsigned sector = 0; sector < SectorCount(size); ++sector) {
    SectorDump& entry = dump.sectors.emplace_back();
    entry.blocks.resize(ShapeOfSector(sector).blockCount);
    entry.readWith.resize(entry.blocks.size());
  }
  // Only blocks 0 to 2 of sector 0 get data, each filled with the single byte 0xA0 + i. The
  // trailer, block 3, and keyB stay empty, so sector 0 mixes read and unread blocks.
  SectorDump& first = dump.sectors[0];
  // The JSON and table tests expect index 1 of the default keys to appear as "8B47E0D2196C".
  first.keyA = DefaultMifareKeys()[1];
  for (unsigned i = 0; i < 3; ++i) {
    MifareBlock block{};
    block.fill(static_cast<std::uint8_t>(0xA0 + i));
    first.blocks[i] = block;
    first.readWith[i] = KeyType::A;
  }
  return dump;
}

// The searches fix the exact spacing and line breaks. Each sector object carries keyA and keyB,
// each null when absent, and blocks as 32-digit hex strings or null. The 1K document must end
// right after sector 15 with "  ]\n}\n". For 4K, the last sector (39) must list sixteen nulls.
TEST(MifareDumpFileTest, JsonHoldsUidSizeKeysAndNullForUnreadable) {
  const std::string json = DumpJson(SmallDump(MifareSize::k1K));
  EXPECT_NE(json.find("\"uid\": \"11223344\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"size\": \"1k\""), std::string::npos);
  EXPECT_NE(json.find("{\"sector\": 0, \"keyA\": \"8B47E0D2196C\", \"keyB\": null,\n     \"blocks\": ["
                      "\"A0A0A0A0A0A0A0A0A0A0A0A0A0A0A0A0\", \"A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1\", "
                      "\"A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2\", null]}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"sector\": 15, \"keyA\": null, \"keyB\": null,\n     \"blocks\": [null, null, null, null]}\n  ]\n}\n"),
            std::string::npos)
      << json;

  const std::string json4k = DumpJson(SmallDump(MifareSize::k4K));
  // "null" plus fifteen ", null" gives the sixteen entries of one large 4K sector.
  std::string sixteenNulls = "null";
  for (int i = 1; i < 16; ++i) sixteenNulls += ", null";
  EXPECT_NE(json4k.find("\"size\": \"4k\""), std::string::npos);
  EXPECT_NE(json4k.find("{\"sector\": 39, \"keyA\": null, \"keyB\": null,\n     \"blocks\": [" + sixteenNulls + "]}"),
            std::string::npos)
      << json4k;
}

// DumpImage lays the blocks end to end at 16 bytes each, with unread blocks as zero bytes: 64*16 =
// 1024 bytes for 1K and 256*16 = 4096 for 4K. The first 48 bytes are the three filled blocks of
// sector 0, and everything from byte 48 on is zero, including sector 0's trailer.
TEST(MifareDumpFileTest, ImageIsTheBlocksInOrderWithZerosForUnreadable) {
  for (const MifareSize size : {MifareSize::k1K, MifareSize::k4K}) {
    const std::string image = DumpImage(SmallDump(size));
    ASSERT_EQ(image.size(), BlockCount(size) * 16u);
    EXPECT_EQ(image.substr(0, 48), std::string(16, '\xA0') + std::string(16, '\xA1') + std::string(16, '\xA2'));
    EXPECT_EQ(image.substr(48), std::string(image.size() - 48, '\0'));
  }
}

// Rows are matched with their column spacing: sector, absolute block number, 32 hex digits or
// "unreadable", then the key type and key used, or "-". Block 63 sits in sector 15, so block
// numbers run on across sectors instead of restarting.
TEST(MifareDumpFileTest, TableShowsTheKeyUsedAndUnreadableBlocks) {
  std::ostringstream table;
  PrintDumpTable(SmallDump(MifareSize::k1K), table);
  const std::string text = table.str();
  EXPECT_NE(text.find("UID 11223344, MIFARE Classic 1K\n"), std::string::npos) << text;
  EXPECT_NE(text.find("     0      2  A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2A2  A 8B47E0D2196C\n"), std::string::npos) << text;
  EXPECT_NE(text.find("     0      3  unreadable                        -\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    15     63  unreadable                        -\n"), std::string::npos) << text;
}

// WriteDumpFile returns an empty string on success and an error text otherwise. The format follows
// the extension: "card.BIN" in upper case gets the binary image, so the extension is matched
// regardless of case, and ".json" gets the DumpJson text.
TEST(MifareDumpFileTest, WritesByNameAndRefusesWhatIsNotARegularFile) {
  const test::ScratchFolder folder;
  const CardDump dump = SmallDump(MifareSize::k1K);
  const std::string bin = (folder / "card.BIN").string();
  const std::string json = (folder / "card.json").string();
  ASSERT_EQ(WriteDumpFile(bin, dump), "");
  ASSERT_EQ(WriteDumpFile(json, dump), "");
  EXPECT_EQ(test::ReadWholeFile(bin), DumpImage(dump));
  EXPECT_EQ(test::ReadWholeFile(json), DumpJson(dump));
  // Replacing an older dump works and leaves no temporary file beside it.
  ASSERT_EQ(WriteDumpFile(json, dump), "");
  // Exactly two entries means the rewrite left nothing else behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);

  const std::string fifo = (folder / "fifo.json").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (folder / "link.json").string();
  // The link points at card.json. Writing through it must be refused, which the checks after the
  // loop confirm.
  ASSERT_EQ(symlink(json.c_str(), link.c_str()), 0);
  // A directory named like a binary dump shows that the refusal goes by file type, not by
  // extension.
  const std::filesystem::path subfolder = folder / "sub.bin";
  std::filesystem::create_directory(subfolder);
  const struct {
    std::string path;
    const char* problem;
  } refused[] = {{fifo, "is not a regular file"},
                 {subfolder.string(), "is not a regular file"},
                 {link, "is a symbolic link"},
                 {"", "name is empty"},
                 {(folder / "missing" / "x.json").string(), "No such file"}};
  // Each refused path is checked only for a fragment of its message. The missing parent folder
  // reports the system's "No such file" text.
  for (const auto& c : refused) {
    EXPECT_NE(WriteDumpFile(c.path, dump).find(c.problem), std::string::npos) << c.path;
  }
  EXPECT_EQ(test::ReadWholeFile(json), DumpJson(dump));  // the link's target is untouched
  // The refused write must not have replaced the link with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace tw::cli
