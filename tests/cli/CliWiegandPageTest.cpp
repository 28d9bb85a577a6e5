// tagwright-cli page Wiegand: administration cards read into KEY=VALUE items and written from
// them, between simulated cards kept in card files, as separate processes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

// The KEY=VALUE lines of an output, in order.
std::vector<std::string> Items(const std::string& out) {
  // Any line containing '=' counts as an item, and order is kept, so log lines without '=' are
  // dropped.
  std::vector<std::string> items;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find('=') != std::string::npos) items.push_back(line);
  }
  return items;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string words;
  // Each item is single-quoted after a space, so a value containing spaces, such as
  // 'Operation=reset to default', reaches the CLI as one argument.
  for (const std::string& item : items) words += " '" + item + "'";
  return words;
}

TEST(CliWiegandPage, ACardReadIntoItemsIsWrittenOntoAnotherCard) {
  ScratchFolder folder;
  // The card read here is a Wiegand administration card kept in source.card inside the scratch
  // folder.
  const CliRun read = RunCli("--simulate 'Zwyn 2.2' --card wiegand --card-file source.card page Wiegand login read",
                             folder.Path());
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const std::vector<std::string> items = Items(read.out);
  // A full read yields 18 items, of which the test pins the first and the fifth.
  ASSERT_EQ(items.size(), 18U) << read.out;
  EXPECT_EQ(items.front(), "Operation=2");
  EXPECT_EQ(items[4], "UserKey=A1B2C3D4E5F6");
  // The items come after the log lines.
  EXPECT_LT(read.out.find("Wiegand Administration card successfully read!"), read.out.find("Operation=2"));

  // The same items are written onto a plain classic1k card, which is saved to copy.card.
  const CliRun write = RunCli("--simulate 'Zwyn 2.2' --card classic1k --card-file copy.card page Wiegand" +
                                  Joined(items) + " login write",
                              folder.Path());
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_NE(write.out.find("Wiegand Administration card successfully written!"), std::string::npos);
  EXPECT_TRUE(Items(write.out).empty()) << "a write fills no fields";

  // Without --card, the card comes from copy.card. The zeroed Operation and flag items given here
  // must be replaced by what is on the card, so the read has to match the original items exactly.
  const CliRun back = RunCli("--simulate 'Zwyn 2.2' --card-file copy.card page Wiegand Operation=0 UserActive=0 "
                             "AdminActive=0 login read",
                             folder.Path());
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(Items(back.out), items);
}

struct WiegandCase {
  friend void PrintTo(const WiegandCase& c, std::ostream* out) { *out << c.arguments; }

  const char* name;
  const char* arguments;
  int exitCode;
  // Only a fragment is checked, and with --trace the trace lines land on stderr among the
  // messages.
  const char* err;     // must appear on stderr (the trace among it)
  bool printsItems;
};

// The fixture gives each case its own scratch folder, so card files never carry over between
// cases.
class CliWiegandCase : public ::testing::TestWithParam<WiegandCase> {
 protected:
  ScratchFolder folder_;
};

TEST_P(CliWiegandCase, ExitsAndPrintsAsThePageLogs) {
  const WiegandCase& c = GetParam();
  const CliRun run = RunCli(c.arguments, folder_.Path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  // Only whether any items appear is compared, not which ones.
  EXPECT_EQ(!Items(run.out).empty(), c.printsItems) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliWiegandCase,
    ::testing::Values(
        WiegandCase{"NoAdministrationCard", "--simulate 'Zwyn 2.2' --card classic1k page Wiegand login read", 6,
                    "No Wiegand Administration card found!", false},
        WiegandCase{"NoCardInTheField", "--simulate 'Zwyn 2.2' --card none page Wiegand write", 6,
                    "Error writing Wiegand Administration card!", false},
        WiegandCase{"ListsTakeTheirItemsByName",
                    "--simulate 'Zwyn 2.2' --trace --card classic1k page Wiegand 'Operation=reset to default' "
                    "Version=01 UserActive=0 AdminActive=0 login write",
                    0, ">>wb04A5A5A54001", false},
        WiegandCase{"LoginSector40ReadsBlock0", "--simulate 'Zwyn 2.2' --trace --card wiegand page Wiegand "
                    "LoginSector=40 read", 6, ">>rb00", false},
        WiegandCase{"DisabledWithoutIso14443a", "--simulate 'QVR 1.0' page Wiegand read", 2,
                    "neither spells \"use iso14443a\"", false}),
    [](const ::testing::TestParamInfo<WiegandCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::test
