// tagwright-cli registers: listing, writing with reset and reopen, defaults, settings files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands/RegisterSettingsFile.h"
#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

// Run executes the CLI inside the scratch folder, so relative file names given in arguments land
// there. File gives the full path of such a name.
class CliRegistersTest : public ::testing::Test {
 protected:
  CliRun Run(const std::string& arguments) { return RunCli(arguments, folder_.Path()); }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  ScratchFolder folder_;
};

bool HasLine(const std::string& text, const std::string& line) {
  // Prepending "\n" lets the first line match, and the trailing "\n" requires a whole line. For
  // example, "b" in "a\nb\n" is found by searching for "\nb\n" in "\na\nb\n". A last line without
  // a newline is not found.
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

struct ListingCase {
  const char* family;
  std::vector<std::string> lines;   // each must be a whole line of the listing
  std::vector<std::string> absent;  // none of these may appear
};

// Entries in `lines` must match the listing's column layout exactly, blanks included. Entries in
// `absent` are substrings searched anywhere in stdout; for example, no Zwyn 2.3 register may show
// up for Zwyn 2.0.
TEST_F(CliRegistersTest, ListsTheRegistersOfTheFamily) {
  const ListingCase cases[] = {
      {"Zwyn 2.0",
       {"Reader: Zwyn 2.0", "Family code: 4", "active: 9600 Baud ASCII",
        "Tab      Slot   Label                    Address  Value  Default",
        "Reg. 1   1      Station ID               0Ah      01     01",
        "Reg. 1   2      Baud Rate                0Ch      00     00       9600 Baud",
        "Reg. 1   6      Type B Framing           12h      23     23",
        "Reg. 2   4      Sel. Time SR176          19h      10     10",
        "Prot. 1                                  0Bh      41     41",
        "         Bit 2  Protocol                          0               ASCII",
        "         Bit 7  ISO14443-4                        1",
        "Prot. 2                                  13h      00     00",
        "         Bit 6  Rst. Recov. Time Mult.            0",
        "Mode            Operation Mode           0Eh      FF     FF",
        "                SR176                             1"},
       {"Reg. 3", "Prot. 3", "Prot. 4", "Cmd Guard Time"}},
      {"Zwyn 2.3",
       {"Family code: 10", "Reg. 1   6      Type B Framing           12h      27     27",
        "Reg. 2   3      Sel. Time ISO14443B      18h      10     10",
        "Reg. 2   8      Page Count               1Fh      00     00",
        "Reg. 3   1      Cmd Guard Time           0Dh      20     20",
        "         Bit 8  Dis. ISO Error Handling           0",
        "Prot. 3                                  1Bh      00     00",
        "         Bit 2                                    0",
        "Prot. 4                                  20h      00     00",
        "         Bit 1  Dis. Read After Write             0"},
       {"Sel. Time ISO15693", "ICode"}},
  };
  for (const auto& c : cases) {
    // The family name is single-quoted because it contains a blank.
    const CliRun run = Run(std::string("--simulate '") + c.family + "' registers");
    EXPECT_EQ(run.exitCode, 0) << c.family << "\n" << run.err;
    for (const auto& line : c.lines) EXPECT_TRUE(HasLine(run.out, line)) << c.family << ": " << line << "\n" << run.out;
    for (const auto& text : c.absent) EXPECT_EQ(run.out.find(text), std::string::npos) << c.family << ": " << text;
  }
}

// Station ID, baud rate and framing change at the reset that follows the write; the reader is
// found again at its new settings, by this run and by the next.
TEST_F(CliRegistersTest, SetTakesEffectAfterTheResetAndReopen) {
  // A separate simulator process is used because the written settings must outlast each CLI run
  // and be found by the next one.
  const SimulatorProcess sim("--family 'Zwyn 2.3' --protocol ascii --baud 9600 --stations 1", folder_.Path());
  ASSERT_FALSE(sim.Port().empty());
  // No baud or protocol is given, so the CLI has to find the reader's settings itself.
  const std::string scan = "--port " + sim.Port() + " --fast --timeout 100 ";
  // Opened at the new settings without a scan; the reopen after a write still scans.
  const std::string binary = "--port " + sim.Port() + " --baud 115200 --protocol binary --fast --timeout 100 ";

  // Four registers are written in one call. The single output line reports the settings the reopen
  // found after baud rate 4 and Protocol 1.
  CliRun run = Run(scan + "registers set 'Station ID=02' 'baud rate=4' Protocol=1 AFI=12");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "active: 115200 Baud binary\n");

  run = Run(scan + "identify");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Protocol: binary\nBaud: 115200\n"), std::string::npos) << run.out;
  EXPECT_EQ(Run(binary + "stations").out, "2\n");
  // Register 0A holds the new station ID and 16h holds the AFI, as in the listing, so the expected
  // reads are 02 and 12.
  EXPECT_EQ(Run(binary + "--station 2 send 'read register:0A' 'read register:16'").out, "02\n12\n");

  // A station given on the command line follows the station ID the write gives the reader.
  run = Run(binary + "--station 2 registers set StationID=05");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Run(binary + "stations").out, "5\n");

  // Factory values: station 1, 9600 Baud, ASCII, AFI 00.
  run = Run(binary + "registers defaults");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "active: 9600 Baud ASCII\n");
  // The read uses the factory settings given explicitly, so it succeeds only if the defaults
  // really took effect.
  run = Run("--port " + sim.Port() + " --baud 9600 --protocol ascii registers");
  EXPECT_TRUE(HasLine(run.out, "Reg. 1   1      Station ID               0Ah      01     01")) << run.out;
  EXPECT_TRUE(HasLine(run.out, "Reg. 2   1      AFI                      16h      00     00")) << run.out;
}

