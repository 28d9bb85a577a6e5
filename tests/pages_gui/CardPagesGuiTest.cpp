// The Std. Operations, Ticketing and ISO Commands pages in the running program, with a
// simulated reader on a real pseudo-terminal and a card in its field: fields filled and left
// through the widgets, buttons pressed, the reader's answer seen in the Terminal log.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/common/CViewCardPage.h"
#include "sim/Card.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "tests/support/ModalDialogAnswer.h"
#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"

namespace {

using tw::PageId;
using tw::testing::AnswerDialog;

const std::vector<std::uint8_t> kUid{0x8C, 0x41, 0x2E, 0x07};

class CardPages : public ::testing::Test {
 protected:
  void TearDown() override { app_.reset(); }

  void Start(const char* version = "Plenivox 1.1", bool binary = false) {
    tw::sim::ReaderSpec reader;
    reader.version = version;
    reader.binary = binary;
    tw::sim::BusOptions bus;
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    frame_ = app_->MainFrame();
    app_->Simulator()->reader(0).placeCard(tw::sim::Card::classic(kUid, tw::sim::Card::factoryKey()));
    Activate();
  }

  void Activate() {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }

  // F5 as the user presses it; opening runs to its end before the key returns.
  void OpenReader() {
    Activate();
    QTest::keyClick(frame_, Qt::Key_F5);
    ASSERT_TRUE(app_->Connection().IsOpen()) << "the simulated reader did not open";
  }

  CViewCardPage* Show(PageId id) {
    app_->View()->ShowPage(id);
    auto* page = qobject_cast<CViewCardPage*>(app_->View()->Page(id));
    EXPECT_NE(page, nullptr);
    page_ = page;
    return page;
  }

  template <typename T>
  T* Child(const QString& name) {
    T* widget = page_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  HexLineEdit* Edit(const char* key) { return Child<HexLineEdit>(QStringLiteral("field") + key); }
  HexComboBox* Combo(const char* key) { return Child<HexComboBox>(QStringLiteral("field") + key); }
  QPushButton* Button(const char* action) {
    return Child<QPushButton>(QStringLiteral("action-") + action);
  }

  // Clicks into the field and types over its whole text, as the user would.
  void TypeOver(QWidget* field, const QString& keys) {
    Activate();
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (edit == nullptr) edit = qobject_cast<QComboBox*>(field)->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
    edit->selectAll();
    if (keys.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
  }

  // Leaves the focused field with the Tab key.
  void Leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

  const std::string& Log() { return app_->Terminal()->Log().PlainText(); }

  // The Terminal's idle poll shows the answer within a generous bound.
  bool LogShows(const std::string& text) {
    return QTest::qWaitFor([&] { return Log().find(text) != std::string::npos; }, 5000);
  }

  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
  CViewCardPage* page_ = nullptr;
};

// ---- enabling --------------------------------------------------------------------------------

// With no reader every button of the three pages is disabled and the fields take input; an
// open serial reader enables what its firmware spells.
TEST_F(CardPages, ButtonsFollowTheReader) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const PageId pages[] = {PageId::kOperations, PageId::kTicketing, PageId::kIsoCommands, PageId::kJewel};
  for (PageId id : pages) {
    CViewCardPage* page = Show(id);
    ASSERT_NE(page, nullptr);
    for (const tw::ActionSpec& action : page->Logic().Actions()) {
      QPushButton* button = Button(std::string(action.name).c_str());
      ASSERT_NE(button, nullptr);
      EXPECT_FALSE(button->isEnabled()) << action.name;
    }
  }
  Show(PageId::kOperations);
  EXPECT_FALSE(Child<QCheckBox>(QStringLiteral("fieldUserPort"))->isEnabled());

  ASSERT_NO_FATAL_FAILURE(OpenReader());
  for (PageId id : pages) {
    CViewCardPage* page = Show(id);
    for (const tw::ActionSpec& action : page->Logic().Actions()) {
      EXPECT_EQ(Button(std::string(action.name).c_str())->isEnabled(),
                page->Logic().IsEnabled(action.name))
          << action.name;
    }
  }
  Show(PageId::kOperations);
  EXPECT_TRUE(Button("login")->isEnabled());
  EXPECT_TRUE(Button("block-read")->isEnabled());

  Activate();
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_FALSE(app_->Connection().IsOpen());
  EXPECT_FALSE(Button("login")->isEnabled());
  EXPECT_FALSE(Button("block-read")->isEnabled());
}

// ---- Std. Operations -------------------------------------------------------------------------

// Captions carry their mnemonic and point at their field; the combo boxes offer their lists;
// the buttons carry their tool tips.
TEST_F(CardPages, OperationsControlsAreLabelledAndListed) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Show(PageId::kOperations);
  struct Caption {
    const char* key;
    const char* text;
  };
  const Caption captions[] = {{"Sector", "&Sector"}, {"KeyType", "&Type"},   {"Key", "&Key"},
                              {"Block", "&Block"},   {"BlockData", "&Data"}, {"Register", "&Reg."},
                              {"RegisterData", "D&ata"}, {"UserPortValue", "&Value"}};
  for (const Caption& c : captions) {
    auto* label = Child<QLabel>(QStringLiteral("field%1Label").arg(c.key));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(label->buddy(), Child<QWidget>(QStringLiteral("field") + c.key)) << c.key;
  }
  EXPECT_EQ(Child<QCheckBox>(QStringLiteral("fieldUserPort"))->text(), QStringLiteral("Stat&e"));
  EXPECT_EQ(Combo("KeyType")->count(), 2);
  EXPECT_EQ(Combo("KeyType")->currentText(), QStringLiteral("AA"));
  EXPECT_EQ(Combo("Key")->count(), 3);
  EXPECT_EQ(Combo("Key")->currentText(), QStringLiteral("5D2E91C7A03F"));
  EXPECT_EQ(Button("block-lock")->toolTip(), QStringLiteral("Locks a block on a card permanently."));
  EXPECT_EQ(Button("userport-send")->toolTip(),
            QStringLiteral("Sending a 7 bit data value from user port."));

