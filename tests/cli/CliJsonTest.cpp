// tagwright-cli --json (each command's document parsed back) and --port given more than once
// (three simulated readers at once, one of them stopped mid-run).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CommandRun.h"
#include "cli/JsonReport.h"
#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

bool Contains(const Json& lines, const std::string& part) {
  for (const Json& line : lines) {
    if (line.is_string() && line.get<std::string>().find(part) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  for (const std::string& each : Lines(text)) count += each == line ? 1 : 0;
  return count;
}

constexpr const char* kMacros =
    "[Tests:CheckFails]\r\nversion\r\n::expect Zwyn\r\nread register:0A\r\n::expect 01\r\n::msg checked\r\n\r\n"
    "[Tests:Slow]\r\nversion\r\n::sleep 40\r\nread register:0A\r\n::msg end of pass\r\n\r\n";

class CliJsonTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteWholeFile(folder_ / "Tagwright.mac", kMacros); }

  ScratchFolder folder_;
};

struct JsonCase {
  std::string arguments;  // after "--json"
  int exitCode;
  std::function<void(const Json&)> check;
};

// Each command's document: the keys the README lists, with what the reader answered.
TEST_F(CliJsonTest, EveryCommandPrintsOneDocument) {
  const SimulatorProcess binary("--family 'Zwyn 2.1' --protocol binary --baud 115200 --status-prefix", folder_.Path());
  ASSERT_FALSE(binary.Port().empty());
  const std::vector<JsonCase> cases{
      {"--simulate 'Zwyn 2.3' identify", 0,
       [](const Json& d) {
         EXPECT_EQ(d["reader"], "Zwyn 2.3");
         EXPECT_EQ(d["family"], "Zwyn 2");
         EXPECT_EQ(d["protocol"], "ascii");
         EXPECT_EQ(d["baud"], 9600);
         EXPECT_EQ(d["device_id"].get<std::string>().size(), 10u);
         EXPECT_TRUE(d["port"].get<std::string>().starts_with("/dev/pts/"));
       }},
      {"--simulate stations", 0, [](const Json& d) { EXPECT_EQ(d["stations"], Json::array({1})); }},
      {"list", 0,
       [](const Json& d) {
         EXPECT_TRUE(d["port"].is_null());
         EXPECT_TRUE(d["ports"].is_array());
         EXPECT_TRUE(d["pcsc_readers"].is_array());
       }},
      {"list --verbose", 0,
       [](const Json& d) {
         for (const Json& port : d["ports"]) {
           EXPECT_TRUE(port["path"].is_string()) << port;
           EXPECT_TRUE(port["can_open"].is_boolean()) << port;
           EXPECT_EQ(port["can_open"].get<bool>(), port["problem"].is_null()) << port;
         }
       }},
      {"--simulate registers", 0,
       [](const Json& d) {
         EXPECT_EQ(d["reader"], "Plenivox 1.1");
         EXPECT_EQ(d["line"], "active: 9600 Baud ASCII");
         ASSERT_FALSE(d["registers"].empty());
         EXPECT_EQ(d["registers"][0], Json::parse(R"({"tab": "Reg. 1", "slot": 1, "label": "Station ID",
                                                     "address": "0Ah", "value": "01", "default": "01"})"));
         ASSERT_FALSE(d["protocol"].empty());
         EXPECT_EQ(d["protocol"][0]["bits"][1]["label"], "Protocol");
         EXPECT_EQ(d["protocol"][0]["bits"][1]["value"], false);  // ASCII
         EXPECT_TRUE(d["card_types"].is_array());
       }},
      {"--simulate 'Zwyn 2.0' registers set 'Timeout Value=14'", 0,
       [](const Json& d) {
         EXPECT_EQ(d["line"], "active: 9600 Baud ASCII");
         EXPECT_EQ(d["mismatches"], Json::array());
       }},
      // A command, one without an answer, a message: the answers carry command, data and error.
      {"--simulate --timeout 100 send version 'use tagit' 'read register:0A' '::msg done'", 3,
       [](const Json& d) {
         ASSERT_EQ(d["answers"].size(), 3u) << d;
         const Json& version = d["answers"][0];
         EXPECT_EQ(version["command"], "version");
         EXPECT_EQ(version["data"], "Plenivox 1.1");
         EXPECT_EQ(version["text"], true);
         EXPECT_TRUE(version["status"].is_null());
         EXPECT_GE(version["response_ms"].get<double>(), 0.0);
         EXPECT_TRUE(version["error"].is_null());
         const Json& silent = d["answers"][1];
         EXPECT_EQ(silent["command"], "use tagit");
         EXPECT_TRUE(silent["data"].is_null());
         EXPECT_EQ(silent["error"], "No answer received within timeout. Increase timeout.");
         EXPECT_EQ(d["answers"][2]["command"], "read register");
         EXPECT_EQ(d["answers"][2]["sent"], "0A");
         EXPECT_EQ(d["answers"][2]["data"], "01");
         EXPECT_EQ(d["messages"], Json::array({"done"}));
         EXPECT_TRUE(Contains(d["errors"], "No answer received within timeout."));
       }},
      // Binary answers: hex data and the status byte.
      {"--port " + binary.Port() + " --baud 115200 --protocol binary send version", 0,
       [](const Json& d) {
         const Json& version = d["answers"].at(0);
         EXPECT_EQ(version["data"], "5A 77 79 6E 20 32 2E 31");  // "Zwyn 2.1"
         EXPECT_EQ(version["text"], false);
         EXPECT_TRUE(version["status"].is_string()) << version;
         EXPECT_EQ(version["status"].get<std::string>().size(), 2u);
       }},
      {"--simulate macro Tests:CheckFails", 7,
       [](const Json& d) {
         EXPECT_EQ(d["expectations"], Json::parse(R"({"met": 1, "total": 2})"));
         EXPECT_EQ(d["answers"].size(), 2u);
         EXPECT_EQ(d["messages"], Json::array({"checked"}));
         EXPECT_TRUE(Contains(d["errors"], "Expectation failed: expected \"Zwyn\" got \"Plenivox 1.1\""));
       }},
      // A page: its commands with their answers (what it sent is not shown: it may be a key),
      // its messages, and the fields a read filled.
      {"--simulate 'Zwyn 2.2' --card wiegand page Wiegand login read", 0,
       [](const Json& d) {
         EXPECT_EQ(d["fields"]["UserKey"], "A1B2C3D4E5F6");
         EXPECT_TRUE(Contains(d["messages"], "Wiegand Administration card successfully read!"));
         int reads = 0;
         for (const Json& answer : d["answers"]) {
           EXPECT_TRUE(answer["sent"].is_null()) << answer;
           if (answer["command"] == "read block") {
             ++reads;
             EXPECT_EQ(answer["data"].get<std::string>().size(), 32u) << answer;
           }
         }
         EXPECT_EQ(reads, 3);
       }},
      // Failures still give a document, and the message is on stderr as well.
      {"--port /nonexistent/ttyUSB9 identify", 4,
       [](const Json& d) {
         EXPECT_EQ(d["port"], "/nonexistent/ttyUSB9");
         EXPECT_FALSE(d.contains("reader"));
         EXPECT_EQ(d["errors"].at(0), "Can not open communication device!");
       }},
  };
  for (const JsonCase& c : cases) {
    const CliRun run = RunCli("--json " + c.arguments, folder_.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
    ASSERT_TRUE(Json::accept(run.out)) << c.arguments << "\n" << run.out;
    const Json document = Json::parse(run.out);
    EXPECT_EQ(document["exit_code"], c.exitCode) << c.arguments;
    EXPECT_FALSE(document.contains("output")) << c.arguments << "\n" << document;
    // Every line the document lists as an error was written to stderr too.
    for (const Json& line : document["errors"]) {
      EXPECT_NE(run.err.find(line.get<std::string>()), std::string::npos) << c.arguments << "\n" << run.err;
    }
    c.check(document);
  }
}

// Answers are matched to their exchange; text that is not UTF-8 never breaks the document.
TEST(JsonReportTest, AnswersBelongToTheirExchange) {
  cli::JsonReport report("send", "/dev/pts/\xff");
  const std::uint8_t noise[] = {'A', 0xFF, 'B'};
  const std::uint8_t ok[] = {'O', 'K'};
  report.Answer(noise, true, std::nullopt);  // unasked
  report.ExchangeStarted("version", {}, true);
  report.ExchangeFailed("No answer received within timeout. Increase timeout.");
  report.Answer(ok, true, std::nullopt);  // late: not the failed command's answer
  report.ExchangeStarted("rb", {}, false);
  const std::uint8_t status = 0x01;
  report.Answer(ok, false, status);
  report.ResponseTimed(1.234);
  report.Answer(ok, true, std::nullopt);  // a second answer stands on its own
  report.Finish(3, {"No answer received within timeout. Increase timeout."}, "");

  const cli::Json& answers = report.Document()["answers"];
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_TRUE(answers[0]["command"].is_null());
  EXPECT_EQ(answers[0]["data"], "A<FF>B");
  EXPECT_EQ(answers[1]["command"], "version");
  EXPECT_TRUE(answers[1]["data"].is_null());
  EXPECT_TRUE(answers[2]["command"].is_null());
  EXPECT_EQ(answers[2]["data"], "OK");
  EXPECT_EQ(answers[3]["command"], "rb");
  EXPECT_EQ(answers[3]["data"], "4F 4B");
  EXPECT_EQ(answers[3]["status"], "01");
  EXPECT_EQ(answers[3]["response_ms"], 1.23);
  EXPECT_TRUE(answers[4]["command"].is_null());

  std::ostringstream printed;
  EXPECT_NO_THROW(cli::PrintJson(report.Document(), printed));
  EXPECT_TRUE(Json::accept(printed.str())) << printed.str();
}

TEST(WorseExitCodeTest, AReaderThatCannotBeReachedOutranksAFailedCheck) {
  const struct {
    int a, b, worse;
  } cases[] = {{0, 7, 7}, {7, 6, 6}, {6, 3, 3}, {3, 1, 1}, {1, 5, 5}, {5, 4, 4}, {4, 2, 2}, {0, 0, 0}, {4, 7, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(cli::WorseExitCode(c.a, c.b), c.worse) << c.a << " " << c.b;
    EXPECT_EQ(cli::WorseExitCode(c.b, c.a), c.worse) << c.b << " " << c.a;
  }
}

TEST_F(CliJsonTest, RefusedCombinations) {
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"--json des 00 00", "--json is for identify, stations, list, registers, send, macro and page"},
      {"--port /dev/null --port /dev/null identify", "--port /dev/null is named twice"},
      {"--port /dev/a --port /dev/b list", "--port more than once is for"},
      {"--port /dev/a --port /dev/b upload x.efw", "--port more than once is for"},
      {"--port /dev/a --port /dev/b --log-rtf x.rtf send version", "--log-rtf takes the log of one reader"},
      {"--port /dev/a --simulate identify", "name one device"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.arguments, folder_.Path());
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
  }
}