TEST_F(CliRegistersTest, HighBaudRatesNeedTheOption) {
  const SimulatorProcess sim("--family 'Zwyn 2.0' --protocol ascii --baud 9600 --stations 1", folder_.Path());
  ASSERT_FALSE(sim.Port().empty());
  const std::string port = "--port " + sim.Port() + " --baud 9600 --protocol ascii ";

  // Station ID is in the same call as the refused baud rate. Its unchanged value afterwards shows
  // the whole call is refused, not just the baud rate.
  CliRun run = Run(port + "registers set 'Baud Rate=05' 'Station ID=03'");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("Attention: Only USB reader devices supporting higher baud rates!"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("--high-baud"), std::string::npos) << run.err;
  // Nothing was written.
  run = Run(port + "registers");
  EXPECT_TRUE(HasLine(run.out, "Reg. 1   2      Baud Rate                0Ch      00     00       9600 Baud")) << run.out;
  EXPECT_TRUE(HasLine(run.out, "Reg. 1   1      Station ID               0Ah      01     01")) << run.out;

  // With the option it is written (a pseudo-terminal runs any rate).
  run = Run("--simulate 'Zwyn 2.0' --fast --timeout 100 registers set 'Baud Rate=06' --high-baud");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "active: 460800 Baud ASCII\n");
}

TEST_F(CliRegistersTest, RefusesWhatItCannotWrite) {
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"registers set Bogus=01", "This reader has no register \"Bogus\""},
      {"registers set 'Cmd Guard Time=20'", "no register \"Cmd Guard Time\""},  // not on family 4
      {"registers set 1D=05", "no register \"1D\""},
      {"registers set 'Station ID=1FF'", "is not a byte in hex"},
      {"registers set AFI=xy", "is not a byte in hex"},
      {"registers set Protocol=2", "Protocol takes 0 to 1"},
      {"registers set 'Rst. Recov. Time Mult.=4'", "takes 0 to 3"},
      {"registers set 'Baud Rate=07'", "not a rate of this reader"},
      {"registers set", "needs at least one NAME=HEX"},
      {"registers set AFI", "takes NAME=HEX"},
      {"registers set AFI=01 --fast", "unknown option --fast"},
      {"registers frobnicate", "unknown registers action"},
      {"registers save", "needs a FILE"},
      {"registers load missing.cfg", "missing.cfg"},
      // Past the settings read limit: reported as too large, not as a missing section.
      {"registers load huge.cfg", "too large"},
      {"registers load pipe.cfg", "not a regular file"},
  };
  {
    // Seeking to 9 * 1024 * 1024 = 9437184 before the second write puts the [Register] section
    // only after that offset. The run must stop at the size, not report the section as missing.
    std::ofstream huge(File("huge.cfg"), std::ios::binary);
    huge << "[Terminal]\r\nLoop = 0\r\n\r\n";
    huge.seekp(9 * 1024 * 1024);
    huge << "[Register]\r\nRegister_0_0 = 01\r\n\r\n";
  }
  // A blocking open of a FIFO for reading waits for a writer that never comes, so this case
  // finishes only if the CLI refuses the FIFO.
  ASSERT_EQ(::mkfifo(File("pipe.cfg").c_str(), 0600), 0);
  for (const auto& c : cases) {
    // Every case runs against Zwyn 2.0, family 4, which is why a family-10 register such as Cmd
    // Guard Time is unknown here.
    const CliRun run = Run(std::string("--simulate 'Zwyn 2.0' ") + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    // Every refusal must leave stdout empty as well as exit with 2.
    EXPECT_EQ(run.out, "") << c.arguments;
  }
}

