// The register page against simulated readers on a real pseudo-terminal, through the reader
// library's serial code.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "readerlib/ReaderApi.h"
#include "registers/EditRegisterLogic.h"
#include "registers/ReaderRegisterConnection.h"
#include "registers/RegisterPageLogic.h"
#include "sim/PtySimulator.h"

namespace tw {
namespace {

// Runs one simulated reader on a pseudo-terminal, opens it through the reader library, and
// attaches an edit-register logic to the page so single registers can be edited through it.
class RegisterPageOnSimulator : public ::testing::Test {
 protected:
  // Releases the reader before closing its port, then stops the simulator. It also restores the
  // default timeout, because Start lowers it for status-prefix readers and later tests would
  // otherwise inherit 100 ms.
  void TearDown() override {
    ReleaseReader(reader_);
    ClosePort(port_);
    simulator_.reset();
    SetTimeout(nullptr, kDefaultTimeoutMs);
  }

  // Opens at the reader's own settings; a reader with status bytes is found by the port scan,
  // which is what tells the library to split them off.
  void Start(const std::string& version, bool binary, int baud, std::uint8_t station,
             bool statusPrefix = false) {
    sim::ReaderSpec module;
    module.version = version;
    module.binary = binary;
    module.baudRate = baud;
    module.stationId = station;
    module.statusPrefix = statusPrefix;
    sim::BusOptions options;
    options.readers = {module};
    simulator_ = std::make_unique<sim::PtySimulator>(options);
    ASSERT_TRUE(simulator_->start());
    if (statusPrefix) {
      // The short timeout keeps the probing of the first four rates quick.
      SetTimeout(nullptr, 100);
      port_ = OpenReaderPort(simulator_->slavePath(), kScanUserPortProbe | kScanFirstFourRates, {});
    } else {
      // Without a scan the port is opened directly at the simulator's baud rate and protocol.
      port_ = OpenReaderPort(simulator_->slavePath(), 0,
                             PortSettings{baud, static_cast<std::uint8_t>(binary)});
    }
    ASSERT_NE(port_, nullptr);
    // Binary readers are addressed by their own station ID, ASCII readers through the broadcast
    // station.
    reader_ = IdentifyReader(port_, binary ? station : kBroadcastStation, 0);
    ASSERT_NE(reader_, nullptr);
    ResyncReader(reader_);
    connection_ = std::make_unique<ReaderRegisterConnection>(reader_);
    page_.AttachEditRegister(&edit_);
  }

  void OpenPage(int family) {
    // The state takes the protocol and baud rate from the open port, which is where the status
    // text such as "9600 Baud ASCII" comes from. It can be called again to re-read the reader.
    page_.Update({true, FamilyOfCode(family), kDeviceSerial, IsBinaryProtocol(port_) == 0, GetBaudRate(port_)},
                 connection_.get());
    // The edit logic is opened before the page is shown, so the page's focus and slider events
    // reach an open editor.
    edit_.AfterOpenOrClose(true);
    page_.OnPageShown(true);
  }

  sim::ReaderModel& model() { return simulator_->reader(0); }

