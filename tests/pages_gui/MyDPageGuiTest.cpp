// The my-d page in the running program, with a simulated reader and a my-d card in its field:
// the command list and its data hint, the UID that follows addressed mode, fields left through
// the widgets, and the card's answers in the Terminal log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/common/CViewCardPage.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "ui/HexLineEdit.h"

namespace {

using tw::PageId;

// Drives the my-d page of a fully started program whose serial bus is simulated with one reader,
// so the tests act only through widgets, key presses and the Terminal log. Start builds the app,
// places a my-d card on reader 0 and shows the page; every other helper reads page_ or frame_ and
// so must come after it. Child looks widgets up by object name and, when one is missing, records a
// failure but still returns null. The framing suite runs the authenticate-and-write test once with
// ASCII and once with binary reader framing, and the two expect the same answer printed
// differently in the log.
class MyDPage : public ::testing::Test {
 protected:
  // Destroying the app here ends the simulated bus and the windows between tests; frame_ and page_
  // point into it and are not touched after this.
  void TearDown() override { app_.reset(); }

  // binary sets the simulated reader's framing, which changes how the Terminal log prints a card's
  // answer (see the Framings suite).
  void Start(bool binary) {
    tw::sim::ReaderSpec reader;
    reader.version = "Plenivox 1.1";
    reader.binary = binary;
    tw::sim::BusOptions bus;
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    // ASSERT in a void helper only returns from Start, so callers wrap Start in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(app_->Start(options));
    frame_ = app_->MainFrame();
    // The card is placed after Start because it goes onto the running simulator's reader 0, the
    // only reader in bus.readers.
    tw::sim::CardSpec card = tw::sim::parseCardSpec("myd");
    app_->Simulator()->reader(0).placeCard(std::move(*card.card));
    app_->View()->ShowPage(PageId::kMyD);
    // Page returns a base pointer; qobject_cast yields null if the page is not a CViewCardPage,
    // which the next line turns into a fatal failure.
    page_ = qobject_cast<CViewCardPage*>(app_->View()->Page(PageId::kMyD));
    ASSERT_NE(page_, nullptr);
  }

  // Mouse clicks and key events only reach a focused widget in an active window, so every helper
  // that types calls this first.
  void Activate() {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }

  template <typename T>
  T* Child(const char* name) {
    T* widget = page_->findChild<T*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT: a missing widget fails the test but the caller still gets null
    // back.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Clicks into the field, types over its text and leaves it with Tab.
  void TypeOverAndLeave(const char* name, const QString& keys) {
    Activate();
    auto* edit = Child<HexLineEdit>(name);
    // Clicks 4 pixels in from the left edge at mid-height, inside the text area, so the edit takes
    // focus as it would for a user.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus()) << name;
    // Selecting all and deleting empties the field whatever it held, so the typed keys replace its
    // text instead of being inserted.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
    // Tab moves focus away, and leaving the field is what makes the page pad it (see the UID and
    // Data checks).
    QTest::keyClick(edit, Qt::Key_Tab);
  }

  // Steps through the drop-down list with the arrow keys, as the user does.
  void ChooseCommand(int index) {
    Activate();
    auto* list = Child<QComboBox>("fieldCommandList");
    // The list needs focus for Up and Down to change its index; index must lie inside the list,
    // since the loops only end when currentIndex equals it.
    list->setFocus();
    while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
  }

  QString Hint() { return Child<QLabel>("dataHint")->text(); }

  // Polls the Terminal's plain-text log for up to 5000 ms while the event loop runs, so the
  // reader's answer can arrive; false means the text never showed.
  bool LogShows(const std::string& text) {
    return QTest::qWaitFor(
        [&] { return app_->Terminal()->Log().PlainText().find(text) != std::string::npos; }, 5000);
  }

  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
  CViewCardPage* page_ = nullptr;
};

// No reader is opened here: only widget states, texts and the fields stored in the page logic are
// checked.
TEST_F(MyDPage, ControlsFollowTheListTheMacBoxAndAddressedMode) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  auto* list = Child<QComboBox>("fieldCommandList");
  // Seven commands with Read selected first; the Data: None hint and the disabled UID field follow
  // from that and from addressed mode being off.
  ASSERT_EQ(list->count(), 7);
  EXPECT_EQ(list->itemText(3), QStringLiteral("Restricted Write and Reread"));
  EXPECT_EQ(list->currentText(), QStringLiteral("Read"));
  EXPECT_EQ(Hint(), QStringLiteral("Data: None"));
  EXPECT_FALSE(Child<HexLineEdit>("fieldUID")->isEnabled());
  // Send stays disabled because no connection has been opened yet.
  EXPECT_FALSE(Child<QPushButton>("action-send")->isEnabled());
  EXPECT_EQ(Child<QPushButton>("action-authenticate")->toolTip(),
            QStringLiteral("Select and authenticate to a MyD-S card."));
  EXPECT_EQ(Child<QPushButton>("action-send")->toolTip(),
            QStringLiteral("Sends a MyD-S command and data to the MyD-S card."));
  EXPECT_EQ(Child<HexLineEdit>("fieldUID")->toolTip(),
            QStringLiteral("UID of an ISO15693 card. Only valid in addressed mode, dependent on option bytes."));
  EXPECT_EQ(Child<QCheckBox>("fieldAdressedMode")->toolTip(),
            QStringLiteral("Enables or disables adressed mode (Only valid for ISO15693 tags)."));
  EXPECT_EQ(Child<QCheckBox>("fielduseMAC")->toolTip(), QStringLiteral("Enables or disables the use of MAC."));