std::string RegisterSection(const std::string& file) {
  // Returns the text from the header through the blank line after it, including the final
  // "\r\n\r\n". For example, in "x[Register]\r\nA = 1\r\n\r\nrest", begin is 1, the blank line is
  // at 18, and the length is 18 + 4 - 1 = 21. A missing header gives an empty string.
  const std::size_t begin = file.find("[Register]\r\n");
  if (begin == std::string::npos) return {};
  return file.substr(begin, file.find("\r\n\r\n", begin) + 4 - begin);
}

TEST_F(CliRegistersTest, SaveAndLoadRoundTrip) {
  const SimulatorProcess sim("--family 'Zwyn 2.3' --protocol ascii --baud 9600 --stations 1", folder_.Path());
  ASSERT_FALSE(sim.Port().empty());
  const std::string port = "--port " + sim.Port() + " --fast --timeout 100 ";

  // A save from --simulate gives the factory values of this family as the baseline.
  ASSERT_EQ(Run("--simulate 'Zwyn 2.3' registers save first.cfg").exitCode, 0);
  std::string saved = ReadWholeFile(folder_ / "first.cfg");
  // rfind with position 0 succeeds only at the start, so this is a prefix test.
  ASSERT_EQ(saved.rfind("[Register]\r\nRegister_0_0 = 01\r\nRegister_0_1 = 00\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\r\nRegister_2_0 = 20\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nProtocol_0 = 41\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nOperationMode_1 = 00\r\n\r\n[StandardOperations]\r\n"), std::string::npos);

  // Edited as a user would: the first slot of "Reg. 3", a protocol byte, a key in lower case
  // without blanks.
  std::string edited = saved;
  // The replaced lengths equal the matched text, for example 17 for "Register_2_0 = 20", so only
  // that entry changes. The third edit puts 15 characters in place of 17.
  edited.replace(edited.find("Register_2_0 = 20"), 17, "Register_2_0 = 31");
  edited.replace(edited.find("Protocol_2 = 00"), 15, "Protocol_2 = 41");
  edited.replace(edited.find("Register_1_0 = 00"), 17, "register_1_0=12");
  WriteWholeFile(folder_ / "edited.cfg", edited);
  // The edited file goes to the separate simulator, so the save below reads its values back from
  // the reader.
  CliRun run = Run(port + "registers load edited.cfg");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "active: 9600 Baud ASCII\n");

  // Saving into an existing settings file replaces its register section and keeps the rest.
  WriteWholeFile(folder_ / "second.cfg", "[Terminal]\r\nLogTiming = 1\r\nLoop = 0\r\n\r\n"
                                         "[Register]\r\nRegister_0_0 = 09\r\n\r\n");
  ASSERT_EQ(Run(port + "registers save second.cfg").exitCode, 0);
  saved = ReadWholeFile(folder_ / "second.cfg");
  std::string expected = RegisterSection(edited);
  // The save writes the key back in its standard spelling. Matching the rest of the section shows
  // the lower-case key without blanks was accepted on load.
  expected.replace(expected.find("register_1_0=12"), 15, "Register_1_0 = 12");
  EXPECT_EQ(RegisterSection(saved), expected);
  EXPECT_NE(saved.find("[Terminal]\r\nLogTiming = 1\r\nLoop = 0\r\n\r\n"), std::string::npos) << saved;
  // The old value 09 from second.cfg's own section must be gone.
  EXPECT_EQ(saved.find("= 09"), std::string::npos);

  // A file without the section changes nothing.
  WriteWholeFile(folder_ / "none.cfg", "[Terminal]\r\nLoop = 1\r\n\r\n");
  run = Run(port + "registers load none.cfg");
  // Exit code 2 is used here, as for the other refused inputs.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("holds no [Register] section"), std::string::npos) << run.err;
}

