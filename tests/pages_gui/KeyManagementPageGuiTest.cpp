// The Key management page in the running program with a simulated Plenivox reader: the lists
// and what choosing a key type does to the key data, enabling by family, and a login and a key
// added through the buttons, checked in the simulated key store.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/keymanagement/CViewKeyManagement.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"

namespace {

using tw::PageId;

// Each test starts the program with one simulated serial reader of the firmware it names, shows
// the Key management page and keeps a pointer to it; the reader is not opened here.
class KeyManagementPage : public ::testing::Test {
 protected:
  void TearDown() override { app_.reset(); }

  void Start(const char* version) {
    tw::sim::ReaderSpec reader;
    reader.version = version;
    tw::sim::BusOptions bus;
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    frame_ = app_->MainFrame();
    // The page is shown before it is looked up, so the view hands back a page that is already on
    // screen.
    app_->View()->ShowPage(PageId::kKeyManagement);
    page_ = qobject_cast<CViewKeyManagement*>(app_->View()->Page(PageId::kKeyManagement));
    // qobject_cast gives null when the page is not a CViewKeyManagement, and that stops the test
    // here.
    ASSERT_NE(page_, nullptr);
  }

  // Mouse and key clicks reach only the active window; this fails if the frame does not become
  // active.
  void Activate() {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }

  template <typename T>
  T* Child(const char* name) {
    T* widget = page_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Steps through a drop-down list with the arrow keys, as the user does.
  void Choose(const char* key, int index) {
    // Each arrow key moves one entry, and the loops stop once the index matches; when it already
    // matches, no key is sent.
    Activate();
    QComboBox* list = page_->List(key);
    ASSERT_NE(list, nullptr) << key;
    list->setFocus();
    while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
  }

  // Select all and then Backspace empty the field even when nothing is typed; Tab then leaves the
  // field, and leaving is what pads the key data.
  void TypeOverAndLeave(const char* name, const QString& keys) {
    Activate();
    auto* edit = Child<HexLineEdit>(name);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus()) << name;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
    QTest::keyClick(edit, Qt::Key_Tab);
  }

