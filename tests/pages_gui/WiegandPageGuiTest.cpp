// The Wiegand page in the running program, with a simulated reader on a real pseudo-terminal
// and a Wiegand administration card in its field: login and read through the buttons, the
// fields the read fills, the Mode list following the Version, fields left and Set to Default.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/wiegand/CViewWiegand.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"

namespace {

// Runs the Wiegand page in a fully started program whose bus is simulated with one reader, with a
// Wiegand administration card placed on it before the page is shown. Start also activates the main
// window, so later key presses and clicks reach widgets without another wait. Edit, List and
// Button find widgets through the page's naming scheme, "field" plus a key or "action-" plus an
// action. Log returns the Terminal's plain text, which the tests search while the event loop runs.
class WiegandPage : public ::testing::Test {
 protected:
  void TearDown() override { app_.reset(); }

  void Start() {
    tw::sim::ReaderSpec reader;
    reader.version = "Zwyn 2.2";
    tw::sim::BusOptions bus;
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    frame_ = app_->MainFrame();
    const tw::sim::CardSpec card = tw::sim::parseCardSpec("wiegand");
    ASSERT_TRUE(card.card);
    // placeCard gets the parsed card through the pointer that was checked just above.
    app_->Simulator()->reader(0).placeCard(*card.card);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    app_->View()->ShowPage(tw::PageId::kWiegand);
    page_ = qobject_cast<CViewWiegand*>(app_->View()->Page(tw::PageId::kWiegand));
    ASSERT_NE(page_, nullptr);
  }

  template <typename T>
  T* Child(const char* name) {
    T* widget = page_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // The temporary string lives until the full expression ends, so its c_str stays valid through
  // the Child call; Edit("Mode") looks up fieldMode.
  QLineEdit* Edit(const char* key) { return Child<QLineEdit>((std::string("field") + key).c_str()); }
  QComboBox* List(const char* key) { return Child<QComboBox>((std::string("field") + key).c_str()); }
  QPushButton* Button(const char* action) { return Child<QPushButton>((std::string("action-") + action).c_str()); }

  const std::string& Log() { return app_->Terminal()->Log().PlainText(); }
  bool LogShows(const std::string& text) {
    return QTest::qWaitFor([&] { return Log().find(text) != std::string::npos; }, 5000);
  }

  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
  CViewWiegand* page_ = nullptr;
};

TEST_F(WiegandPage, LoginAndReadFillThePageFromTheCard) {
  Start();
  // Before F5 no connection is open, so read starts disabled, and Mode stays disabled until a
  // Version enables it.
  EXPECT_FALSE(Button("read")->isEnabled()) << "no reader is open";
  EXPECT_EQ(Button("read")->toolTip(), "Reads a wiegand administration card. (minimum requirement: v0.6)");
  EXPECT_FALSE(List("Mode")->isEnabled()) << "the Mode list starts disabled";
  EXPECT_EQ(List("Operation")->currentText(), "Update Settings");

  // F5 opens the connection, which is what enables read.
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_TRUE(app_->Connection().IsOpen());
  EXPECT_TRUE(Button("read")->isEnabled());

  // The login Sector takes any character in upper case and is padded on leaving it.
  QLineEdit* sector = Edit("LoginSector");
  sector->setFocus();
  sector->selectAll();
  QTest::keyClicks(sector, "1");
  QTest::keyClick(sector, Qt::Key_Tab);
  // After one typed character and a Tab, the sector is padded on the left to two characters, so 1
  // becomes 01.
  EXPECT_EQ(sector->text(), "01");
  // The Terminal's poll shows the login's answer before the user reads.
  const std::size_t before = Log().size();
  QTest::mouseClick(Button("login"), Qt::LeftButton);
  // Searches only from offset before, the log written after the click, for the L answer, so
  // earlier log text cannot satisfy the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Log().find('L', before) != std::string::npos; }, 5000)) << Log();
  QTest::mouseClick(Button("read"), Qt::LeftButton);
  ASSERT_TRUE(LogShows("Wiegand Administration card successfully read!")) << Log();
  // The read also logs the card's pages, Page 2 among them.
  EXPECT_NE(Log().find("Page 2:"), std::string::npos);

  // These values come from the simulated card; SetDefaults below shows that the defaults differ.
  EXPECT_EQ(Edit("UserKey")->text(), "A1B2C3D4E5F6");
  EXPECT_EQ(List("UserKeyType")->currentText(), "B");
  EXPECT_EQ(Edit("UserBits")->text(), "1A");
  EXPECT_EQ(List("Beep")->currentText(), "On");
  EXPECT_EQ(List("Version")->currentText(), "01");
  EXPECT_TRUE(List("Mode")->isEnabled());
  EXPECT_EQ(List("Mode")->currentText(), "HID Data");
  EXPECT_EQ(Edit("AdminKey")->text(), "112233445566");
  EXPECT_TRUE(Child<QCheckBox>("fieldAdminActive")->isChecked());

  // Choosing version 00 disables the Mode list.
  List("Version")->setCurrentIndex(0);
  EXPECT_FALSE(List("Mode")->isEnabled());
  // Version is stored in the logic as "0", not as the text 00 that the list shows.
  EXPECT_EQ(page_->Logic().Field("Version"), "0");

  // SetDefaults overwrites what the card read put into the fields, and leaves the Mode list
  // disabled showing Wiegand.
  page_->SetDefaults();
  EXPECT_EQ(Edit("UserKey")->text(), "6A0F3DB5C28E");
  EXPECT_EQ(List("Beep")->currentText(), "Off");
  EXPECT_EQ(List("Mode")->currentText(), "Wiegand");
  EXPECT_FALSE(List("Mode")->isEnabled());
}

}  // namespace
