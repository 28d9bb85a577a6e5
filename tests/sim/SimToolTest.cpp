// The tagwright-sim program: prints its terminal, serves, stops on SIGTERM.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "sim/FirmwareFile.h"
#include "tests/sim/PtyClient.h"

// Declared here so posix_spawn can pass the test's own environment to the tool.
extern char** environ;

namespace tw::sim::test {
namespace {

// Runs the tool with its stdout (and, when asked, its stderr) on a pipe, and when asked its
// stdin on another.
class SimTool {
 public:
  // argv[0] is the tool path, and argv points into args, which stays alive until posix_spawn has
  // copied it. The child's stdout, and stderr when withErrors is set, go to the pipe's write end,
  // and the child closes the read end.
  explicit SimTool(std::vector<std::string> args, bool withErrors = false, bool withInput = false) {
    args.insert(args.begin(), TAGWRIGHT_SIM_TOOL);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // On failure the object stays with pid_, out_ and in_ at -1, so finish returns -1 and the
    // destructor does nothing.
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int input[2] = {-1, -1};
    // The stdin pipe is made only when asked; the child reads from input[0] and closes the write
    // end it inherits.
    if (withInput && ::pipe(input) == 0) {
      posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
      posix_spawn_file_actions_addclose(&actions, input[1]);
    }
    if (posix_spawn(&pid_, TAGWRIGHT_SIM_TOOL, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
    // The parent keeps only the write end of the input pipe in in_, or -1 when none was made.
    if (input[0] >= 0) ::close(input[0]);
    in_ = input[1];
  }
  // A tool still running is killed with SIGKILL and reaped; finish sets pid_ to -1, so a tool
  // already waited for is left alone.
  ~SimTool() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    closeInput();
  }

  // Fails the test unless the whole line was written in one call.
  void send(std::string_view line) { ASSERT_EQ(::write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size())); }
  // Closing stdin gives the tool end of input; a second call does nothing more since in_ is then
  // -1.
  void closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Output up to the first line end, or everything until the program ends.
  std::string firstLine() {
    std::string line;
    char c = 0;
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1 || ::read(out_, &c, 1) != 1 || c == '\n') break;
      line.push_back(c);
    }
    return line;
  }