  // Polls the Terminal log's plain text for up to 5000 ms and returns false if the text never
  // appears.
  bool LogShows(const std::string& text) {
    return QTest::qWaitFor(
        [&] { return app_->Terminal()->Log().PlainText().find(text) != std::string::npos; }, 5000);
  }

  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
  CViewKeyManagement* page_ = nullptr;
};

TEST_F(KeyManagementPage, ChoosingAKeyTypeAdaptsTheKeyData) {
  ASSERT_NO_FATAL_FAILURE(Start("Plenivox 1.1"));
  for (const char* key : {"LoginKeyType", "KeyType", "NewKeyType"}) {
    ASSERT_EQ(page_->List(key)->count(), 3) << key;
    EXPECT_EQ(page_->List(key)->itemText(2), QStringLiteral("Mifare"));
  }
  // The my-d key type list has two entries; index 1 shows "B".
  EXPECT_EQ(page_->List("mydKeyType")->count(), 2);
  EXPECT_EQ(Child<HexComboBox>("fieldLoginKey")->currentText(), QStringLiteral("7B2E05C9A1D4386F0E5A92C7B13D684E"));
  EXPECT_EQ(Child<QLabel>("userDataLayout")->text(),
            QStringLiteral("User Data: UserPart(1) + ProjectID(3) + SectorID(1) + KeyType(1)"));
  EXPECT_FALSE(Child<QPushButton>("action-login")->isEnabled());

  // 32 hex digits, typed in lower case.
  ASSERT_NO_FATAL_FAILURE(TypeOverAndLeave("fieldKeyData", QStringLiteral("0123456789abcdef0123456789abcdef")));
  // Index 2 is "Mifare". The key data is cut to its first 12 digits, "0123456789AB", and the field
  // then takes no more than 12.
  Choose("KeyType", 2);
  // The page keeps a list's chosen index as text.
  EXPECT_EQ(page_->Logic().Field("KeyType"), "2");
  EXPECT_EQ(Child<HexLineEdit>("fieldKeyData")->text(), QStringLiteral("0123456789AB"));
  EXPECT_EQ(Child<HexLineEdit>("fieldKeyData")->maxLength(), 12);
  // The user data becomes 20 zeros, which is the ten bytes that the label below names.
  EXPECT_EQ(Child<HexLineEdit>("fieldUserData")->text(), QStringLiteral("00000000000000000000"));
  EXPECT_FALSE(page_->List("mydKeyType")->isEnabled());
  EXPECT_EQ(Child<QLabel>("userDataLayout")->text(), QStringLiteral("User Data: UserPart(10)"));
  // One digit, padded with zeros on the left when the field is left: "1" becomes "000000000001".
  ASSERT_NO_FATAL_FAILURE(TypeOverAndLeave("fieldKeyData", QStringLiteral("1")));
  EXPECT_EQ(Child<HexLineEdit>("fieldKeyData")->text(), QStringLiteral("000000000001"));

  // A settings file restores the lists by index and the texts verbatim.
  app_->Settings().Load("[KeyManagement]\r\nKeyType = 0\r\nKeyData = 0000000000000000\r\nmydKeyType = 1\r\n\r\n");
  // The lists come back by index (KeyType 0 is "my-d S"), and "my-d S" enables the my-d type list
  // again; spaces around '=' are accepted.
  EXPECT_EQ(page_->List("KeyType")->currentText(), QStringLiteral("my-d S"));
  EXPECT_EQ(page_->List("mydKeyType")->currentText(), QStringLiteral("B"));
  EXPECT_TRUE(page_->List("mydKeyType")->isEnabled());
  page_->SetDefaults();
  // The defaults bring back a key data of 32 zeros.
  EXPECT_EQ(Child<HexLineEdit>("fieldKeyData")->text(), QString(32, QLatin1Char('0')));
}

TEST_F(KeyManagementPage, ALoginAndAKeyThroughTheButtons) {
  // Firmware 1.0 of the same family enables login and key storing.
  ASSERT_NO_FATAL_FAILURE(Start("Plenivox 1.0"));
  Activate();
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_TRUE(app_->Connection().IsOpen());
  ASSERT_TRUE(Child<QPushButton>("action-login")->isEnabled());
  QTest::mouseClick(Child<QPushButton>("action-login"), Qt::LeftButton);
  // "L" in the log is the login's answer; after it, the simulated key store reports a login.
  ASSERT_TRUE(LogShows("L")) << app_->Terminal()->Log().PlainText();
  EXPECT_TRUE(app_->Simulator()->reader(0).keyStoreLoggedIn());

  Choose("KeyType", 1);
  // Key type index 1 is stored by the reader as type 2, which is what the check below expects.
  ASSERT_NO_FATAL_FAILURE(TypeOverAndLeave("fieldKeyData", QStringLiteral("00112233445566778899AABBCCDDEEFF")));
  QTest::mouseClick(Child<QPushButton>("action-add-key"), Qt::LeftButton);
  // Storing a key is not seen at once, so this polls for up to 5 s until the store holds exactly
  // one key.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->Simulator()->reader(0).storedKeys().size() == 1; }, 5000));
  const tw::sim::StoredKey key = app_->Simulator()->reader(0).storedKeys()[0];
  EXPECT_EQ(key.type, 2);
  // The 32 typed digits arrive as 16 bytes, in the order they were typed.
  EXPECT_EQ(key.key, (std::vector<std::uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                                0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
}

TEST_F(KeyManagementPage, AnotherFamilyLeavesEveryButtonDisabled) {
  // This firmware is of another family: the reader opens, but no action button of this page is
  // enabled.
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  Activate();
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_TRUE(app_->Connection().IsOpen());
  for (const tw::ActionSpec& action : page_->Logic().Actions()) {
    auto* button = page_->findChild<QPushButton*>(QStringLiteral("action-") + QString::fromUtf8(action.name.data(), static_cast<int>(action.name.size())));
    ASSERT_NE(button, nullptr) << action.name;
    EXPECT_FALSE(button->isEnabled()) << action.name;
  }
}

}  // namespace