  // The simulator runs on its own thread; give it time to act on a command sent without
  // waiting for its answer.
  template <typename Condition>
  bool Eventually(Condition condition) {
    // Polls every 5 ms for up to 5 s. One last check after the deadline lets a condition met right
    // at the deadline still pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }

  // Every existing register of the page holds the simulated EEPROM byte at its address.
  void ExpectPageMatchesEeprom(int family) {
    // The layout is taken for the family independently of the page, so the check does not rely on
    // the page's own layout.
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
    const RegisterValues& values = page_.Values();
    for (int tab = 0; tab < kRegisterTabs; ++tab) {
      for (int slot = 0; slot < kRegisterSlots; ++slot) {
        if (const RegisterInfo* info = layout.Plain(tab, slot)) {
          EXPECT_EQ(values.registers[tab][slot], model().eeprom(info->address)) << info->label;
        }
      }
    }
    for (int tab = 0; tab < kProtocolTabs; ++tab) {
      if (const ProtocolRegisterInfo* info = layout.Protocol(tab)) {
        EXPECT_EQ(values.protocol[tab], model().eeprom(info->address)) << "Prot. " << tab + 1;
      }
    }
    if (const OperationModeInfo* mode = layout.OperationMode()) {
      EXPECT_EQ(values.operationMode[0], model().eeprom(mode->address));
    }
  }

  std::unique_ptr<sim::PtySimulator> simulator_;
  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
  std::unique_ptr<ReaderRegisterConnection> connection_;
  EditRegisterLogic edit_;
  RegisterPageLogic page_;
};

TEST_F(RegisterPageOnSimulator, AsciiReaderIsReadEditedAndWrittenBack) {
  Start("Zwyn 2.0", false, 9600, 1);
  OpenPage(4);
  ExpectPageMatchesEeprom(4);
  EXPECT_EQ(page_.StatusText(), "active: 9600 Baud ASCII");
  EXPECT_EQ(page_.SlotText(2), "0A");

  // Each step below is checked against an address further down: slot 0 at 0x0A, the slider at
  // 0x0C, the card types at 0x0E, and the edit dialog's slider on tab 1, slot 3, at 0x19.
  page_.OnRegisterEditChanged(0, "05");
  page_.OnSliderMoved(3);
  page_.OnCardTypeSelectionChanged({true, true, false}, 2);
  page_.OnRegisterTabChanged(1);
  page_.OnRegisterEditFocus(3);
  edit_.OnSliderMoved(0x42);
  page_.WriteRegisters(*connection_);

  EXPECT_EQ(model().eeprom(0x0A), 0x05);
  EXPECT_EQ(model().eeprom(0x0C), 0x03);
  EXPECT_EQ(model().eeprom(0x0E), 0xFB);
  EXPECT_EQ(model().eeprom(0x19), 0x42);
  // The write covers the whole page, not only the edited registers.
  EXPECT_EQ(model().eeprom(0x0B), 0x41) << "unchanged registers are written back unchanged";

  // Reopening reads everything back from the simulated EEPROM.
  OpenPage(4);
  ExpectPageMatchesEeprom(4);
}

TEST_F(RegisterPageOnSimulator, BinaryReaderOnAStationIsRead) {
  Start("Plenivox 1.0", true, 115200, 3);
  OpenPage(6);
  ExpectPageMatchesEeprom(6);
  EXPECT_EQ(page_.StatusText(), "active: 115200 Baud binary");
  EXPECT_TRUE(page_.BinaryChecked());
}

TEST_F(RegisterPageOnSimulator, StatusBytesDoNotEndUpInRegisterValues) {
  // A failed scan or leaked status bytes would make the page's values differ from the EEPROM.
  Start("Plenivox 1.1", true, 9600, 1, true);
  OpenPage(11);
  ExpectPageMatchesEeprom(11);
}

TEST_F(RegisterPageOnSimulator, ImmediateSetChangesTheRunningReaderOnly) {
  Start("Plenivox 1.0", true, 115200, 3);
  OpenPage(6);

  page_.OnRegisterEditFocus(2);
  page_.OnRegisterEditChanged(2, "20");
  ASSERT_TRUE(page_.SetImmediately(*connection_));
  // The command is sent without waiting for an answer, so the running register is polled. The
  // EEPROM keeping 0x0A proves the immediate set does not persist.
  EXPECT_TRUE(Eventually([&] { return model().runningRegister(0x0F) == 0x20; }));
  EXPECT_EQ(model().eeprom(0x0F), 0x0A);
  // Leaves the plain register so the next immediate set targets the protocol register.
  page_.OnRegisterEditFocusLost(2);

  page_.OnProtocolTabChanged(1);
  page_.OnProtocolEditChanged("20");
  page_.OnBitFocus(4);
  ASSERT_TRUE(page_.SetImmediately(*connection_));
  // Only the bits under mask 0x30 are checked. The running register may be empty, hence the check
  // before dereferencing.
  EXPECT_TRUE(Eventually([&] {
    const auto value = model().runningRegister(0x13);
    return value && (*value & 0x30) == 0x20;
  }));
  EXPECT_EQ(model().eeprom(0x13), 0x00);
}

}  // namespace
}  // namespace tw
