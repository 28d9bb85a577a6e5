// tagwright-cli page KSW: a simulated logger's values printed as value lines and written as CSV,
// a logger started and read in one run, and settings the card cannot take, as separate
// processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

// Value lines come out in local time: the runs below use UTC.
class CliKswPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) savedTz_ = tz;
    ::setenv("TZ", "UTC", 1);
    WriteWholeFile(folder_ / "day.txt", "period 1350\nstart 1767225600\n21.5\n-5\n10\n");
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", savedTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }

  ScratchFolder folder_;
  bool hadTz_ = false;
  std::string savedTz_;
};

constexpr const char* kLines =
    "01.01.2026;00:00:00;21.500000\n"
    "01.01.2026;00:22:30;-5.000000\n"
    "01.01.2026;00:45:00;10.000000\n";

TEST_F(CliKswPage, GetTempPrintsTheValueLinesAndWritesThemAsCsv) {
  const CliRun run = RunCli("--simulate 'Plenivox 1.1' --card ksw:day.txt page KSW get-temp --csv out/values.csv",
                            folder_.Path());
  std::filesystem::create_directory(folder_ / "out");
  const CliRun written = RunCli("--simulate 'Plenivox 1.1' --card ksw:day.txt page --csv out/values.csv KSW get-temp",
                                folder_.Path());
  // A folder that does not exist takes no file.
  EXPECT_EQ(run.exitCode, 6) << run.err;
  EXPECT_NE(run.err.find("--csv out/values.csv"), std::string::npos) << run.err;

  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_NE(written.out.find(kLines), std::string::npos) << written.out;
  // Then the card's settings as items the verb takes back.
  EXPECT_NE(written.out.find("LowTemp=20.0\nHighTemp=30.0\nPeriode=1350\nPeak=0\n"), std::string::npos)
      << written.out;
  EXPECT_EQ(ReadWholeFile(folder_ / "out/values.csv"), std::string("Date;Time;Temperature [°C]\n") + kLines);
}

TEST_F(CliKswPage, StartAndReadInOneRun) {
  // Sample 0 (21 degrees) lies below a Low T. of 22: it is logged at once.
  const CliRun run = RunCli("--simulate 'Plenivox 1.1' --card ksw page KSW LowTemp=22 HighTemp=30 Periode=60 "
                            "start get-temp",
                            folder_.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Logger On\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(";21.000000\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Periode=60\n"), std::string::npos) << run.out;
}

struct KswCase {
  friend void PrintTo(const KswCase& c, std::ostream* out) { *out << c.arguments; }
  const char* name;
  const char* arguments;
  int exitCode;
  const char* err;  // must appear on stderr
};

class CliKswCase : public CliKswPage, public ::testing::WithParamInterface<KswCase> {};

TEST_P(CliKswCase, RefusesWithAMessage) {
  const KswCase& c = GetParam();
  std::filesystem::create_directory(folder_ / "folder.csv");
  WriteWholeFile(folder_ / "kept.csv", "kept");
  std::filesystem::create_symlink("kept.csv", folder_ / "link.csv");
  const CliRun run = RunCli(c.arguments, folder_.Path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  // A refused run writes no file, and never through the link.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "v.csv"));
  EXPECT_EQ(ReadWholeFile(folder_ / "kept.csv"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliKswCase,
    ::testing::Values(
        KswCase{"PeriodeZero", "--simulate 'Plenivox 1.1' --card ksw page KSW Periode=0 start", 6,
                "Periode \"0\" takes 1 to 65536 seconds."},
        KswCase{"LowAboveHigh", "--simulate 'Plenivox 1.1' --card ksw page KSW LowTemp=25 HighTemp=21 start", 6,
                "Low T. 25.0 °C lies above High T. 21.0 °C."},
        KswCase{"BelowTheSensor", "--simulate 'Plenivox 1.1' --card ksw page KSW LowTemp=-60 start", 6,
                "lie outside the sensor's range"},
        KswCase{"NoCard", "--simulate 'Plenivox 1.1' --card none page KSW get-temp", 6, "Can not select card!"},
        KswCase{"NoValues", "--simulate 'Plenivox 1.1' --card ksw page KSW get-temp", 6,
                "Can not get temperature values or no values available!"},
        KswCase{"CsvWithoutValues", "--simulate 'Plenivox 1.1' --card ksw page KSW stop --csv v.csv", 6,
                "--csv: no values were read"},
        KswCase{"CsvOntoAFolder", "--simulate 'Plenivox 1.1' --card ksw:day.txt page KSW get-temp --csv folder.csv", 6,
                "--csv folder.csv"},
        KswCase{"CsvAfterAFailedRead", "--simulate 'Plenivox 1.1' --card ksw page KSW get-temp --csv v.csv", 6,
                "--csv: no values were read"},
        KswCase{"CsvThroughALink", "--simulate 'Plenivox 1.1' --card ksw:day.txt page KSW get-temp --csv link.csv", 6,
                "is a symbolic link"},
        KswCase{"CsvWithoutFile", "--simulate 'Plenivox 1.1' page KSW get-temp --csv", 2, "--csv needs a FILE"},
        KswCase{"NoIso15693", "--simulate 'Zwyn 2.2' --card ksw page KSW get-temp", 2, "lacks \"use iso15693\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::test