  // Exit status after `signal` (0 = none sent), or -1.
  int finish(int signal) {
    if (pid_ <= 0) return -1;
    if (signal != 0) ::kill(pid_, signal);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10'000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
};

// Two stations, 4 and 9, with a status prefix: the "g" sent to station FFh is answered by both,
// each frame starting with status 00h.
TEST(SimTool, ServesAStationBusUntilTerminated) {
  SimTool tool({"--family", "Zwyn 2.1", "--protocol", "binary", "--baud", "19200", "--stations", "4,9",
                "--status-prefix", "--card", "0A0B0C0D"});
  const auto path = tool.firstLine();
  ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
  PtyClient client(path, 19200);
  ASSERT_TRUE(client.isOpen());
  client.write(binaryCommand(0xFF, "g"));
  EXPECT_EQ(client.readFrame(), (std::vector<std::uint8_t>{0x00, 0x04}));
  EXPECT_EQ(client.readFrame(), (std::vector<std::uint8_t>{0x00, 0x09}));
  // Select at station 9 returns the status byte followed by the UID given with --card.
  client.write(binaryCommand(9, "s"));
  EXPECT_EQ(client.readFrame(), (std::vector<std::uint8_t>{0x00, 0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(tool.finish(SIGTERM), 0);
}

TEST(SimTool, HelpAndBadOptions) {
  SimTool help({"--help"});
  EXPECT_EQ(help.firstLine(), "Usage: tagwright-sim [options]");
  EXPECT_EQ(help.finish(0), 0);

  // The folder is removed and made again so files from an earlier run cannot change the results.
  const std::string folder = ::testing::TempDir() + "sim_tool_bad_options";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string password = folder + "/password.txt";
  std::ofstream(password) << "pw\n";
  const std::string efw = folder + "/firmware.efw";
  // A valid one-chunk firmware file for password "pw", plus a copy one byte short of a whole
  // chunk.
  const auto file = *makeFirmwareFile(std::vector<std::uint8_t>(kFirmwareChunkSize, 0x11), "pw");
  std::ofstream(efw, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  const std::string truncated = folder + "/truncated.efw";
  std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size() - 1));
  const std::string wrongPassword = folder + "/wrong.txt";
  std::ofstream(wrongPassword) << "other\n";
  const std::string fifo = folder + "/fifo";
  // The fifo serves as a path that exists but is no regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Private, so that no warning comes before the message.
  ::chmod(password.c_str(), 0600);
  ::chmod(wrongPassword.c_str(), 0600);

  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } bad[] = {
      {{"--protocol", "serial"}, 2, "--protocol takes ascii or binary"},
      {{"--stations", "0"}, 2, "--stations takes IDs from 1 to 254"},
      {{"--stations", "1,x"}, 2, "--stations takes IDs from 1 to 254"},
      {{"--card", "123"}, 2, "--card takes 8, 14 or 20 hex digits"},
      {{"--card", "sparkle"}, 2, "\"sparkle\" is no card type"},
      {{"--card", "typeb:1122"}, 2, "the UID of a typeb card is 8 hex digits"},
      {{"--card-file", folder, "--stations", "1,2"}, 2, "--card-file serves one station only"},
      {{"--card-file", folder}, 1, "is not a regular file"},
      {{"--card-file", fifo}, 1, "is not a regular file"},
      {{"--baud"}, 2, "missing value after --baud"},
      {{"--what"}, 2, "unknown option --what"},
      {{"--frob", "1"}, 2, "unknown option --frob"},
      {{"--firmware", efw}, 2, "--firmware and --password-file go together"},
      {{"--password-file", password}, 2, "--firmware and --password-file go together"},
      // A firmware file the bootloader would take must be one an upload takes.
      {{"--firmware", folder, "--password-file", password}, 1, "is not a regular file"},
      {{"--firmware", "/dev/zero", "--password-file", password}, 1, "is not a regular file"},
      {{"--firmware", truncated, "--password-file", password}, 1, "whole 256-byte chunks"},
      {{"--firmware", efw, "--password-file", fifo}, 1, "is not a regular file"},
      {{"--firmware", efw, "--password-file", wrongPassword}, 1, "the password does not open"},
  };
  // stderr goes to the same pipe, so the first line read is the error message. Usage errors are
  // expected to exit with 2 and file problems with 1.
  for (const auto& c : bad) {
    SimTool tool(c.args, true);
    const std::string line = tool.firstLine();
    EXPECT_NE(line.find(c.message), std::string::npos) << c.args.front() << ": " << line;
    EXPECT_EQ(tool.finish(0), c.exitCode) << c.args.front();
  }
}

// Lines on standard input swap the card while the simulator serves; other lines are reported
// and the end of the input changes nothing.
TEST(SimTool, ControlLinesSwapTheCard) {
  // Stdin is piped so the test can send control lines while the client talks to the reader.
  SimTool tool({"--family", "Plenivox 1.1", "--card", "typeb"}, false, true);
  const auto path = tool.firstLine();
  ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
  PtyClient client(path, 9600);
  ASSERT_TRUE(client.isOpen());
  // A "typeb" card given without a UID selects as 820DE174.
  EXPECT_EQ(client.ask("s"), "820DE174");
  const struct {
    const char* line;
    const char* confirmation;  // nullptr: refused on stderr, nothing on stdout
    const char* select;
  } rows[] = {
      {"card classic4k:0A0B0C0D\n", "card classic4k 0A0B0C0D", "0A0B0C0D"},
      {"flip the card\n", nullptr, "0A0B0C0D"},
      {"card sparkle\n", nullptr, "0A0B0C0D"},
      {"card jewel:01020304\n", "card jewel 01020304", "01020304"},
      {"card none\r\n", "card none", "N"},
      {"card 11223344\n", "card classic1k 11223344", "11223344"},
      {"card iso15693\n", "card iso15693 E004015012345678", "E004015012345678"},
      {"ksw advance 60\n", nullptr, "E004015012345678"},  // no logger in the field
      {"card ksw\n", "card ksw E05A100012345678", "E05A100012345678"},
  };
  for (const auto& row : rows) {
    tool.send(row.line);
    // A refused line changes nothing; the next confirmation shows it was read.
    if (row.confirmation == nullptr) continue;
    EXPECT_EQ(tool.firstLine(), row.confirmation) << row.line;
    EXPECT_EQ(client.ask("s"), row.select) << row.line;
  }
  // A started logger logs as "ksw advance" moves its clock: limits no temperature lies
  // within, one sample a minute, so an hour brings 61 values.
  EXPECT_EQ(client.ask("t0A0F13A10000" "3B00" "FFFF" "FFFF"), "00");
  // Each of these is refused on stderr with nothing on stdout, so the next line read is the
  // confirmation of the valid advance.
  for (const char* refused : {"ksw advance\n", "ksw advance soon\n", "ksw advance -5\n", "ksw advance 99999999999\n"}) {
    tool.send(refused);
  }
  tool.send("ksw advance 3600\n");
  EXPECT_EQ(tool.firstLine(), "ksw advanced 3600");
  // The answer is expected to begin with 00003D; 3Dh is the 61 values the hour should bring.
  EXPECT_EQ(client.ask("t020F13A2").value_or("").substr(0, 6), "00003D");
  // Closing stdin leaves the simulator serving, as the "v" below shows.
  tool.closeInput();
  EXPECT_EQ(client.ask("v"), "Plenivox 1.1");
  EXPECT_EQ(tool.finish(SIGTERM), 0);
}

// --card-file keeps the card between runs: a write in one run is read in the next; a file that
// is no card file is refused and left as it was.
TEST(SimTool, CardFileKeepsTheCardBetweenRuns) {
  const std::string folder = ::testing::TempDir() + "sim_tool_card_file";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string card = folder + "/card.txt";
  const std::string key = "5D2E91C7A03F";
  const std::string data = "00112233445566778899AABBCCDDEEFF";
  // The first run writes block 81h after logging in to sector 20h; the second run only reads it,
  // so the data can only come from the card file.
  for (int run = 0; run < 2; ++run) {
    SimTool tool({"--family", "Zwyn 2.2", "--card", "classic4k:0A0B0C0D", "--card-file", card});
    const auto path = tool.firstLine();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    PtyClient client(path, 9600);
    ASSERT_TRUE(client.isOpen());
    client.write("l20AA" + key);
    EXPECT_EQ(client.readLine(), "L");
    if (run == 0) {
      EXPECT_EQ(client.ask("wb81" + data), data);
    }
    EXPECT_EQ(client.ask("rb81"), data) << run;
    EXPECT_EQ(tool.finish(SIGTERM), 0);
  }
  // The card file written by the runs starts with the line "tagwright card".
  std::ifstream stored(card);
  std::string header;
  std::getline(stored, header);
  EXPECT_EQ(header, "tagwright card");

  const std::string malformed = folder + "/malformed.txt";
  const std::string malformedText = "tagwright card\ntype classic1k\nuid 11223344\n00 0011\n";
  std::ofstream(malformed) << malformedText;
  const std::string link = folder + "/link.txt";
  std::filesystem::create_symlink(card, link);
  // Both refusals quote the path on stderr and exit with 1.
  for (const std::string& refused : {malformed, link}) {
    SimTool tool({"--card-file", refused}, true);
    EXPECT_NE(tool.firstLine().find("\"" + refused + "\""), std::string::npos) << refused;
    EXPECT_EQ(tool.finish(0), 1) << refused;
  }
  // The refused file keeps its exact text, and the link is still a link rather than being replaced
  // by a file.
  std::ifstream again(malformed);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), malformedText);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// With --firmware and --password-file the bootloader takes that file, so a whole update can be
// tried with the shipped tools.
TEST(SimTool, BootloaderTakesTheFirmwareFileGiven) {
  const std::string folder = ::testing::TempDir() + "sim_tool_firmware";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> plain(2 * kFirmwareChunkSize);
  // Two chunks of a repeating pattern, byte i being i * 7 + 3 reduced to 8 bits.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto file = *makeFirmwareFile(plain, "Tagwright-42");
  const std::string efw = folder + "/firmware.efw";
  std::ofstream(efw, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  const std::string password = folder + "/password.txt";
  std::ofstream(password) << "Tagwright-42\n";

  SimTool tool({"--protocol", "binary", "--firmware", efw, "--password-file", password});
  const auto path = tool.firstLine();
  ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
  PtyClient client(path, 9600);
  ASSERT_TRUE(client.isOpen());
  // The "%" command with these data bytes is expected to answer "BL".
  client.write(binaryCommand(1, "%", {0x02, 0x5C, 0x3E, 0x91, 0xA7}));
  EXPECT_EQ(client.readFrame(), bytesOf("BL"));

  for (std::size_t chunk = 0; chunk < 2; ++chunk) {
    const auto first = plain.begin() + static_cast<std::ptrdiff_t>(chunk * kFirmwareChunkSize);
    // Each frame is the first 249 bytes of its chunk; in the first frame byte 0 is set to 06h. The
    // first frame is expected to answer "W" and the second "R".
    std::vector<std::uint8_t> frame(first, first + 249);
    if (chunk == 0) frame[0] = 0x06;
    client.write(binaryCommand(1, "", frame));
    EXPECT_EQ(client.readFrame(), bytesOf(chunk == 0 ? "W" : "R")) << chunk;
  }
  EXPECT_EQ(tool.finish(SIGTERM), 0);
}

}  // namespace
}  // namespace tw::sim::test
