// Starting, stopping and reaching the pseudo-terminal.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

std::filesystem::path scratchDir() {
  auto dir = std::filesystem::temp_directory_path() / ("tw-sim-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(PtyLifecycle, StopHangsUpTheClient) {
  SimLine line(oneReader(readerSpec("Zwyn 2.0")));
  ASSERT_TRUE(line.ready());
  EXPECT_EQ(line.client->ask("v"), "Zwyn 2.0");
  line.sim.stop();
  EXPECT_FALSE(line.sim.running());
  pollfd p{line.client->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_NE(p.revents & POLLHUP, 0);
  line.sim.stop();  // a second stop does nothing
}

TEST(PtyLifecycle, StartsOnceAndStopsWithoutStart) {
  PtySimulator never(oneReader(readerSpec("Zwyn 2.0")));
  never.stop();
  EXPECT_TRUE(never.slavePath().empty());

  PtySimulator sim(oneReader(readerSpec("Zwyn 2.0")));
  ASSERT_TRUE(sim.start());
  EXPECT_FALSE(sim.start());
  EXPECT_TRUE(sim.running());
}

TEST(PtyLifecycle, ClientCanCloseAndReopenWithItsSettingsKept) {
  SimLine line(oneReader(readerSpec("Zwyn 2.0", false, 1, 57600)), 57600);
  ASSERT_TRUE(line.ready());
  EXPECT_EQ(line.client->ask("g"), "01");
  line.client.reset();
  PtyClient again(line.sim.slavePath(), 57600);
  ASSERT_TRUE(again.isOpen());
  EXPECT_EQ(again.ask("g"), "01");
}

TEST(PtyLifecycle, LinkPointsAtTheTerminalWhileServing) {
  const auto dir = scratchDir();
  const auto link = dir / "reader-link";
  BusOptions options = oneReader(readerSpec("QVR 1.0"));
  options.linkPath = link.string();
  {
    PtySimulator sim(options);
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.slavePath());
    PtyClient client(link.string());
    ASSERT_TRUE(client.isOpen());
    EXPECT_EQ(client.ask("v"), "QVR 1.0");
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  std::filesystem::remove_all(dir);
}

TEST(PtyLifecycle, LinkNeverReplacesAnExistingFile) {
  const auto dir = scratchDir();
  const auto file = dir / "precious";
  std::ofstream(file) << "keep me";
  BusOptions options = oneReader(readerSpec("QVR 1.0"));
  options.linkPath = file.string();
  PtySimulator sim(options);
  EXPECT_FALSE(sim.start());
  EXPECT_FALSE(sim.running());
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
  std::filesystem::remove_all(dir);
}

TEST(PtyLifecycle, PacedAnswersArriveWhole) {
  BusOptions options;
  options.readers = {readerSpec("Zwyn 2.1", true, 1), readerSpec("Zwyn 2.1", true, 2)};
  options.paceAtLineRate = true;
  SimLine line(options);
  ASSERT_TRUE(line.ready());
  line.client->write(binaryCommand(0xFF, "v"));
  EXPECT_EQ(line.client->readFrame(), textBytes("Zwyn 2.1"));
  EXPECT_EQ(line.client->readFrame(), textBytes("Zwyn 2.1"));
}

}  // namespace
}  // namespace tw::sim::test