  // The Tab key walks the controls in their order on the page.
  const QStringList order = {
      "fieldSector",         "fieldKeyType",       "fieldKey",          "action-login",
      "fieldBlock",          "fieldBlockData",     "action-block-read", "action-block-write",
      "action-block-lock",   "fieldRegister",      "fieldRegisterData", "action-register-read",
      "action-register-write", "fieldUserPort",    "action-userport-read",
      "action-userport-write", "fieldUserPortValue", "action-userport-send"};
  QStringList walked;
  QWidget* first = Child<QWidget>(order.front());
  QWidget* widget = first;
  do {
    if (page_->isAncestorOf(widget) && order.contains(widget->objectName())) {
      walked << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != nullptr && widget != first);
  EXPECT_EQ(walked.join(' ').toStdString(), order.join(' ').toStdString());
}

// Leaving a field pads it as the page's rule says, through the real widget, open or closed.
TEST_F(CardPages, OperationsFieldsArePaddedOnLeaving) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Show(PageId::kOperations);
  struct Case {
    const char* key;
    const char* typed;
    const char* left;
  };
  const Case cases[] = {
      {"Sector", "1", "01"},
      {"Block", "", "00"},
      {"Register", "A", "0A"},
      {"BlockData", "123", "123"},  // not normalised
      {"Key", "12345", "000000012345"},
      {"Key", "1234ABCD", "1234ABCD"},  // 8 characters stay
      {"KeyType", "", ""},              // empty Type stays empty
  };
  for (const Case& c : cases) {
    QWidget* field = Child<QWidget>(QStringLiteral("field") + c.key);
    ASSERT_NO_FATAL_FAILURE(TypeOver(field, QString::fromLatin1(c.typed)));
    Leave();
    const QString shown = qobject_cast<QLineEdit*>(field) != nullptr
                              ? qobject_cast<QLineEdit*>(field)->text()
                              : qobject_cast<QComboBox*>(field)->currentText();
    EXPECT_EQ(shown, QString::fromLatin1(c.left)) << c.key << " typed " << c.typed;
    EXPECT_EQ(page_->Logic().Field(c.key), c.left) << c.key;
  }
}

// Login, then a block read: the card's block reaches the Terminal log through its idle poll, in
// either framing.
class CardPagesFraming : public CardPages, public ::testing::WithParamInterface<bool> {};

TEST_P(CardPagesFraming, OperationsReadsABlockIntoTheTerminal) {
  const bool binary = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start("Plenivox 1.1", binary));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  Show(PageId::kOperations);
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("Sector"), QStringLiteral("0")));
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("Block"), QStringLiteral("1")));
  // Pressing the button takes the focus: the block is padded before it is sent.
  QTest::mouseClick(Button("login"), Qt::LeftButton);
  EXPECT_EQ(Edit("Block")->text(), QStringLiteral("01"));
  // The user reads the login's answer before pressing the next button.
  ASSERT_TRUE(LogShows(binary ? "4C" : "L")) << Log();
  QTest::mouseClick(Button("block-read"), Qt::LeftButton);
  std::string zeros;
  for (int i = 0; i < 16; ++i) zeros += binary ? "00 " : "00";
  EXPECT_TRUE(LogShows(zeros)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Framings, CardPagesFraming, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

// "Lock" asks first, with No as the default; No sends nothing.
TEST_F(CardPages, OperationsLockAsksAndNoSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  Show(PageId::kOperations);
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("Block"), QStringLiteral("05")));
  QString text;
  bool noIsDefault = false;
  auto answered = AnswerDialog<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
    box->button(QMessageBox::No)->click();
  });
  const std::string before = Log();
  QTest::mouseClick(Button("block-lock"), Qt::LeftButton);
  ASSERT_TRUE(*answered);
  EXPECT_EQ(text, QStringLiteral("Do you really want to lock the block 05 permanently?"));
  EXPECT_TRUE(noIsDefault);
  // A register read after it: its answer is the only new line, as a lock's answer would have
  // come first.
  QTest::mouseClick(Button("register-read"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Log().size() > before.size(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Log().back() == '\n'; }, 1000));
  const std::string added = Log().substr(before.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
}

