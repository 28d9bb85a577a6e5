// The dump engine against the simulator in this process, where the test can change the card
// in the field between two exchanges: 4K layout, a card pulled or swapped mid-dump.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cli/commands/MifareDumper.h"
#include "readerlib/ReaderApi.h"
#include "sim/PtySimulator.h"

namespace tw::cli {
namespace {

const std::vector<std::uint8_t> kUid{0x04, 0xA1, 0xB2, 0xC3};

// The library's reader on the simulator's line; `afterExchange` runs after each answer.
class LibraryLink final : public DumpLink {
 public:
  explicit LibraryLink(Reader* reader) : reader_(reader) {}
  bool IsAscii() const override { return IsBinaryProtocol(GetReaderPort(reader_)) == 0; }
  DataBuffer Exchange(std::string_view name, const DataBuffer& data) override {
    DataBuffer answer{};
    Transceive(reader_, name, data, answer);
    ++exchanges;
    if (afterExchange) afterExchange(exchanges);
    return answer;
  }
  bool LineAlive() const override { return IsPortAlive(GetReaderPort(reader_)); }

  int exchanges = 0;
  std::function<void(int)> afterExchange;

 private:
  Reader* reader_;
};

class MifareDumperTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    sim::ReaderSpec spec;
    spec.version = "Plenivox 1.1";
    spec.binary = GetParam();
    spec.baudRate = 115200;
    sim::BusOptions options;
    options.readers = {spec};
    simulator_ = std::make_unique<sim::PtySimulator>(options);
    ASSERT_TRUE(simulator_->start());
    port_ = OpenReaderPort(simulator_->slavePath(), 0, PortSettings{115200, static_cast<std::uint8_t>(GetParam())});
    reader_ = IdentifyReader(port_, 1, 0);
    SetReceiveMode(port_, kReceiveNormal);
    link_ = std::make_unique<LibraryLink>(reader_);
  }
  void TearDown() override {
    ReleaseReader(reader_);
    ClosePort(port_);
  }
  sim::ReaderModel& Model() { return simulator_->reader(0); }

  std::unique_ptr<sim::PtySimulator> simulator_;
  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
  std::unique_ptr<LibraryLink> link_;
};

TEST_P(MifareDumperTest, FourKCardHasEightSectorsOfSixteenBlocksAtTheTop) {
  sim::Card card = sim::Card::classic4k(kUid, sim::Card::factoryKey());
  card.blocks[128][0] = 0x80;
  card.blocks[200][0] = 0xC8;
  card.blocks[254][15] = 0xFE;
  Model().placeCard(card);

  const DumpOutcome outcome = MifareDumper(*link_, DefaultMifareKeys()).Run(MifareSize::k4K);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  ASSERT_EQ(outcome.dump.sectors.size(), 40u);
  EXPECT_EQ(outcome.dump.sectors[31].blocks.size(), 4u);
  EXPECT_EQ(outcome.dump.sectors[32].blocks.size(), 16u);
  EXPECT_EQ(outcome.dump.sectors[39].blocks.size(), 16u);
  const std::string image = DumpImage(outcome.dump);
  ASSERT_EQ(image.size(), 4096u);
  EXPECT_EQ(image[128 * 16], '\x80');
  EXPECT_EQ(image[200 * 16], '\xC8');
  EXPECT_EQ(image[254 * 16 + 15], '\xFE');
  // Every block of the card is read, none is left out.
  for (const SectorDump& sector : outcome.dump.sectors) {
    for (const auto& block : sector.blocks) EXPECT_TRUE(block.has_value());
  }
}

// The reader refuses logins to sectors a 1K card does not have ("?"): one try each, then on.
TEST_P(MifareDumperTest, FourKDumpOfAOneKCardTriesEachMissingSectorOnce) {
  Model().placeCard(sim::Card::classic(kUid, sim::Card::factoryKey()));
  const DumpOutcome outcome = MifareDumper(*link_, DefaultMifareKeys()).Run(MifareSize::k4K);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  for (unsigned sector = 0; sector < 40; ++sector) {
    const SectorDump& entry = outcome.dump.sectors[sector];
    EXPECT_EQ(entry.keyA.has_value(), sector < 16) << sector;
    for (const auto& block : entry.blocks) EXPECT_EQ(block.has_value(), sector < 16) << sector;
  }
  // 1K: a select, then per sector two logins and four reads; each missing sector: a select
  // and one login.
  EXPECT_LE(link_->exchanges, 1 + 16 * 6 + 24 * 2);
}

// A failure mid-dump ends it with the reason and no dump, never with blocks of two cards.
TEST_P(MifareDumperTest, CardPulledOrSwappedMidDumpEndsTheDump) {
  const struct {
    const char* name;
    DumpOutcome::Failure failure;
    const char* message;
  } cases[] = {
      {"pulled", DumpOutcome::Failure::kNoCard, "The card left the field while "},
      {"swapped", DumpOutcome::Failure::kCardChanged, "Another card came into the field during the dump"},
  };
  for (const auto& c : cases) {
    sim::Card card = sim::Card::classic(kUid, sim::Card::factoryKey());
    Model().placeCard(card);
    const bool swap = std::string(c.name) == "swapped";
    link_->exchanges = 0;
    link_->afterExchange = [&](int exchange) {
      if (exchange != 20) return;
      if (swap) {
        Model().placeCard(sim::Card::classic({0x01, 0x02, 0x03, 0x04}, sim::Card::factoryKey()));
      } else {
        Model().removeCard();
      }
    };
    // A wrong key first makes the dump select the card again in every sector.
    const MifareKey keys[] = {{1, 2, 3, 4, 5, 6}, DefaultMifareKeys()[0]};
    const DumpOutcome outcome = MifareDumper(*link_, keys).Run(MifareSize::k1K);
    EXPECT_EQ(outcome.failure, c.failure) << c.name;
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.name << ": " << outcome.message;
    EXPECT_TRUE(outcome.dump.sectors.empty()) << c.name;
    EXPECT_LT(link_->exchanges, 40) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, MifareDumperTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
}  // namespace tw::cli
