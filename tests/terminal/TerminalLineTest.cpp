#include "terminal/TerminalLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "terminal/CommandNames.h"
#include "terminal/Expectation.h"
#include "terminal/MacroEditRules.h"
#include "terminal/SystemCommand.h"

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ParseCase {
  const char* line;
  bool binary;
  bool hideRemarks;
  const char* command;
  std::string dataText;  // ASCII framing
  Bytes dataBytes;       // binary framing
  std::optional<std::string> remark;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << '\'' << c.line << (c.binary ? "' binary" : "' ascii") << (c.hideRemarks ? " hide" : "");
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, SplitsCommandDataAndRemark) {
  const ParseCase& c = GetParam();
  LineOptions options;
  options.binary = c.binary;
  options.hideRemarks = c.hideRemarks;
  const ParsedLine parsed = ParseCommandLine(c.line, options);
  EXPECT_EQ(parsed.command, c.command);
  if (c.binary) {
    EXPECT_EQ(parsed.dataBytes, c.dataBytes);
    EXPECT_TRUE(parsed.dataText.empty());
  } else {
    EXPECT_EQ(parsed.dataText, c.dataText);
    EXPECT_TRUE(parsed.dataBytes.empty());
  }
  EXPECT_EQ(parsed.remark, c.remark);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLineTest,
    ::testing::Values(
        // Blanks in data vanish; a known name keeps its inner blank.
        ParseCase{"read block:04", false, false, "read block", "04", {}, std::nullopt},
        ParseCase{"read block:0 4", true, false, "read block", {}, {0x04}, std::nullopt},
        // "read block " is no table name, so it becomes the raw code "readblock".
        ParseCase{"read block :04", false, false, "readblock", "04", {}, std::nullopt},
        ParseCase{"READ BLOCK:04", false, false, "READ BLOCK", "04", {}, std::nullopt},
        ParseCase{"rb:01", false, false, "rb", "01", {}, std::nullopt},
        ParseCase{"r b:01", false, false, "rb", "01", {}, std::nullopt},
        ParseCase{"select", true, false, "select", {}, {}, std::nullopt},
        ParseCase{"select:", true, false, "select", {}, {}, std::nullopt},
        ParseCase{":01", true, false, "", {}, {0x01}, std::nullopt},
        // Only the first colon splits.
        ParseCase{"x:12:34", false, false, "x", "12:34", {}, std::nullopt},
        // Carriage-return tokens in every case form.
        ParseCase{"transfer data:0A<cr>", true, false, "transfer data", {}, {0x0A, 0x0D}, std::nullopt},
        ParseCase{"transfer data:0A<cr>", false, false, "transfer data", "0A\r", {}, std::nullopt},
        ParseCase{"x:<CR><cr><cR><Cr>", true, false, "x", {}, {0x0D, 0x0D, 0x0D, 0x0D}, std::nullopt},
        ParseCase{"x:<C R>41", false, false, "x", "\r41", {}, std::nullopt},
        // Odd digit dropped, non-hex characters count as 0, either case of hex digits.
        ParseCase{"x:123", true, false, "x", {}, {0x12}, std::nullopt},
        ParseCase{"x:zzaBc", true, false, "x", {}, {0x00, 0xAB}, std::nullopt},
        ParseCase{"APDU:0084000008", true, false, "APDU", {}, {0x00, 0x84, 0x00, 0x00, 0x08}, std::nullopt},
        // Remarks: taken out wherever they stand, every copy removed, hidden on request.
        ParseCase{"(my note)select", false, false, "select", "", {}, std::string("(my note)")},
        ParseCase{"(my note)select", false, true, "select", "", {}, std::string()},
        ParseCase{"(a)read block:04(a)", true, false, "read block", {}, {0x04}, std::string("(a)")},
        ParseCase{"read block:(first)04", false, false, "read block", "04", {}, std::string("(first)")},
        ParseCase{"(a)sel(b)ect", false, false, "selbect", "", {}, std::string("(a)")},
        // Unbalanced parentheses give no remark and are dropped from the line.
        ParseCase{"sel(ect", false, false, "select", "", {}, std::string()},
        ParseCase{"sel)ect", false, false, "select", "", {}, std::string()},
        ParseCase{"a)b(c)d", false, false, "abd", "", {}, std::string("(c)")}));

TEST(ParseCommandLine, AskedWhetherTheReaderKnowsTheName) {
  LineOptions options;
  std::vector<std::string> asked;
  options.isKnownCommand = [&asked](std::string_view name) {
    asked.emplace_back(name);
    return false;
  };
  const ParsedLine parsed = ParseCommandLine("(r)read block:04", options);
  EXPECT_EQ(parsed.command, "readblock");
  EXPECT_EQ(asked, std::vector<std::string>{"read block"});
}