// Under a 1 ms timeout the paced reader answers too late: no register value is known, and
// nothing may be written from the failed reads, to the reader or over a good file.
TEST_F(CliRegistersTest, FailedReadsWriteNothing) {
  // --pace slows the simulator's answers. good.cfg is saved first with the default timeout, so it
  // holds every value.
  const SimulatorProcess sim("--family 'Zwyn 2.3' --protocol ascii --baud 9600 --pace", folder_.Path());
  ASSERT_FALSE(sim.Port().empty());
  const std::string port = "--port " + sim.Port() + " --baud 9600 --protocol ascii ";
  ASSERT_EQ(Run(port + "registers save good.cfg").exitCode, 0);
  const std::string good = ReadWholeFile(folder_ / "good.cfg");
  WriteWholeFile(folder_ / "partial.cfg", "[Register]\r\nRegister_0_0 = 05\r\n\r\n");

  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"registers", "Their values are shown as ??."},
      {"registers set 'Station ID=05'", "Nothing was written."},
      {"registers set Protocol=1", "Nothing was written."},
      {"registers load partial.cfg", "Nothing was written."},
      {"registers save good.cfg", "\"good.cfg\" was not written."},
  };
  for (const auto& c : cases) {
    // With --timeout 1 every case must exit with 3 and name the unread registers, Prot. 1 among
    // them, before its own message.
    const CliRun run = Run(port + "--timeout 1 " + c.arguments);
    EXPECT_EQ(run.exitCode, 3) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find("These registers could not be read: "), std::string::npos) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find("Prot. 1"), std::string::npos) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
  }
  EXPECT_NE(Run(port + "--timeout 1 registers").out.find("      ??     "), std::string::npos);

  EXPECT_EQ(ReadWholeFile(folder_ / "good.cfg"), good);
  ASSERT_EQ(Run(port + "registers save after.cfg").exitCode, 0);
  // A fresh save with the normal timeout equal to good.cfg shows the failed runs changed nothing
  // in the reader.
  EXPECT_EQ(ReadWholeFile(folder_ / "after.cfg"), good) << "the reader's EEPROM is as it was";
}