// A batch of readers: the same macro on three at once; the second is pulled mid-run. The
// other two finish every pass, the output says whose each line is, and the exit code says
// that a device went away.
TEST_F(CliJsonTest, SeveralPortsRunAtOnceAndOneFailingStopsNoOther) {
  constexpr int kPasses = 25;
  for (const bool json : {false, true}) {
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    std::string ports;
    for (int i = 0; i < 3; ++i) {
      sims.push_back(std::make_unique<SimulatorProcess>(i == 1 ? "--family 'Zwyn 2.1'" : "", folder_.Path()));
      ASSERT_FALSE(sims.back()->Port().empty());
      ports += " --port " + sims.back()->Port();
    }
    const std::string a = sims[0]->Port();
    const std::string b = sims[1]->Port();
    const std::string c = sims[2]->Port();
    BackgroundCli cli(std::string(json ? "--json --trace" : "") + " --timeout 100" + ports +
                          " macro Tests:Slow --loop " + std::to_string(kPasses),
                      folder_.Path());
    // Pulled once every reader has been heard from: by its answers in the text run; the JSON
    // run prints at the end, so there by its byte trace on stderr.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    auto started = [&] {
      const std::string heard = json ? cli.Err() : cli.Out();
      const std::string mark = json ? ": >>" : ": end of pass";
      return heard.find(a + mark) != std::string::npos && heard.find(b + mark) != std::string::npos &&
             heard.find(c + mark) != std::string::npos;
    };
    while (!started() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    sims[1]->Kill();
    const CliRun run = cli.Wait(30s);
    EXPECT_EQ(run.exitCode, 4) << run.err;

    if (!json) {
      for (const std::string& line : Lines(run.out)) {
        EXPECT_TRUE(line.starts_with(a + ": ") || line.starts_with(b + ": ") || line.starts_with(c + ": ")) << line;
      }
      for (const std::string& line : Lines(run.err)) EXPECT_TRUE(line.starts_with(b + ": ")) << line;
      EXPECT_EQ(CountLines(run.out, a + ": end of pass"), kPasses);
      EXPECT_EQ(CountLines(run.out, c + ": end of pass"), kPasses);
      EXPECT_LT(CountLines(run.out, b + ": end of pass"), kPasses);
      EXPECT_EQ(CountLines(run.out, a + ": Plenivox 1.1"), kPasses);
      EXPECT_NE(run.err.find(b + ": The communication device is gone!"), std::string::npos) << run.err;
      continue;
    }
    ASSERT_TRUE(Json::accept(run.out)) << run.out;
    const Json documents = Json::parse(run.out);
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0]["port"], a);
    EXPECT_EQ(documents[1]["port"], b);
    EXPECT_EQ(documents[2]["port"], c);
    for (const int i : {0, 2}) {
      EXPECT_EQ(documents[i]["exit_code"], 0) << documents[i]["errors"];
      EXPECT_EQ(documents[i]["messages"].size(), static_cast<std::size_t>(kPasses));
      EXPECT_EQ(documents[i]["answers"].size(), static_cast<std::size_t>(2 * kPasses));
    }
    EXPECT_EQ(documents[1]["exit_code"], 4);
    EXPECT_TRUE(Contains(documents[1]["errors"], "The communication device is gone!")) << documents[1];
  }
}

// Ctrl+C stops every reader's endless macro after its current exchange, and the run ends well.
TEST_F(CliJsonTest, InterruptStopsEveryReader) {
  const SimulatorProcess first("", folder_.Path());
  const SimulatorProcess second("--family 'Zwyn 2.1'", folder_.Path());
  ASSERT_FALSE(first.Port().empty());
  ASSERT_FALSE(second.Port().empty());
  BackgroundCli cli("--port " + first.Port() + " --port " + second.Port() + " macro Tests:Slow --loop 0",
                    folder_.Path());
  const auto limit = std::chrono::steady_clock::now() + 20s;
  auto heard = [&] {
    const std::string out = cli.Out();
    return out.find(first.Port() + ": end of pass") != std::string::npos &&
           out.find(second.Port() + ": end of pass") != std::string::npos;
  };
  while (!heard() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
  cli.Signal(SIGINT);
  const CliRun run = cli.Wait(20s);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GE(CountLines(run.out, second.Port() + ": Zwyn 2.1"), 1) << run.out;
}

}  // namespace
}  // namespace tw::test