  ChooseCommand(4);
  EXPECT_EQ(list->currentText(), QStringLiteral("Write"));
  // The chosen index is stored in the logic as decimal text, so index 4 reads back as "4".
  EXPECT_EQ(page_->Logic().Field("Command"), "4");
  EXPECT_EQ(Hint(), QStringLiteral("Data: data(8) + access(2)"));
  // Ticking MAC drops access(2) from the Write hint, so the hint depends on both the command and
  // this box.
  Child<QCheckBox>("fielduseMAC")->click();
  EXPECT_EQ(Hint(), QStringLiteral("Data: data(8)"));
  Child<QCheckBox>("fieldAdressedMode")->click();
  EXPECT_TRUE(Child<HexLineEdit>("fieldUID")->isEnabled());

  // UID takes 16 hex digits: three typed digits are padded with zeros on the left when the field
  // is left and shown in upper case, abc becoming 0000000000000ABC.
  ASSERT_NO_FATAL_FAILURE(TypeOverAndLeave("fieldUID", QStringLiteral("abc")));
  EXPECT_EQ(Child<HexLineEdit>("fieldUID")->text(), QStringLiteral("0000000000000ABC"));
  // Data is padded on the right to whole bytes instead: 123 becomes 1230.
  ASSERT_NO_FATAL_FAILURE(TypeOverAndLeave("fieldData", QStringLiteral("123")));
  EXPECT_EQ(Child<HexLineEdit>("fieldData")->text(), QStringLiteral("1230"));

  // A file's index shows in the list; one outside it selects nothing and shows no hint.
  app_->Settings().Load("[MyD-S]\r\nCommand=6\r\nuseMAC=0\r\nAdressedMode=0\r\n\r\n");
  // The loaded section selects index 6, and AdressedMode=0 disables the UID field again.
  EXPECT_EQ(list->currentText(), QStringLiteral("Write Byte"));
  EXPECT_EQ(Hint(), QStringLiteral("Data: address(1) + data(1) ... Only for ISO15693"));
  EXPECT_FALSE(Child<HexLineEdit>("fieldUID")->isEnabled());
  app_->Settings().Load("[MyD-S]\r\nCommand=9\r\n\r\n");
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_TRUE(Hint().isEmpty());

  // SetDefaults puts back Read and the default authentication data, overriding the settings that
  // were just loaded.
  page_->SetDefaults();
  EXPECT_EQ(list->currentText(), QStringLiteral("Read"));
  EXPECT_EQ(Child<HexLineEdit>("fieldAuthData")->text(), QStringLiteral("651714993642177226323897"));
}

// The bool parameter is the reader framing passed to Start: true for binary, false for ASCII.
class MyDPageFraming : public MyDPage, public ::testing::WithParamInterface<bool> {};

TEST_P(MyDPageFraming, AuthenticateWriteAndReadTheCard) {
  const bool binary = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(binary));
  Activate();
  // F5 in the main frame opens the connection to the simulated reader; the page's actions need it
  // open.
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_TRUE(app_->Connection().IsOpen());
  QTest::mouseClick(Child<QPushButton>("action-authenticate"), Qt::LeftButton);
  ASSERT_TRUE(LogShows("00")) << app_->Terminal()->Log().PlainText();

  ChooseCommand(5);  // Write and Reread
  // Ten bytes: eight data bytes and two access bytes, the layout the Write hint shows with MAC
  // off.
  ASSERT_NO_FATAL_FAILURE(TypeOverAndLeave("fieldData", QStringLiteral("0102030405060708ABCD")));
  QTest::mouseClick(Child<QPushButton>("action-send"), Qt::LeftButton);
  // Binary framing logs the reread data as spaced bytes, ASCII framing as one run of hex digits.
  EXPECT_TRUE(LogShows(binary ? "01 02 03 04 05 06 07 08" : "0102030405060708"))
      << app_->Terminal()->Log().PlainText();
}

// The simulator stops after the connection has opened; both clicks must still come back, and the
// log must report the device gone within five seconds.
TEST_F(MyDPage, ButtonsReturnWhenTheReaderIsGone) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  Activate();
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_TRUE(app_->Connection().IsOpen());
  app_->Simulator()->stop();
  QTest::mouseClick(Child<QPushButton>("action-authenticate"), Qt::LeftButton);
  QTest::mouseClick(Child<QPushButton>("action-send"), Qt::LeftButton);
  EXPECT_TRUE(LogShows("gone")) << app_->Terminal()->Log().PlainText();
}

// Gives the two runs the names Binary and Ascii instead of the bare parameter index.
INSTANTIATE_TEST_SUITE_P(Framings, MyDPageFraming, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