// The reader vanishes while its registers are read: the rest is unknown, so nothing is
// written and the file is not replaced.
TEST_F(CliRegistersTest, ReaderKilledMidReadReplacesNothing) {
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"registers save good.cfg", "\"good.cfg\" was not written."},
      {"registers set 'Station ID=05'", "Nothing was written."},
  };
  for (const auto& c : cases) {
    // The simulator is created inside the loop because Kill ends it; its constructor removes the
    // shared folder's old port file.
    SimulatorProcess sim("--family 'Zwyn 2.3' --protocol ascii --baud 9600 --pace", folder_.Path());
    ASSERT_FALSE(sim.Port().empty());
    const std::string port = "--port " + sim.Port() + " --baud 9600 --protocol ascii ";
    ASSERT_EQ(Run(port + "registers save good.cfg").exitCode, 0);
    const std::string good = ReadWholeFile(folder_ / "good.cfg");

    // --trace writes the byte trace to stderr, which lets the loop below see when the reads have
    // begun.
    BackgroundCli cli(port + "--trace " + c.arguments, folder_.Path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting for ">>rp0A<<" places the kill inside the register reads. After 10 s the kill comes
    // anyway.
    while (cli.Err().find(">>rp0A<<") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sim.Kill();
    // An end not reached within 30 s returns -2 and fails the exit-code check.
    const CliRun run = cli.Wait(std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, 3) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find("These registers could not be read: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    EXPECT_EQ(ReadWholeFile(folder_ / "good.cfg"), good) << c.arguments;
  }
}

// Saving into a file replaces its register section and nothing else: text before the first
// section, sections of other programs and the program's other sections stay byte for byte.
TEST(RegisterSettingsFileTest, ReplacesOnlyTheRegisterSection) {
  // The rows show the rules. An empty file gets the section. A last line without a break gets
  // "\r\n". "[Registers]" is another section, so the section is appended after it. A header with
  // blanks or in lower case, in a file with LF-only breaks, is still replaced up to the next
  // section or the end. Text after a header on its line starts the next section. Only the first of
  // two [Register] sections is replaced.
  const std::string section = "[Register]\r\nRegister_0_0 = 01\r\n\r\n";
  const struct {
    const char* file;
    std::string saved;
  } rows[] = {
      {"", section},
      {"notes\r\n", "notes\r\n" + section},
      {"notes", "notes\r\n" + section},
      {"[Registers]\r\nX = 1\r\n", "[Registers]\r\nX = 1\r\n" + section},
      {"Before\r\n[Notes]\r\nfree = text\r\n\r\n[Register]\r\nRegister_0_0 = 09\r\n\r\n[Terminal]\r\nLoop = 0\r\n",
       "Before\r\n[Notes]\r\nfree = text\r\n\r\n" + section + "[Terminal]\r\nLoop = 0\r\n"},
      {"[Terminal]\nLoop = 1\n[ register ]\nregister_0_0=09", "[Terminal]\nLoop = 1\n" + section},
      {"[Register][Terminal]\r\nLoop = 1\r\n", section + "[Terminal]\r\nLoop = 1\r\n"},
      {"[Register]\r\nA = 1\r\n[Register]\r\nB = 2\r\n", section + "[Register]\r\nB = 2\r\n"},
  };
  for (const auto& row : rows) {
    // ReplaceRegisterSection is called directly, with no CLI process.
    EXPECT_EQ(cli::RegisterSettingsFile::ReplaceRegisterSection(row.file, section), row.saved) << row.file;
  }
}

TEST_F(CliRegistersTest, SaveKeepsWhatItDoesNotOwn) {
  const std::string before = "Settings of line 3, do not lose\r\n";
  const std::string notes = "[Notes]\r\nReader = on the bench\r\n\r\n";
  const std::string terminal = "[Terminal]\r\nLogTiming = 1\r\nMacro Folder = My  Macros\r\n\r\n";
  // The [Terminal] entry with a double blank must also come back byte for byte.
  WriteWholeFile(folder_ / "kept.cfg", before + notes + "[Register]\r\nRegister_0_0 = 09\r\n\r\n" + terminal);
  const CliRun run = Run("--simulate 'Zwyn 2.0' registers save kept.cfg");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string saved = ReadWholeFile(folder_ / "kept.cfg");
  EXPECT_EQ(saved.rfind(before + notes + "[Register]\r\nRegister_0_0 = 01\r\n", 0), 0u) << saved;
  // ends_with shows that the kept section follows directly after the register section's last
  // entry.
  EXPECT_TRUE(saved.ends_with("OperationMode_1 = 00\r\n\r\n" + terminal)) << saved;

  // What is not a regular file is neither read nor replaced.
  std::filesystem::create_directory(folder_ / "folder.cfg");
  ASSERT_EQ(::mkfifo(File("fifo.cfg").c_str(), 0600), 0);
  // Both names must be refused with exit 2 and left in place.
  for (const char* name : {"folder.cfg", "fifo.cfg"}) {
    const CliRun refused = Run(std::string("--simulate 'Zwyn 2.0' registers save ") + name);
    EXPECT_EQ(refused.exitCode, 2) << name;
    EXPECT_NE(refused.err.find(std::string(name) + "\" is not a regular file"), std::string::npos) << refused.err;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "folder.cfg"));
  EXPECT_TRUE(std::filesystem::is_fifo(folder_ / "fifo.cfg"));
}

// With no register table known, the listing only warns and exits 0, while defaults is refused with
// exit 2.
TEST_F(CliRegistersTest, UnknownFirmwareHasNoRegisters) {
  // This firmware answers no station query: it is opened manually.
  const std::string reader = "--simulate 'KORVATIN 0.12b' --baud 9600 --protocol ascii ";
  CliRun run = Run(reader + "registers");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("No register table is known for the firmware \"KORVATIN 0.12b\""), std::string::npos)
      << run.err;
  run = Run(reader + "registers defaults");
  EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
}  // namespace tw::test
