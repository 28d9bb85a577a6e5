#include "terminal/LogDocument.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "tests/terminal/TempFolder.h"

namespace tw {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

const std::string kEmpty =
    R"({\rtf1\ansi{\fonttbl{\f0\fswiss\fprq2\fcharset0 Tahoma;}}{\colortbl ;\red0\green0\blue0;\red128\green128\blue128;\red0\green0\blue255;\red255\green0\blue0;\red0\green128\blue0;\red0\green0\blue128;}\uc1\f0\fs16})";

// The document with `body` in place of the closing brace.
std::string Document(const std::string& body) { return kEmpty.substr(0, kEmpty.size() - 1) + body + "}"; }

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

class RecordingListener : public LogListener {
 public:
  void LogAppended(std::span<const LogRun> runs) override {
    for (const LogRun& run : runs) {
      text += run.text;
      colours += std::string(run.text.size(), static_cast<char>('0' + run.colour));
    }
    ++appends;
  }
  void LogCleared() override {
    text.clear();
    colours.clear();
    ++clears;
  }
  std::string text;
  std::string colours;  // one digit per character of `text`
  int appends = 0;
  int clears = 0;
};

TEST(LogDocument, StartsAsTheEmptyDocument) {
  LogDocument log;
  EXPECT_EQ(log.Rtf(), kEmpty);
  EXPECT_EQ(std::string(LogDocument::kEmptyDocument), kEmpty);
  EXPECT_EQ(log.PlainText(), "");
}

TEST(LogDocument, ColourCodeOnlyWhenTheColourChanges) {
  LogDocument log;
  log.AppendLog("abc", kLogBlack);
  log.AppendLog("def", kLogBlack);
  EXPECT_EQ(log.Rtf(), Document(R"(\cf1 abc\par def\par)"));
  log.AppendLog("late", kLogRed);
  log.AppendLog("ok", kLogBlack);
  EXPECT_EQ(log.Rtf(), Document(R"(\cf1 abc\par def\par\cf4 late\par\cf1 ok\par)"));
  EXPECT_EQ(log.PlainText(), "abc\ndef\nlate\nok\n");
}

TEST(LogDocument, ClearViewWritesTheColourAgain) {
  LogDocument log;
  log.AppendLog("abc", kLogBlue);
  log.ClearLog();
  EXPECT_EQ(log.Rtf(), kEmpty);
  EXPECT_EQ(log.PlainText(), "");
  EXPECT_EQ(log.RunCount(), 0u);
  log.AppendLog("abc", kLogBlue);
  EXPECT_EQ(log.Rtf(), Document(R"(\cf3 abc\par)"));
}

TEST(LogDocument, EveryColourIndexAndItsCode) {
  const struct {
    int colour;
    const char* code;
  } cases[] = {{0, "\\cf1"}, {1, "\\cf2"}, {2, "\\cf3"}, {3, "\\cf4"}, {4, "\\cf5"},
               {5, "\\cf6"}, {6, "\\cf1"}, {-1, "\\cf1"}, {255, "\\cf1"}};
  for (const auto& c : cases) {
    LogDocument log;
    log.AppendLog("t", c.colour);
    EXPECT_EQ(log.Rtf(), Document(std::string(c.code) + " t\\par")) << c.colour;
  }
}

TEST(LogDocument, CrLfMakesParagraphsOfTheSameColour) {
  LogDocument log;
  log.AppendLog("a\r\nb", kLogGrey);
  EXPECT_EQ(log.Rtf(), Document(R"(\cf2 a\par\pard b\par)"));
  EXPECT_EQ(log.PlainText(), "a\nb\n");
}

TEST(LogDocument, RemarkOpensTheParagraphAndIsUsedOnce) {
  LogDocument log;
  log.SetPendingRemark("(my note)");
  log.AppendLog("OK", kLogBlack);
  log.AppendLog("next", kLogBlack);
  EXPECT_EQ(log.Rtf(), Document(R"(\pard\cf5 (my note)\cf1 OK\par next\par)"));
  EXPECT_EQ(log.PlainText(), "(my note)OK\nnext\n");
  EXPECT_EQ(log.PendingRemark(), "");
}

TEST(LogDocument, RemarkFollowedBySameColourShowsTheSeparatingBlank) {
  LogDocument log;
  log.SetPendingRemark("(r)");
  log.AppendLog("x", kLogGreen);
  EXPECT_EQ(log.Rtf(), Document(R"(\pard\cf5 (r) x\par)"));
  EXPECT_EQ(log.PlainText(), "(r) x\n");
}

TEST(LogDocument, NothingToLogKeepsTheRemarkPending) {
  LogDocument log;
  log.SetPendingRemark("(r)");
  log.AppendLog("", kLogBlack);
  log.AppendLog(std::span<const std::uint8_t>(), kLogBlack);
  EXPECT_EQ(log.Rtf(), kEmpty);
  EXPECT_EQ(log.PendingRemark(), "(r)");
}

struct StatusCase {
  std::uint8_t statusMode;
  std::uint8_t lastStatus;
  std::vector<std::uint8_t> bytes;
  const char* body;
  std::string plain;
};

TEST(LogDocument, StatusByteChoosesTheDisplayForm) {
  const StatusCase cases[] = {
      // d = 1: first byte as a character and a blank, the rest in hex.
      {2, 0x02, {0x41, 0x01}, R"(\cf6 02 \cf1 A 01 \par)", "02 A 01 \n"},
      // d = 2: every byte as a character.
      {2, 0x04, {0x41, 0x42}, R"(\cf6 04 \cf1 AB\par)", "04 AB\n"},
      // d = 3 and d = 0: hexadecimal.
      {2, 0x06, {0x41, 0x42}, R"(\cf6 06 \cf1 41 42 \par)", "06 41 42 \n"},
      {2, 0x01, {0x41}, R"(\cf6 01 \cf1 41 \par)", "01 41 \n"},
      // No status byte: hexadecimal, nothing in navy.
      {2, 0xFF, {0x41, 0x00}, R"(\cf1 41 00 \par)", "41 00 \n"},
      {1, 0x04, {0x41}, R"(\cf1 41 \par)", "41 \n"},
      {0, 0x04, {0x41}, R"(\cf1 41 \par)", "41 \n"},
      // Characters that would break the document are escaped.
      {2, 0x04, {'{', '\\', '}', 0x00, 0xE9}, R"(\cf6 04 \cf1 \{\\\}\'00\'e9\par)", std::string("04 {\\}\0\xE9\n", 9)},
  };
  for (const StatusCase& c : cases) {
    LogDocument log;
    log.SetStatusMode(c.statusMode);
    log.SetLastStatus(c.lastStatus);
    log.AppendLog(c.bytes, kLogBlack);
    EXPECT_EQ(log.Rtf(), Document(c.body)) << c.body;
    EXPECT_EQ(log.PlainText(), c.plain) << c.body;
  }
}

TEST(LogDocument, ReceiveBufferInEitherFraming) {
  LogDocument log;
  log.AppendReceived(TextData("OK"), true, kLogBlack);
  log.AppendReceived(CountedData(Bytes({0x12, 0x34})), false, kLogBlack);
  log.AppendReceived(CountedData({}), false, kLogBlack);
  EXPECT_EQ(log.PlainText(), "OK\n12 34 \n");
}

TEST(LogDocument, TextThatLooksLikeRtfStaysText) {
  LogDocument log;
  log.AppendLog(R"(a{b}\par c)", kLogBlack);
  EXPECT_EQ(log.Rtf(), Document(R"(\cf1 a\{b\}\\par c\par)"));
  EXPECT_EQ(log.PlainText(), "a{b}\\par c\n");
}

// What an RTF reader shows for the body of a document, with the colour of every character.
struct Shown {
  std::string text;
  std::string colours;
};

Shown ReadBody(const std::string& rtf) {
  Shown shown;
  const std::string header = kEmpty.substr(0, kEmpty.size() - 1);
  EXPECT_EQ(rtf.compare(0, header.size(), header), 0);
  EXPECT_EQ(rtf.back(), '}');
  const std::string body = rtf.substr(header.size(), rtf.size() - header.size() - 1);
  char colour = '0';
  const auto show = [&](char c) {
    shown.text += c;
    shown.colours += colour;
  };
  const auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '{' || c == '}') {
      ADD_FAILURE() << "unescaped brace at " << i;
    } else if (c == '\r' || c == '\n') {
    } else if (c != '\\') {
      show(c);
    } else if (body[i + 1] == '\'') {
      show(static_cast<char>(hex(body[i + 2]) * 16 + hex(body[i + 3])));
      i += 3;
    } else if (!std::isalpha(static_cast<unsigned char>(body[i + 1]))) {
      show(body[++i]);
    } else {
      std::size_t end = i + 1;
      while (std::isalpha(static_cast<unsigned char>(body[end]))) ++end;
      const std::string word = body.substr(i + 1, end - i - 1);
      std::size_t numberEnd = end;
      while (std::isdigit(static_cast<unsigned char>(body[numberEnd]))) ++numberEnd;
      const std::string number = body.substr(end, numberEnd - end);
      if (word == "cf") colour = static_cast<char>('0' + std::stoi(number) - 1);
      if (word == "par") show('\n');
      i = numberEnd < body.size() && body[numberEnd] == ' ' ? numberEnd : numberEnd - 1;
    }
  }
  return shown;
}

