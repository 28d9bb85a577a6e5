// tagwright-cli des --rate run as a process: the key halves' ratings as the DES tool window
// shows them, and the refusals, without any reader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

struct RateCase {
  const char* arguments;  // after "des"
  int exitCode;
  const char* out;  // the whole stdout
  const char* err;  // must appear in stderr ("" = anything)
};

void PrintTo(const RateCase& c, std::ostream* out) { *out << c.arguments; }

class CliDesRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(CliDesRateTest, PrintsBothHalvesOrSaysWhyNot) {
  const RateCase& c = GetParam();
  ScratchFolder folder;
  const CliRun run = RunCli(std::string("des ") + c.arguments, folder.Path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CliDesRateTest,
    ::testing::Values(
        RateCase{"--rate 1F1F1F1F0E0E0E0E", 0, "L: WEAK\nR: N/A\n", ""},
        RateCase{"--rate 01fe01fe01fe01fe", 0, "L: SEMI WEAK\nR: N/A\n", ""},
        RateCase{"--rate 0123456789ABCDEFFE01FE01FE01FE01", 0, "L: GOOD\nR: SEMI WEAK\n", ""},
        // Filled up on the left to 32 digits: 0000000000000001 and FE01FE01FE01FE01.
        RateCase{"--rate 01FE01FE01FE01FE01", 0, "L: WEAK\nR: SEMI WEAK\n", ""},
        RateCase{"--rate ABC", 0, "L: GOOD\nR: N/A\n", ""},
        RateCase{"--rate", 2, "", "--rate needs exactly one KEY"},
        RateCase{"--rate 00 11", 2, "", "--rate needs exactly one KEY"},
        RateCase{"--rate --ecb 00", 2, "", "--rate takes no --ecb or --decrypt"},
        RateCase{"--rate 0123456789ABCDEG", 2, "", "not 'G'"},
        RateCase{"--rate 0123456789ABCDEF0123456789ABCDEF0", 2, "", "33 hex digits"}));

}  // namespace
}  // namespace tw::test