// ---- Ticketing -------------------------------------------------------------------------------

// Value fields are padded only while a reader is open; after a login a value written and read
// back shows in the log.
TEST_F(CardPages, TicketingPadsValuesOnlyWhileOpenAndWritesAndReadsAValue) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Show(PageId::kTicketing);
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("ValueBlockData"), QStringLiteral("FF")));
  Leave();
  EXPECT_EQ(Edit("ValueBlockData")->text(), QStringLiteral("FF"));
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("Sector"), QStringLiteral("2")));
  Leave();
  EXPECT_EQ(Edit("Sector")->text(), QStringLiteral("02")) << "the login fields always";

  ASSERT_NO_FATAL_FAILURE(OpenReader());
  Show(PageId::kTicketing);
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("ValueBlockData"), QStringLiteral("FF")));
  Leave();
  EXPECT_EQ(Edit("ValueBlockData")->text(), QStringLiteral("000000FF"));
  ASSERT_NO_FATAL_FAILURE(TypeOver(Edit("Block"), QStringLiteral("9")));
  Leave();
  EXPECT_EQ(Edit("Block")->text(), QStringLiteral("09"));

  QTest::mouseClick(Button("login"), Qt::LeftButton);
  ASSERT_TRUE(LogShows("L")) << Log();
  QTest::mouseClick(Button("write"), Qt::LeftButton);
  ASSERT_TRUE(LogShows("000000FF")) << Log();
  const std::size_t afterWrite = Log().size();
  QTest::mouseClick(Button("read"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Log().find("000000FF", afterWrite) != std::string::npos; }, 5000))
      << Log();
}

// ---- ISO Commands ----------------------------------------------------------------------------