// Random entries of every kind: the plain text, the runs a view receives and the document
// must always show the same characters in the same colours.
TEST(LogDocument, ViewRunsPlainTextAndDocumentAgree) {
  std::mt19937 random(20240601);
  const std::string alphabet = "ab \r\n\r\n{}\\()\t\x01\xE9";
  LogDocument log;
  RecordingListener view;
  log.SetListener(&view);
  for (int entry = 0; entry < 3000; ++entry) {
    if (random() % 97 == 0) log.ClearLog();
    if (random() % 5 == 0) log.SetPendingRemark(random() % 2 ? "(r)" : "");
    log.SetStatusMode(static_cast<std::uint8_t>(random() % 3));
    log.SetLastStatus(random() % 4 == 0 ? 0xFF : static_cast<std::uint8_t>(random() % 8));
    const int colour = static_cast<int>(random() % 8) - 1;
    if (random() % 2) {
      std::string text(random() % 6, ' ');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      log.AppendLog(text, colour);
    } else {
      std::vector<std::uint8_t> bytes(random() % 4);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
      log.AppendLog(bytes, colour);
    }
    if (entry % 100 == 0 || entry == 2999) {
      const Shown shown = ReadBody(log.Rtf());
      ASSERT_EQ(shown.text, log.PlainText()) << "entry " << entry;
      ASSERT_EQ(shown.colours, view.colours) << "entry " << entry;
      ASSERT_EQ(view.text, log.PlainText()) << "entry " << entry;
      std::string fromRuns;
      for (const LogRun& run : log.RunsFrom(0)) fromRuns += run.text;
      ASSERT_EQ(fromRuns, log.PlainText()) << "entry " << entry;
    }
  }
  EXPECT_GT(view.clears, 0);
}