TEST(ParsedLine, ResetOnlyWithoutDataBytes) {
  struct Case {
    const char* line;
    bool binary;
    bool reset;
  };
  const Case cases[] = {
      {"x", false, true},       {"RESET", true, true},       {"Reset:", true, true},
      {" reset ", false, true}, {"(r)x", true, true},         {"reset:00", false, false},
      {"reset:00", true, false}, {"x:1", true, true},         {"x:1", false, false},
      {"xx", false, false},     {"reset block", false, false},
  };
  for (const Case& c : cases) {
    LineOptions options;
    options.binary = c.binary;
    EXPECT_EQ(ParseCommandLine(c.line, options).IsReset(), c.reset) << c.line << (c.binary ? " binary" : " ascii");
  }
}

TEST(ParsedLine, DataBeyondTheBufferIsFlaggedNotCut) {
  LineOptions binary;
  binary.binary = true;
  const ParsedLine full = ParseCommandLine("x:" + std::string(510, 'A'), binary);
  ASSERT_TRUE(full.FitsDataBuffer());
  const DataBuffer data = full.Data();
  EXPECT_EQ(data[0], 255);
  EXPECT_EQ(data[255], 0xAA);

  EXPECT_FALSE(ParseCommandLine("x:" + std::string(512, 'A'), binary).FitsDataBuffer());

  LineOptions ascii;
  EXPECT_TRUE(ParseCommandLine("x:" + std::string(kBufferSize - 1, '1'), ascii).FitsDataBuffer());
  EXPECT_FALSE(ParseCommandLine("x:" + std::string(kBufferSize, '1'), ascii).FitsDataBuffer());
  EXPECT_EQ(TextOf(ParseCommandLine("x:0A<cr>", ascii).Data()), "0A\r");
}

TEST(PrepareLine, SystemCommandLinesStayWhole) {
  const ParsedLine parsed = PrepareLine("::msg (hello): world", LineOptions{});
  EXPECT_TRUE(parsed.IsSystemCommand());
  EXPECT_EQ(parsed.command, "::msg (hello): world");
  EXPECT_TRUE(parsed.HasNoData());
  EXPECT_FALSE(parsed.remark.has_value());
  EXPECT_FALSE(PrepareLine("select:01", LineOptions{}).IsSystemCommand());
}

TEST(ClassifyLine, FormsAndMacroKeys) {
  EXPECT_EQ(ClassifyLine(""), LineKind::Empty);
  EXPECT_EQ(ClassifyLine("::sleep 5"), LineKind::SystemCommand);
  EXPECT_EQ(ClassifyLine("\"Tests:Read\""), LineKind::MacroCall);
  EXPECT_EQ(ClassifyLine("\"Tests:Read"), LineKind::Command);
  EXPECT_EQ(ClassifyLine("select"), LineKind::Command);

  EXPECT_EQ(MacroCallKey("\"Tests:Read\""), "Tests:Read");
  EXPECT_EQ(MacroCallKey("\"Te\"sts\""), "Tests");
  EXPECT_EQ(MacroCallKey("\""), "");
  EXPECT_EQ(MacroCallKey("select"), std::nullopt);
}

TEST(CommandNames, AllAreNamesOfTheLibraryTable) {
  for (std::string_view name : kTerminalCommandNames) EXPECT_NE(LookupCommand(name), 0) << name;
  for (std::string_view name : kCommandNamesTakingData) {
    EXPECT_NE(std::find(kTerminalCommandNames.begin(), kTerminalCommandNames.end(), name), kTerminalCommandNames.end())
        << name;
  }
}

TEST(CompleteCommandName, OnlyNamesThatTakeData) {
  EXPECT_EQ(CompleteCommandName("read block"), "read block:");
  EXPECT_EQ(CompleteCommandName("Write MasterKey"), "Write MasterKey:");
  EXPECT_EQ(CompleteCommandName("iso hltb"), "iso hltb:");
  EXPECT_EQ(CompleteCommandName("iso hlta"), std::nullopt);
  EXPECT_EQ(CompleteCommandName("select"), std::nullopt);
  EXPECT_EQ(CompleteCommandName("read block:"), std::nullopt);
}