// A button sends its command; the card's answer arrives in the log.
TEST_F(CardPages, IsoCommandAnswerReachesTheLog) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  Show(PageId::kIsoCommands);
  ASSERT_TRUE(Button("req-a")->isEnabled());
  QTest::mouseClick(Button("req-a"), Qt::LeftButton);
  EXPECT_TRUE(LogShows("0400")) << "the card's ATQA: " << Log();
}

// ---- Jewel ------------------------------------------------------------------------------------

// Get UID fills the UID field from the tag; Read sends its frame byte by byte and the tag's
// answer (after the reader's status 00h: address 08h, byte E1h) reaches the log.
TEST_P(CardPagesFraming, JewelGetUidThenReadReachesTheTerminal) {
  const bool binary = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.1", binary));
  app_->Simulator()->reader(0).placeCard(*tw::sim::parseCardSpec("jewel:01020304").card);
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  Show(PageId::kJewel);
  EXPECT_EQ(Edit("UID")->text(), QString());
  EXPECT_EQ(Edit("UID")->maxLength(), 8);
  EXPECT_EQ(Edit("Add")->text(), QStringLiteral("08"));
  EXPECT_EQ(Edit("Data")->maxLength(), 2);
  EXPECT_EQ(Button("get-uid")->toolTip(),
            QStringLiteral("Gets the UID from the card using Request A and RID command."));
  EXPECT_EQ(Button("write-ne")->text(), QStringLiteral("Write-NE"));
  QTest::mouseClick(Button("get-uid"), Qt::LeftButton);
  EXPECT_EQ(Edit("UID")->text(), QStringLiteral("01020304"));
  QTest::mouseClick(Button("read"), Qt::LeftButton);
  EXPECT_TRUE(LogShows(binary ? "00 08 E1" : "0008E1")) << Log();

  // Without the tag, Get UID says so in the log and keeps the UID.
  app_->Simulator()->reader(0).removeCard();
  QTest::mouseClick(Button("get-uid"), Qt::LeftButton);
  EXPECT_TRUE(LogShows("Error with Request A command!")) << Log();
  EXPECT_EQ(Edit("UID")->text(), QStringLiteral("01020304"));
}

// ---- faults ---------------------------------------------------------------------------------

// The simulator goes away while the reader is open: each button returns (within the answer
// timeout, no hang) and the program says the device is gone.
TEST_F(CardPages, ButtonsReturnWhenTheReaderIsGone) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  Show(PageId::kOperations);
  app_->Simulator()->stop();
  for (const char* action : {"login", "block-read", "register-write"}) {
    QPushButton* button = Button(action);
    if (button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_TRUE(LogShows("gone")) << Log();
}

// ---- settings -------------------------------------------------------------------------------

// A loaded section shows in the widgets; a text the field does not take is shown filtered and
// is what the page then keeps; the "<CR>" key stands as it is.
TEST_F(CardPages, LoadedSettingsShowInTheWidgets) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Show(PageId::kOperations);
  app_->Settings().Load(
      "[StandardOperations]\r\nSector=02\r\nKey=<CR>\r\nBlock=1G\r\nUserPort=1\r\n\r\n");
  EXPECT_EQ(Edit("Sector")->text(), QStringLiteral("02"));
  EXPECT_EQ(Combo("Key")->currentText(), QStringLiteral("<CR>"));
  EXPECT_EQ(page_->Logic().Field("Key"), "<CR>");
  EXPECT_EQ(Edit("Block")->text(), QStringLiteral("1"));
  EXPECT_EQ(page_->Logic().Field("Block"), "1");
  EXPECT_TRUE(Child<QCheckBox>(QStringLiteral("fieldUserPort"))->isChecked());

  // Reader > Set Factory Defaults puts the widgets back.
  page_->SetDefaults();
  EXPECT_EQ(Combo("Key")->currentText(), QStringLiteral("5D2E91C7A03F"));
  EXPECT_EQ(Edit("Block")->text(), QStringLiteral("00"));
  EXPECT_FALSE(Child<QCheckBox>(QStringLiteral("fieldUserPort"))->isChecked());
}

}  // namespace
