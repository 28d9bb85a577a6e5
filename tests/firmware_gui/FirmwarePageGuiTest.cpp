// The Firmware page in the running program with a simulated reader: its controls, texts and
// enabling, Load Firmware through the file and password dialogs, and a whole update through
// the confirmation and the PIN dialog, ending on the reopened reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "firmware/CPINCode.h"
#include "firmware/CPassword.h"
#include "firmware/CViewFirmware.h"
#include "session/SettingsSection.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"
#include "tests/support/ModalDialogAnswer.h"

namespace {

using tw::testing::ChooseFile;
using tw::testing::AnswerDialog;
using tw::testing::MessageBoxAnswers;

// The password the simulator's file is built with; the PIN dialog in the update test is accepted
// with its preset.
constexpr std::string_view kPassword = "Gui-Password";
constexpr std::size_t kChunks = 4;

// Same generator as FirmwarePlaintext, with seed 5: 4 × 256 = 1024 bytes, each chunk distinct.
std::vector<std::uint8_t> Plaintext() {
  std::vector<std::uint8_t> bytes(kChunks * 256);
  std::uint32_t x = 5;
  for (auto& b : bytes) {
    x = x * 1103515245U + 12345U;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

class FirmwarePage : public ::testing::Test {
 protected:
  // Starts the application on a simulated bus with one reader, makes that reader expect this
  // file's image under the password's key, writes the file to disk and shows the Firmware page.
  void SetUp() override {
    tw::sim::ReaderSpec reader;
    reader.version = "Plenivox 1.1";
    tw::sim::BusOptions bus;
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    const auto file = *tw::sim::makeFirmwareFile(plain_, kPassword);
    ASSERT_TRUE(app_->Simulator()->reader(0).expectFirmware(file, *tw::sim::firmwareKeyOf(kPassword)));
    std::filesystem::create_directories(folder_);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    app_->View()->ShowPage(tw::PageId::kFirmware);
    page_ = qobject_cast<CViewFirmware*>(app_->View()->Page(tw::PageId::kFirmware));
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The main window must be active so that the F5 key press reaches it and opens the reader.
  void OpenReader() {
    app_->MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app_->MainFrame()));
    QTest::keyClick(app_->MainFrame(), Qt::Key_F5);
    ASSERT_TRUE(app_->Connection().IsOpen());
  }

  template <typename T>
  T* Child(const char* name) {
    // Uses EXPECT because gtest's ASSERT macros only work in functions returning void; a missing
    // widget fails with its name and yields null.
    T* widget = page_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Load Firmware as the user does it: the file dialog, then the password.
  void Load(std::string_view password) {
    // Both handlers are set up before the click, because the dialogs are modal and open inside it.
    auto chosen = AnswerDialog<QFileDialog>([this](QFileDialog* dialog) {
      EXPECT_TRUE(ChooseFile(dialog, QString::fromStdString(path_)));
    });
    auto typed = AnswerDialog<CPassword>([password](CPassword* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "Enter Password");
      EXPECT_EQ(dialog->Edit()->echoMode(), QLineEdit::Password);
      EXPECT_EQ(dialog->Edit()->maxLength(), 16);
      QTest::keyClicks(dialog->Edit(), QString::fromLatin1(password.data(), static_cast<qsizetype>(password.size())));
      dialog->accept();
    });
    QTest::mouseClick(Child<QPushButton>("loadFirmware"), Qt::LeftButton);
    EXPECT_TRUE(*chosen);
    EXPECT_TRUE(*typed);
  }

  std::string folder_ = ::testing::TempDir() + "/tagwright-fw-gui-" + std::to_string(::getpid());
  std::string path_ = folder_ + "/update.efw";
  std::vector<std::uint8_t> plain_ = Plaintext();
  std::unique_ptr<CTagwrightApp> app_;
  CViewFirmware* page_ = nullptr;
};

TEST_F(FirmwarePage, ControlsFollowTheReaderAndTheLoadedFile) {
  // With no reader open, both buttons are disabled while both write options start checked.
  EXPECT_FALSE(Child<QPushButton>("loadFirmware")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("startUpdate")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>("writeProgramMemory")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>("writeEeprom")->isChecked());
  EXPECT_EQ(Child<QPushButton>("loadFirmware")->toolTip(), "Load an encrypted firmware file.");
  EXPECT_EQ(Child<QLineEdit>("path")->toolTip(), "Path and filename of loaded encrypted firmware file.");
  // A section with WriteEEPROM = 0 unchecks that box, and SetDefaults checks it again.
  page_->SettingsOwner().LoadSection(tw::SettingsSection::Parse("WriteProgramMemory = 1\r\nWriteEEPROM = 0\r\n"));
  EXPECT_FALSE(Child<QCheckBox>("writeEeprom")->isChecked());
  page_->SetDefaults();
  EXPECT_TRUE(Child<QCheckBox>("writeEeprom")->isChecked());

  OpenReader();
  EXPECT_TRUE(Child<QPushButton>("loadFirmware")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("startUpdate")->isEnabled());
  // With the reader open but no file loaded, the write options are disabled too; once a file
  // loads, only the EEPROM one becomes enabled.
  EXPECT_FALSE(Child<QCheckBox>("writeEeprom")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>("writeProgramMemory")->isEnabled());

  // A wrong password: the message, and no file.
  {
    // Records every message box shown while it is in scope.
    MessageBoxAnswers boxes;
    Load("Not-The-Password");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Error");
    EXPECT_EQ(boxes.shown[0].text, "Password incorrect or invalid firmware file!");
  }
  EXPECT_TRUE(Child<QLineEdit>("path")->text().isEmpty());
  EXPECT_FALSE(Child<QPushButton>("startUpdate")->isEnabled());

  auto typed = AnswerDialog<CPassword>([](CPassword* dialog) {
    QTest::keyClicks(dialog->Edit(), QString::fromLatin1(kPassword.data(), static_cast<qsizetype>(kPassword.size())));
    dialog->accept();
  });
  // LoadFile skips the file dialog but still asks for the password.
  page_->LoadFile(QString::fromStdString(path_));
  EXPECT_TRUE(*typed);
  EXPECT_EQ(Child<QLineEdit>("path")->text().toStdString(), path_);
  EXPECT_TRUE(Child<QPushButton>("startUpdate")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>("writeEeprom")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>("writeProgramMemory")->isEnabled());
  // The bar's maximum is the chunk count, 4.
  EXPECT_EQ(Child<QProgressBar>("progress")->maximum(), static_cast<int>(kChunks));
}

TEST_F(FirmwarePage, StartUpdateRunsToTheReopenedReader) {
  OpenReader();
  Load(kPassword);

  // The bar advances chunk by chunk while the update runs; reopening the reader clears it.
  std::vector<int> progress;
  QObject::connect(Child<QProgressBar>("progress"), &QProgressBar::valueChanged,
                   [&progress](int value) { progress.push_back(value); });
  // Answers Yes to the confirmation question; the completion box is recorded as the second
  // message.
  MessageBoxAnswers boxes(QMessageBox::Yes);
  auto pin = AnswerDialog<CPINCode>([](CPINCode* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Enter PIN Code");
    // The PIN dialog opens with the preset filled in, allows 8 characters and is accepted
    // unchanged.
    EXPECT_EQ(dialog->Edit()->text(), "5C3E91A7");
    EXPECT_EQ(dialog->Edit()->maxLength(), 8);
    dialog->accept();
  });
  QTest::mouseClick(Child<QPushButton>("startUpdate"), Qt::LeftButton);
  EXPECT_TRUE(*pin);

  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Do you really want to update the firmware?");
  EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Question);
  EXPECT_EQ(boxes.shown[1].title, "Firmware update");
  EXPECT_EQ(boxes.shown[1].text, "Upload complete!");
  EXPECT_EQ(boxes.shown[1].icon, QMessageBox::Information);

  // Builds what the reader should hold: bytes 0..248 of each chunk, 4 × 249 = 996 bytes, with the
  // first byte replaced by 0x07.
  std::vector<std::uint8_t> expected;
  for (std::size_t c = 0; c < kChunks; ++c) {
    expected.insert(expected.end(), plain_.begin() + static_cast<std::ptrdiff_t>(c * 256),
                    plain_.begin() + static_cast<std::ptrdiff_t>(c * 256 + 249));
  }
  expected[0] = 0x07;
  EXPECT_EQ(app_->Simulator()->reader(0).uploadedImage(), expected);
  // Four chunks move the bar to 1, 2 and 3 during the upload; the reopen then sets it back to 0.
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_TRUE(app_->Connection().IsOpen());
  // The reopened connection reports the reader's version text again.
  EXPECT_EQ(app_->Connection().VersionText(), "Plenivox 1.1");
  EXPECT_TRUE(Child<QPushButton>("startUpdate")->isEnabled());
  // No override cursor is left set once the update has finished.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