TEST(CountLabels, CountCommandAndDataBytes) {
  struct Case {
    const char* text;
    const char* terminal;
  };
  const Case cases[] = {
      {"", "&Cmd:Data(0:0)"},
      {"select", "&Cmd:Data(6:0)"},
      {"read block:04", "&Cmd:Data(9:1)"},
      {"read block:0 4 1", "&Cmd:Data(9:1.5)"},
      {"x:<cr>", "&Cmd:Data(1:2)"},
      {"a:b:c", "&Cmd:Data(1:1.5)"},
      {"(note)rb:01", "&Cmd:Data(2:1)"},
      {"(a:b)rb", "&Cmd:Data(2:0)"},
      {"\"Tests:Read\"", "&Cmd:Data(0:0)"},
      {"\"Tests:Read\"x:0102", "&Cmd:Data(1:2)"},
      {"::sleep 100", "&Cmd:Data(10:0)"},
      {"::logview a:b", "&Cmd:Data(12:0)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalCountLabel(c.text), c.terminal) << c.text;
  }
  EXPECT_EQ(MacroCommandCountLabel("(step)read block:041"), "(Remark)Command:Data(9:1.5)");
  EXPECT_EQ(MacroCommandCountLabel(""), "(Remark)Command:Data(0:0)");
}

struct SystemCase {
  const char* line;
  SystemCommandKind kind;
  std::uint32_t milliseconds;
  const char* argument;
};

TEST(ParseSystemCommand, KeywordsInOrderArgumentsAsTyped) {
  const SystemCase cases[] = {
      {"::clearview", SystemCommandKind::ClearView, 0, ""},
      {"  ::ClearView \t", SystemCommandKind::ClearView, 0, ""},
      {"::clearviewx", SystemCommandKind::Unknown, 0, ""},
      {"::sleep 500", SystemCommandKind::Sleep, 500, ""},
      {"::sleep500", SystemCommandKind::Sleep, 500, ""},
      {"::SLEEP 1 000", SystemCommandKind::Sleep, 1000, ""},
      {"::sleep", SystemCommandKind::Sleep, 0, ""},
      {"::sleep 12ab", SystemCommandKind::Sleep, 12, ""},
      {"::sleep -5", SystemCommandKind::Sleep, 0, ""},
      {"::sleep 99999999999999999999", SystemCommandKind::Sleep, 0xFFFFFFFFu, ""},
      {"::MSG Hello World", SystemCommandKind::Message, 0, "Hello World"},
      {"::msgbox", SystemCommandKind::Message, 0, "box"},
      {"::msg   ", SystemCommandKind::Message, 0, ""},
      {"::logviewlog.txt", SystemCommandKind::LogView, 0, "log.txt"},
      {"::LogView  My Log.TXT ", SystemCommandKind::LogView, 0, "My Log.TXT"},
      {"::foo", SystemCommandKind::Unknown, 0, ""},
      {"::", SystemCommandKind::Unknown, 0, ""},
      {"::expect 04A1B2C3", SystemCommandKind::Expect, 0, ""},
      {"::EXPECT/x/", SystemCommandKind::Expect, 0, ""},
  };
  for (const SystemCase& c : cases) {
    const SystemCommand command = ParseSystemCommand(c.line);
    EXPECT_EQ(command.kind, c.kind) << c.line;
    EXPECT_EQ(command.sleepMilliseconds, c.milliseconds) << c.line;
    EXPECT_EQ(command.argument, c.argument) << c.line;
  }
}

// What "::expect" makes of its argument, and whether an answer as the log shows it meets it.
TEST(Expectation, TextOrPatternAgainstTheLoggedAnswer) {
  struct Case {
    const char* argument;
    std::optional<std::string> answer;  // none: nothing answered since the last command
    bool met;
    bool malformed;
  };
  const std::string longAnswer(kLongestMatchedAnswer + 1, 'A');
  const Case cases[] = {
      {" 04A1B2C3 ", "04A1B2C3", true, false},
      {"04A1B2C3", "04A1B2C3\n", true, false},
      {"04 A1", "04 A1 ", true, false},
      {"04a1b2c3", "04A1B2C3", false, false},  // the log's case counts
      {"04A1B2C3", "04A1B2C3 F", false, false},
      {"04A1B2C3", std::nullopt, false, false},  // a read that timed out is unknown
      {"Plenivox 1.1", "Plenivox 1.1", true, false},
      {"/^04A1/", "04A1B2C3", true, false},
      {"/B2/", "04A1B2C3", true, false},
      {"/^B2/", "04A1B2C3", false, false},
      {"/^[0-9A-F]{8}$/", "04A1B2C3", true, false},
      {"/.*/", std::nullopt, false, false},
      {"/A+$/", longAnswer, false, false},  // too long to hand to the regex engine
      {"04A1/", "04A1/", true, false},
      {"", "04A1B2C3", false, true},
      {"   ", "04A1B2C3", false, true},
      {"/", "/", false, true},
      {"/04A1", "/04A1", false, true},
      {"//", "04A1B2C3", false, true},
      {"/[/", "[", false, true},
      {"/(a/", "(a", false, true},
      {"/a{2,1}/", "aa", false, true},
  };
  for (const Case& c : cases) {
    const Expectation expectation = ParseExpectation(c.argument);
    EXPECT_EQ(!expectation.problem.empty(), c.malformed) << c.argument << " " << expectation.problem;
    EXPECT_EQ(ExpectationMet(expectation, c.answer), c.met) << c.argument;
  }
}

TEST(Expectation, FailureSaysWhatWasExpectedAndWhatCame) {
  EXPECT_EQ(ExpectationFailureText(ParseExpectation("04A1"), std::string("Plenivox 1.1\n")),
            "Expectation failed: expected \"04A1\" got \"Plenivox 1.1\"");
  EXPECT_EQ(ExpectationFailureText(ParseExpectation("/^04/"), std::nullopt),
            "Expectation failed: expected /^04/ got no answer");
  EXPECT_EQ(MalformedExpectationText(" ::expect /[/ ", ParseExpectation("/[/")).rfind("Malformed expectation \"::expect /[/\": the pattern is not", 0), 0u);
  EXPECT_EQ(ExpectationSummary(2, 3), "2 of 3 expectations met");
}

}  // namespace
}  // namespace tw
