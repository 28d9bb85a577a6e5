// tagwright-cli update-firmware as a user runs it, against tagwright-sim serving a reader whose
// bootloader takes the test's firmware file: the whole update from the running firmware, and
// the refusals (password, PIN, no confirmation, a bootloader that refuses the file), each
// leaving a reader that the next command finds as it was or back on its firmware.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/FirmwareFile.h"
#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

constexpr std::string_view kPassword = "Cli-Update-7";
constexpr std::string_view kReader = "--family 'Plenivox 1.1' --protocol binary --baud 115200 --stations 1";
constexpr std::string_view kOpen = "--baud 115200 --protocol binary --timeout 300";

struct UpdateCase {
  std::string name;
  bool simulatorTakesFile;   // tagwright-sim started with --firmware
  std::string password;
  std::string pinLine;       // empty: no --pin-file (the preset)
  bool yes;
  int exitCode;
  std::string out;
  std::string err;           // a part of stderr
  bool readerOnFirmware;     // identify afterwards finds the firmware, not the bootloader
};

void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

// Without a controlling terminal, as from a script or a service.
CliRun RunDetached(const std::string& arguments, const ScratchFolder& folder) {
  const std::string out = (folder / ".update-out").string();
  const std::string err = (folder / ".update-err").string();
  // setsid -w starts the CLI in a new session with no controlling terminal and waits for it, so
  // the status returned is the CLI's own. Standard input comes from /dev/null, and both output
  // streams go to files in the scratch folder that are read back afterwards.
  const std::string command = "cd '" + folder.Path().string() + "' && setsid -w " + TAGWRIGHT_CLI + " " + arguments +
                              " >'" + out + "' 2>'" + err + "' </dev/null";
  const int status = std::system(command.c_str());
  // A process that did not exit normally, for example one killed by a signal, reports -1, which no
  // case expects.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
}

class CliUpdateFirmwareTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(CliUpdateFirmwareTest, RunsThePagesUpdate) {
  const UpdateCase& c = GetParam();
  ScratchFolder folder;
  // The test uses five pages of 256 bytes. Adding i / 256 keeps the pages from repeating: byte 0
  // is 0, while byte 256 is (1792 + 1) mod 256 = 1.
  std::vector<std::uint8_t> plain(5 * 256);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  // The file is sealed with kPassword, so only the cases that pass that same password in the
  // password file can have it accepted.
  const auto file = *sim::makeFirmwareFile(plain, kPassword);
  WriteWholeFile(folder / "update.efw", {file.begin(), file.end()});
  WriteWholeFile(folder / "simulator-password", std::string(kPassword) + "\n");
  WriteWholeFile(folder / "password", c.password + "\n");
  // The pin file is written for every case, but it is only named on the command line when pinLine
  // is not empty.
  WriteWholeFile(folder / "pin", c.pinLine + "\n");
  // Both password files are narrowed to owner read and write before either process reads them.
  std::filesystem::permissions(folder / "password", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::permissions(folder / "simulator-password",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  std::string simulatorArguments(kReader);
  // Without --firmware the simulated bootloader has no file of its own to accept, which is the
  // setup of BootloaderRefusesTheFile.
  if (c.simulatorTakesFile) {
    simulatorArguments += " --firmware '" + (folder / "update.efw").string() + "' --password-file '" +
                          (folder / "simulator-password").string() + "'";
  }
  SimulatorProcess simulator(simulatorArguments, folder.Path());
  // An empty port means the simulator did not come up, so the case stops before the CLI runs.
  ASSERT_FALSE(simulator.Port().empty());

  std::string arguments = "--port " + simulator.Port() + " " + std::string(kOpen) +
                          " update-firmware update.efw --password-file password";
  if (!c.pinLine.empty()) arguments += " --pin-file pin";
  // Without --yes, and with no terminal to ask, the update must stop with exit code 2 before
  // touching the reader.
  if (c.yes) arguments += " --yes";
  const CliRun run = RunDetached(arguments, folder);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out, c.out);
  // An empty expected fragment is always found, at position 0, so the cases with "" put no demand
  // on stderr.
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(kPassword), std::string::npos);
  // Stderr must contain neither the password nor the PIN of PinFromAFile, whatever the outcome of
  // the case.
  EXPECT_EQ(run.err.find("5C3E91A7"), std::string::npos);

  // A second, separate process checks the state the update left behind: the family name means the
  // reader is on its firmware, and "Bootloader" means it was left in the bootloader.
  const CliRun identify = RunDetached("--port " + simulator.Port() + " " + std::string(kOpen) + " identify", folder);
  EXPECT_NE(identify.out.find(c.readerOnFirmware ? "Plenivox 1.1" : "Bootloader"), std::string::npos)
      << identify.out << identify.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUpdateFirmwareTest,
    ::testing::Values(
        UpdateCase{"FromTheFirmwareWithThePreset", true, std::string(kPassword), "", true, 0, "Upload complete!\n",
                   "20 %\n40 %\n60 %\n80 %\n", true},
        UpdateCase{"PinFromAFile", true, std::string(kPassword), "5C3E91A7", true, 0, "Upload complete!\n", "", true},
        UpdateCase{"WrongPassword", true, "Wrong-Password", "", true, 1, "",
                   "Password incorrect or invalid firmware file!", true},
        UpdateCase{"WrongPin", true, std::string(kPassword), "5C3E91A8", true, 1, "",
                   "Error activating Bootloader!\r\nBe sure the PIN Code is correct!", true},
        UpdateCase{"NoConfirmationWithoutTerminal", true, std::string(kPassword), "", false, 2, "",
                   "No terminal to confirm the update: use --yes.", true},
        UpdateCase{"BootloaderRefusesTheFile", false, std::string(kPassword), "", true, 1, "",
                   "Firmware type does not match with modul type!", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tw::test
