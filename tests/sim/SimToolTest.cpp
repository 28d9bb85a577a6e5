// The tagwright-sim program: prints its terminal, serves, stops on SIGTERM.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PtyClient.h"

extern char** environ;

namespace tw::sim::test {
namespace {

// Runs the tool with its stdout on a pipe.
class SimTool {
 public:
  explicit SimTool(std::vector<std::string> args) {
    args.insert(args.begin(), TAGWRIGHT_SIM_TOOL);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, TAGWRIGHT_SIM_TOOL, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~SimTool() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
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
};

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
  client.write(binaryCommand(9, "s"));
  EXPECT_EQ(client.readFrame(), (std::vector<std::uint8_t>{0x00, 0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(tool.finish(SIGTERM), 0);
}

TEST(SimTool, HelpAndBadOptions) {
  SimTool help({"--help"});
  EXPECT_EQ(help.firstLine(), "Usage: tagwright-sim [options]");
  EXPECT_EQ(help.finish(0), 0);

  const std::vector<std::vector<std::string>> bad{
      {"--protocol", "serial"}, {"--stations", "0"}, {"--stations", "1,x"}, {"--card", "123"}, {"--baud"}, {"--what"}};
  for (const auto& args : bad) {
    SimTool tool(args);
    EXPECT_EQ(tool.firstLine(), "") << args.front();
    EXPECT_EQ(tool.finish(0), 2) << args.front();
  }
}

}  // namespace
}  // namespace tw::sim::test