TEST(LogDocument, ViewGetsOnlyTheNewRunsOfEachAppend) {
  LogDocument log;
  log.AppendLog("before the view", kLogBlack);
  RecordingListener view;
  log.SetListener(&view);
  const std::size_t seen = log.RunCount();
  log.SetStatusMode(2);
  log.SetLastStatus(0x06);
  log.SetPendingRemark("(r)");
  log.AppendLog(Bytes({0x01}), kLogBlack);
  EXPECT_EQ(view.appends, 1);
  EXPECT_EQ(view.text, "(r)06 01 \n");
  EXPECT_EQ(view.colours, "4445550000");
  const std::vector<LogRun> late = log.RunsFrom(seen);
  ASSERT_EQ(late.size(), 3u);
  EXPECT_EQ(late[1].text, "06 ");
  EXPECT_EQ(late[1].colour, kLogNavy);
  log.ClearLog();
  EXPECT_EQ(view.clears, 1);
}

class LogFileTest : public ::testing::Test {
 protected:
  static std::tm Moment() {
    std::tm moment{};
    moment.tm_mday = 5;
    moment.tm_mon = 2;
    moment.tm_year = 124;
    moment.tm_hour = 14;
    moment.tm_min = 7;
    moment.tm_sec = 9;
    return moment;
  }
  static constexpr const char* kDateLine = "*** 05.03.2024 14:07:09 LogView ***\r\n\r\n";
  TempFolder folder_;
  LogDocument log_;
};

