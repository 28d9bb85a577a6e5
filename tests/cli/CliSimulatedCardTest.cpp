// tagwright-cli --simulate with a card in its field: --card, and --card-file keeping the card
// from one run to the next.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

// The single quotes are part of the string, so the shell passes the line as one word.
const std::string kLogin = "'login:01AA5D2E91C7A03F'";
// Sixteen bytes given as 32 hex digits, written to block 04 and expected back in the output.
const std::string kData = "00112233445566778899AABBCCDDEEFF";

// The second run has no --card, so the card's type and contents must come from the file the first
// run wrote.
TEST(CliSimulatedCard, CardFileKeepsWritesForTheNextRun) {
  ScratchFolder folder;
  const auto card = folder / "card.txt";
  // Run 1 creates the file with a fresh 4K card and writes a block; run 2 reads it back.
  const CliRun write = RunCli("--simulate 'Zwyn 2.2' --card classic4k --card-file " + card.string() + " send " +
                                  kLogin + " 'write block:04" + kData + "'",
                              folder.Path());
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_NE(write.out.find(kData), std::string::npos) << write.out;
  const CliRun read = RunCli("--simulate 'Zwyn 2.2' --card-file " + card.string() + " send " + kLogin +
                                 " 'read block:04' 'read vblock:04'",
                             folder.Path());
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(read.out.find(kData), std::string::npos) << read.out;
  // The file records the type as a line of its own.
  EXPECT_NE(ReadWholeFile(card).find("type classic4k\n"), std::string::npos);
}

TEST(CliSimulatedCard, RefusedCardFilesAreLeftAlone) {
  ScratchFolder folder;
  const auto malformed = folder / "malformed.txt";
  const std::string text = "tagwright card\ntype classic1k\nuid 11223344\n00 0011\n";
  WriteWholeFile(malformed, text);
  const auto fifo = folder / "fifo";
  // A directory and a FIFO must both be refused as not regular files.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string arguments;
    std::string message;
  } rows[] = {
      {"--simulate --card-file " + malformed.string(), "\"" + malformed.string() + "\" is malformed: line 4"},
      {"--simulate --card-file " + folder.Path().string(), "is not a regular file"},
      {"--simulate --card-file " + fifo.string(), "is not a regular file"},
      {"--simulate --card sparkle", "\"sparkle\" is no card type"},
      {"--card classic1k", "--card and --card-file go with --simulate"},
  };
  for (const auto& row : rows) {
    // Each row gets the same trailing command, and each must end with exit 2.
    const CliRun run = RunCli(row.arguments + " send version", folder.Path());
    EXPECT_EQ(run.exitCode, 2) << row.arguments;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadWholeFile(malformed), text);
}

// --simulate without a family name is used here; each card type must give its expected answer
// within stdout.
TEST(CliSimulatedCard, CardTypesAnswerTheirOwnCommands) {
  ScratchFolder folder;
  const struct {
    const char* card;
    const char* command;
    const char* answer;
  } rows[] = {
      {"typeb:11223344", "'iso reqb'", "501122334400000000008171"},
      {"iso15693", "'transfer data:030A260100'", "000078563412500104E0"},
      {"classic1k", "'iso reqa'", "0400"},
      {"jewel", "'iso reqa'", "000C"},
      {"myd", "select", "E005101122334455"},
      {"none", "select", "N"},
  };
  for (const auto& row : rows) {
    // The card option and the command are each passed as one shell word.
    const CliRun run = RunCli(std::string("--simulate --card ") + row.card + " send " + row.command, folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(row.answer), std::string::npos) << row.card << ": " << run.out;
  }
}

}  // namespace
}  // namespace tw::test
