// tagwright-cli des: results, the key and data padding of the DES tool, and input errors.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands/DesCommand.h"

namespace tw::cli {
namespace {

struct Outcome {
  int rc;
  std::string out;
  std::string err;
};

Outcome RunDes(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int rc = RunDesCommand(args, out, err);
  return {rc, out.str(), err.str()};
}

constexpr const char* kNowIsTheTime = "4E6F772069732074 68652074696D6520 666F7220616C6C20";

struct Calculation {
  std::vector<std::string> args;
  const char* expected;
};

class DesCommandResult : public ::testing::TestWithParam<Calculation> {};

TEST_P(DesCommandResult, PrintsUpperCaseHex) {
  const Outcome outcome = RunDes(GetParam().args);
  EXPECT_EQ(outcome.rc, 0) << outcome.err;
  EXPECT_EQ(outcome.out, std::string(GetParam().expected) + "\n");
  EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, DesCommandResult,
    ::testing::Values(
        Calculation{{"--ecb", "133457799BBCDFF1", "0123456789ABCDEF"}, "85E813540F0AB405"},
        Calculation{{"0123456789ABCDEF", kNowIsTheTime},
                    "3FA40E8A984D48150B2E73F88DC5856A70A30640CC76DD8B"},
        Calculation{{"--decrypt", "0123456789ABCDEF",
                     "3FA40E8A984D48150B2E73F88DC5856A70A30640CC76DD8B"},
                    "4E6F77206973207468652074696D6520666F7220616C6C20"},
        Calculation{{"0123456789ABCDEFFEDCBA9876543210", kNowIsTheTime},
                    "D80A0D8B2BAE5E4E319E5E68C3E8891B93462A6DB9B4A4D1"},
        Calculation{{"0123456789ABCDEFFEDCBA9876543210", "--decrypt",
                     "D80A0D8B2BAE5E4E319E5E68C3E8891B93462A6DB9B4A4D1"},
                    "4E6F77206973207468652074696D6520666F7220616C6C20"},
        Calculation{{"--ecb", "0123456789ABCDEFFEDCBA9876543210", "0123456789abcde7"},
                    "7F1D0A77826B8AFF"}));

// Pairs of command lines that must give the same output.
struct Equivalence {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> sameAs;
};

class DesCommandNormalisation : public ::testing::TestWithParam<Equivalence> {};

TEST_P(DesCommandNormalisation, GivesTheSameResult) {
  SCOPED_TRACE(GetParam().what);
  const Outcome outcome = RunDes(GetParam().args);
  const Outcome reference = RunDes(GetParam().sameAs);
  ASSERT_EQ(reference.rc, 0) << reference.err;
  EXPECT_EQ(outcome.rc, 0) << outcome.err;
  EXPECT_EQ(outcome.out, reference.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesCommandNormalisation,
    ::testing::Values(
        Equivalence{"short key padded left to 16",
                    {"ABC", "1122334455667788"},
                    {"0000000000000ABC", "1122334455667788"}},
        Equivalence{"20-digit key padded left to 32",
                    {"0123456789ABCDEF0123", "1122334455667788"},
                    {"0000000000000123456789ABCDEF0123", "1122334455667788"}},
        Equivalence{"equal key halves are single DES",
                    {"0123456789ABCDEF0123456789ABCDEF", "11223344556677889900"},
                    {"0123456789ABCDEF", "11223344556677889900"}},
        Equivalence{"data padded right to whole blocks",
                    {"0123456789ABCDEF", "ABC"},
                    {"0123456789ABCDEF", "ABC0000000000000"}},
        Equivalence{"nine bytes become two blocks",
                    {"0123456789ABCDEF", "112233445566778899"},
                    {"0123456789ABCDEF", "11223344556677889900000000000000"}},
        Equivalence{"no data digits are one zero block",
                    {"0123456789ABCDEF", " "},
                    {"0123456789ABCDEF", "0000000000000000"}},
        Equivalence{"blanks and separate words are ignored",
                    {"0123456789ABCDEF", "0123 4567", "89AB\tCDEF"},
                    {"0123456789ABCDEF", "0123456789ABCDEF"}},
        Equivalence{"lower-case digits",
                    {"0123456789abcdef", "fedcba9876543210"},
                    {"0123456789ABCDEF", "FEDCBA9876543210"}},
        Equivalence{"options after the operands",
                    {"0123456789ABCDEF", "FEDCBA9876543210", "--ecb"},
                    {"--ecb", "0123456789ABCDEF", "FEDCBA9876543210"}}));

struct Refusal {
  std::vector<std::string> args;
  const char* message;  // part of the error text
};

class DesCommandRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DesCommandRefusal, ExplainsAndReturnsUsageError) {
  const Outcome outcome = RunDes(GetParam().args);
  EXPECT_EQ(outcome.rc, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DesCommandRefusal,
    ::testing::Values(Refusal{{}, "needs KEY and DATA"},
                      Refusal{{"0123456789ABCDEF"}, "needs KEY and DATA"},
                      Refusal{{"--cbc", "0123456789ABCDEF", "00"}, "unknown option --cbc"},
                      Refusal{{"0123456789ABCDEG", "00"}, "not 'G'"},
                      Refusal{{"0123 4567", "00"}, "not ' '"},
                      Refusal{{"", "00"}, "KEY is empty"},
                      Refusal{{std::string(33, '1'), "00"}, "33 hex digits"},
                      Refusal{{"0123456789ABCDEF", "01XY"}, "not 'X'"}));

}  // namespace
}  // namespace tw::cli