TEST_F(LogFileTest, EmptyLogWritesOnlyTheDateLine) {
  ASSERT_TRUE(log_.SaveLogText(folder_ / "log.txt", Moment()));
  EXPECT_EQ(ReadBytes(folder_ / "log.txt"), kDateLine);
}

TEST_F(LogFileTest, DumpsAppendWithCrLfLines) {
  WriteBytes(folder_ / "log.txt", "earlier\r\n");
  log_.SetPendingRemark("(r)");
  log_.AppendLog("abc", kLogBlack);
  log_.AppendLog("x\r\ny", kLogRed);
  ASSERT_TRUE(log_.SaveLogText(folder_ / "log.txt", Moment()));
  ASSERT_TRUE(log_.SaveLogText(folder_ / "log.txt", Moment()));
  const std::string dump = std::string("(r)abc\r\nx\r\ny\r\n") + kDateLine;
  EXPECT_EQ(ReadBytes(folder_ / "log.txt"), "earlier\r\n" + dump + dump);
}

TEST_F(LogFileTest, LongLogDumpsWhole) {
  const std::string line(1000, 'q');
  for (int i = 0; i < 300; ++i) log_.AppendLog(line, kLogBlack);
  ASSERT_TRUE(log_.SaveLogText(folder_ / "log.txt", Moment()));
  const std::string dump = ReadBytes(folder_ / "log.txt");
  EXPECT_EQ(dump.size(), 300 * (line.size() + 2) + std::string(kDateLine).size());
  EXPECT_EQ(dump.substr(0, 1002), line + "\r\n");
}

TEST_F(LogFileTest, UnopenableFilesAreSkippedWithoutBlocking) {
  log_.AppendLog("abc", kLogBlack);
  EXPECT_FALSE(log_.SaveLogText(folder_ / "missing" / "log.txt", Moment()));
  EXPECT_FALSE(log_.SaveLogText(folder_.path(), Moment()));
  EXPECT_FALSE(log_.SaveLogText("", Moment()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));

  // Nobody reads this pipe: opening it for writing must not wait for a reader.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  auto dumped = std::async(std::launch::async, [this] { return log_.SaveLogText(folder_ / "pipe", Moment()); });
  if (dumped.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Give the blocked open its reader so that the test can end.
    const int reader = ::open((folder_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    dumped.wait();
    if (reader >= 0) ::close(reader);
    FAIL() << "dumping to a pipe blocked";
  }
  EXPECT_FALSE(dumped.get());
}

TEST_F(LogFileTest, SavesTheRtfDocument) {
  log_.AppendLog("abc", kLogRed);
  ASSERT_TRUE(log_.SaveRtf(folder_ / "log.rtf"));
  EXPECT_EQ(ReadBytes(folder_ / "log.rtf"), log_.Rtf());
  EXPECT_FALSE(log_.SaveRtf(folder_ / "missing" / "log.rtf"));
}

}  // namespace
}  // namespace tw
