// The Register page and the Edit Register window in the running program, with a simulated
// reader on a real pseudo-terminal: opened with F5, edited through the widgets, applied through
// the menu commands, and checked against the simulated EEPROM and the reopened reader.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "registers/RegisterLayout.h"
#include "registers/views/CEditRegister.h"
#include "registers/views/CViewRegister.h"
#include "session/ConnectionMessages.h"
#include "sim/Fault.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "tests/support/ModalDialogAnswer.h"
#include "ui/HexLineEdit.h"
#include "ui/QtText.h"

namespace {

using Command = CMainFrame::Command;
using tw::testing::AnswerDialog;

QString Hex(std::uint8_t value) {
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

class RegisterWindow : public ::testing::Test {
 protected:
  void TearDown() override { app_.reset(); }

  void Start(const char* version, bool binary = false, int baud = 9600, std::uint8_t station = 1) {
    tw::sim::ReaderSpec reader;
    reader.version = version;
    reader.binary = binary;
    reader.baudRate = baud;
    reader.stationId = station;
    tw::sim::BusOptions bus;
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    frame_ = app_->MainFrame();
    page_ = qobject_cast<CViewRegister*>(app_->View()->Page(tw::PageId::kRegister));
    ASSERT_NE(page_, nullptr);
    window_ = app_->EditRegister();
    ASSERT_NE(window_, nullptr);
    Activate(frame_);
  }

  static void Activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  // F5 as the user presses it; opening runs to its end before the key returns.
  void PressOpenClose() {
    Activate(frame_);
    QTest::keyClick(frame_, Qt::Key_F5);
  }

  void OpenReader() {
    PressOpenClose();
    ASSERT_TRUE(app_->Connection().IsOpen()) << "the simulated reader did not open";
  }

  // F6: the fast scan, which reopening after an apply uses too.
  void OpenReaderFast() {
    Activate(frame_);
    QTest::keyClick(frame_, Qt::Key_F6);
    ASSERT_TRUE(app_->Connection().IsOpen()) << "the simulated reader did not open";
  }

  tw::sim::ReaderModel& Model() { return app_->Simulator()->reader(0); }
  std::uint8_t Eeprom(std::uint8_t address) { return Model().eeprom(address).value_or(0xEE); }

  template <typename T>
  T* Child(QWidget* root, const QString& name) {
    T* widget = root->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  HexLineEdit* RegisterEdit(int slot) {
    return Child<HexLineEdit>(page_, QStringLiteral("registerEdit%1").arg(slot + 1));
  }
  QLabel* RegisterLabel(int slot) {
    return Child<QLabel>(page_, QStringLiteral("registerLabel%1").arg(slot + 1));
  }
  QCheckBox* Bit(int bit) { return Child<QCheckBox>(page_, QStringLiteral("bit%1").arg(bit + 1)); }
  HexLineEdit* ProtocolEdit() { return Child<HexLineEdit>(page_, QStringLiteral("protocolEdit")); }
  HexLineEdit* OperationModeEdit() {
    return Child<HexLineEdit>(page_, QStringLiteral("operationModeEdit"));
  }
  QListWidget* CardTypes() { return Child<QListWidget>(page_, QStringLiteral("cardTypeList")); }
  QSlider* BaudSlider() { return Child<QSlider>(page_, QStringLiteral("baudSlider")); }
  QString BaudText() { return Child<QLabel>(page_, QStringLiteral("baudText"))->text(); }
  QString StatusText() { return Child<QLabel>(page_, QStringLiteral("statusText"))->text(); }
  QRadioButton* Radio(bool binary) {
    return Child<QRadioButton>(
        page_, binary ? QStringLiteral("binaryRadio") : QStringLiteral("asciiRadio"));
  }
  QTabBar* RegisterTabs() { return Child<QTabBar>(page_, QStringLiteral("registerTabs")); }
  QTabBar* ProtocolTabs() { return Child<QTabBar>(page_, QStringLiteral("protocolTabs")); }

  QString WindowTitle() {
    return Child<QLabel>(window_, QStringLiteral("editRegisterTitle"))->text();
  }
  QString WindowDescription() {
    return Child<QLabel>(window_, QStringLiteral("editRegisterDescription"))->text();
  }
  QLineEdit* HexBox() { return Child<QLineEdit>(window_, QStringLiteral("hexBox")); }
  QLineEdit* DecimalBox() { return Child<QLineEdit>(window_, QStringLiteral("decimalBox")); }
  QSlider* ValueSlider() { return Child<QSlider>(window_, QStringLiteral("valueSlider")); }

  bool Enabled(Command command) { return frame_->Action(command)->isEnabled(); }

  // Clicks into a field of the page as the user would, which gives it the focus.
  void FocusByClick(QWidget* widget) {
    Activate(frame_);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
    ASSERT_TRUE(widget->hasFocus()) << widget->objectName().toStdString();
  }

  // On its box: a check box wider than its text takes no clicks beside the text.
  static void ClickCheckBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }

  // Clicks into the edit and types over its whole text.
  void TypeOver(QLineEdit* edit, const QString& keys) {
    FocusByClick(edit);
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }

  // Every existing register of the shown "Reg." tab shows the simulated EEPROM byte.
  void ExpectShownTabMatchesEeprom(int family) {
    const tw::RegisterLayout& layout = tw::RegisterLayout::ForFamily(tw::FamilyOfCode(family));
    const int tab = RegisterTabs()->currentIndex();
    for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
      const tw::RegisterInfo* info = layout.Plain(tab, slot);
      if (info == nullptr) {
        EXPECT_EQ(RegisterLabel(slot)->text(), QStringLiteral("Register"));
        EXPECT_EQ(RegisterEdit(slot)->text(), QString());
        EXPECT_FALSE(RegisterEdit(slot)->isEnabled());
        continue;
      }
      EXPECT_EQ(RegisterLabel(slot)->text(), tw::FromUtf8View(info->label));
      EXPECT_EQ(RegisterEdit(slot)->text(), Hex(Eeprom(info->address))) << info->label;
      EXPECT_TRUE(RegisterEdit(slot)->isEnabled()) << info->label;
    }
  }

  // Apply Settings from the menu: writes, resets and reopens before it returns.
  void Apply() {
    ASSERT_TRUE(Enabled(Command::kApplySettings));
    frame_->Action(Command::kApplySettings)->trigger();
  }

  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
  CViewRegister* page_ = nullptr;
  CEditRegister* window_ = nullptr;
};

// ---- open and close ------------------------------------------------------------------------

TEST_F(RegisterWindow, ClosedPageAndWindowShowNothingAndAcceptNothing) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
    EXPECT_EQ(RegisterLabel(slot)->text(), QStringLiteral("Register"));
    EXPECT_FALSE(RegisterEdit(slot)->isEnabled());
  }
  for (int bit = 0; bit < tw::kProtocolBits; ++bit) {
    EXPECT_EQ(Bit(bit)->text(), QStringLiteral("Bit %1").arg(bit + 1));
    EXPECT_FALSE(Bit(bit)->isEnabled());
  }
  EXPECT_FALSE(ProtocolEdit()->isEnabled());
  EXPECT_FALSE(OperationModeEdit()->isEnabled());
  EXPECT_EQ(CardTypes()->count(), 0);
  EXPECT_TRUE(Radio(false)->isChecked());
  EXPECT_FALSE(Radio(false)->isEnabled());
  EXPECT_EQ(BaudSlider()->maximum(), 0);
  EXPECT_EQ(BaudText(), QStringLiteral("9600 Baud"));
  EXPECT_EQ(StatusText(), QString());
  EXPECT_EQ(RegisterTabs()->count(), 3);
  EXPECT_EQ(RegisterTabs()->tabText(2), QStringLiteral("Reg. 3"));
  EXPECT_EQ(ProtocolTabs()->count(), 4);
  EXPECT_EQ(ProtocolTabs()->tabText(0), QStringLiteral("Prot. 1"));

  EXPECT_EQ(WindowTitle(), QStringLiteral("Register"));
  EXPECT_EQ(WindowDescription(), QStringLiteral("Description"));
  EXPECT_FALSE(HexBox()->isEnabled());
  EXPECT_FALSE(ValueSlider()->isEnabled());
  EXPECT_EQ(ValueSlider()->toolTip(),
            QStringLiteral("Edit Register value with a sliding control."));
  EXPECT_EQ(Child<QWidget>(window_, QStringLiteral("spin"))->toolTip(),
            QStringLiteral("Edit Register value with a spin control."));
}

TEST_F(RegisterWindow, OpeningReadsTheFamilysRegistersAndClosingEmptiesThePage) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  ASSERT_EQ(CodeOf(app_->Connection().FamilyCode()), 4);

  EXPECT_EQ(StatusText(), QStringLiteral("active: 9600 Baud ASCII"));
  ExpectShownTabMatchesEeprom(4);
  EXPECT_EQ(RegisterLabel(2)->text(), QStringLiteral("Timeout Value"));
  EXPECT_EQ(RegisterEdit(2)->text(), QStringLiteral("0A"));
  EXPECT_EQ(BaudSlider()->maximum(), 6) << "family 4 goes up to 460800";
  EXPECT_EQ(BaudText(), QStringLiteral("9600 Baud"));
  EXPECT_TRUE(Radio(false)->isChecked());
  EXPECT_EQ(ProtocolEdit()->text(), Hex(Eeprom(0x0B)));
  EXPECT_EQ(Bit(2)->text(), QStringLiteral("Korvatin"));
  EXPECT_EQ(Bit(0)->isChecked(), (Eeprom(0x0B) & 0x01) != 0);
  EXPECT_EQ(Bit(6)->isChecked(), (Eeprom(0x0B) & 0x40) != 0);
  EXPECT_TRUE(Enabled(Command::kFileSave)) << "a reader of a known family is open";
  EXPECT_TRUE(Enabled(Command::kSetDefaults));
  EXPECT_FALSE(Enabled(Command::kApplySettings));

  // The operation-mode list of the family, every type selected by the factory value FFh.
  ASSERT_EQ(CardTypes()->count(), 3);
  EXPECT_EQ(CardTypes()->item(0)->text(), QStringLiteral("ISO14443A"));
  EXPECT_EQ(CardTypes()->selectedItems().size(), 3);
  EXPECT_EQ(OperationModeEdit()->text(), QStringLiteral("FF"));
  EXPECT_EQ(CardTypes()->toolTip(),
            QStringLiteral("Defines the card type support on power up of the reader."));
  EXPECT_EQ(OperationModeEdit()->toolTip(), CardTypes()->toolTip());

  // The other tabs show their own registers; tabs the family lacks show none.
  RegisterTabs()->setCurrentIndex(1);
  ExpectShownTabMatchesEeprom(4);
  EXPECT_EQ(RegisterLabel(1)->text(), QStringLiteral("Sel. Time ISO14443A"));
  RegisterTabs()->setCurrentIndex(2);
  ExpectShownTabMatchesEeprom(4);
  ProtocolTabs()->setCurrentIndex(1);
  EXPECT_EQ(Bit(0)->text(), QStringLiteral("Dis. Korvatin Reset"));
  EXPECT_EQ(Bit(7)->text(), QStringLiteral("Bit 8"));
  EXPECT_EQ(ProtocolEdit()->text(), Hex(Eeprom(0x13)));
  ProtocolTabs()->setCurrentIndex(2);
  EXPECT_FALSE(Bit(0)->isEnabled());
  EXPECT_FALSE(ProtocolEdit()->isEnabled());
  EXPECT_EQ(ProtocolEdit()->text(), QString());
  EXPECT_FALSE(Enabled(Command::kApplySettings)) << "looking at tabs is no edit";

  PressOpenClose();
  ASSERT_FALSE(app_->Connection().IsOpen());
  for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
    EXPECT_EQ(RegisterLabel(slot)->text(), QStringLiteral("Register"));
    EXPECT_EQ(RegisterEdit(slot)->text(), QString());
  }
  EXPECT_EQ(CardTypes()->count(), 0);
  EXPECT_EQ(StatusText(), QString());
  EXPECT_FALSE(Enabled(Command::kFileSave));
  EXPECT_EQ(WindowTitle(), QStringLiteral("Register"));
  EXPECT_EQ(WindowDescription(), QStringLiteral("Description"));
  EXPECT_FALSE(HexBox()->isEnabled());
}

// ---- editing -------------------------------------------------------------------------------

TEST_F(RegisterWindow, EditsOfEveryKindMarkTheChangeAndStayConsistent) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());

  // A register edit left with one digit is filled up; the change makes Apply available.
  TypeOver(RegisterEdit(0), QStringLiteral("5"));
  EXPECT_TRUE(Enabled(Command::kApplySettings));
  QTest::keyClick(RegisterEdit(0), Qt::Key_Tab);
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("05"));
  EXPECT_EQ(page_->Logic().Values().registers[0][0], 0x05);

  // A typed protocol byte moves the check boxes and the radio.
  TypeOver(ProtocolEdit(), QStringLiteral("c3"));
  EXPECT_EQ(ProtocolEdit()->text(), QStringLiteral("C3"));
  EXPECT_TRUE(Bit(7)->isChecked());
  EXPECT_TRUE(Bit(1)->isChecked());
  EXPECT_FALSE(Bit(2)->isChecked());
  EXPECT_TRUE(Radio(true)->isChecked());

  // A check box click goes into the protocol byte; the radio clears the protocol bit.
  ClickCheckBox(Bit(2));
  EXPECT_EQ(ProtocolEdit()->text(), QStringLiteral("C7"));
  QTest::mouseClick(Radio(false), Qt::LeftButton);
  EXPECT_EQ(ProtocolEdit()->text(), QStringLiteral("C5"));
  EXPECT_FALSE(Bit(1)->isChecked());

  // Deselecting a card type clears its bit in the operation-mode byte.
  QListWidgetItem* typeB = CardTypes()->item(1);
  ASSERT_EQ(typeB->text(), QStringLiteral("ISO14443B"));
  QTest::mouseClick(CardTypes()->viewport(), Qt::LeftButton, {},
                    CardTypes()->visualItemRect(typeB).center());
  EXPECT_EQ(OperationModeEdit()->text(), QStringLiteral("FD"));
  EXPECT_FALSE(typeB->isSelected());
  // And a typed byte selects the list.
  TypeOver(OperationModeEdit(), QStringLiteral("4"));
  QTest::keyClick(OperationModeEdit(), Qt::Key_Tab);
  EXPECT_EQ(OperationModeEdit()->text(), QStringLiteral("04"));
  EXPECT_EQ(CardTypes()->selectedItems().size(), 1);
  EXPECT_TRUE(CardTypes()->item(2)->isSelected());

  // The page slider writes the "Baud Rate" register.
  Activate(frame_);
  QTest::keyClick(BaudSlider(), Qt::Key_Right);
  QTest::keyClick(BaudSlider(), Qt::Key_Right);
  EXPECT_EQ(BaudText(), QStringLiteral("38400 Baud"));
  EXPECT_EQ(RegisterEdit(1)->text(), QStringLiteral("02"));
  EXPECT_EQ(app_->Baud(), 38400);

  EXPECT_EQ(Eeprom(0x0A), 0x01) << "nothing reaches the reader before Apply Settings";
  EXPECT_EQ(Eeprom(0x0B), 0x41);
}

TEST_F(RegisterWindow, EditsOnAnotherPageWaitForTheRegisterPage) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  app_->View()->ShowPage(tw::PageId::kOperations);
  EXPECT_FALSE(Enabled(Command::kApplySettings));

  // The Edit Register window still follows the first register and writes into the page.
  window_->show();
  Activate(window_);
  QTest::keyClick(ValueSlider(), Qt::Key_Right);
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("02"));
  EXPECT_FALSE(Enabled(Command::kApplySettings));
  EXPECT_TRUE(page_->PendingChanges());

  app_->View()->ShowPage(tw::PageId::kRegister);
  EXPECT_TRUE(Enabled(Command::kApplySettings));
}

// ---- Apply Settings ------------------------------------------------------------------------

// The whole round: the baud rate edited with the Edit Register window's slider, the protocol
// switched, applied, and the reader found again at its new settings.
TEST_F(RegisterWindow, AppliedBaudRateAndProtocolTakeEffectAfterTheReopen) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  ASSERT_EQ(StatusText(), QStringLiteral("active: 9600 Baud ASCII"));

  frame_->Action(Command::kEditRegister)->trigger();
  ASSERT_TRUE(window_->isVisible());
  FocusByClick(RegisterEdit(1));
  EXPECT_EQ(WindowTitle(), QStringLiteral("Baud Rate (0Ch)"));
  EXPECT_EQ(WindowDescription(),
            QStringLiteral("The baud rate register defines the communication speed of the reader "
                           "device. Default value is 00h."));

  Activate(window_);
  for (int step = 0; step < 4; ++step) QTest::keyClick(ValueSlider(), Qt::Key_Right);
  EXPECT_EQ(HexBox()->text(), QStringLiteral("04"));
  EXPECT_EQ(DecimalBox()->text(), QStringLiteral("4"));
  EXPECT_EQ(RegisterEdit(1)->text(), QStringLiteral("04"));
  EXPECT_EQ(BaudText(), QStringLiteral("115200 Baud"));
  EXPECT_EQ(BaudSlider()->value(), 4);

  QTest::mouseClick(Radio(true), Qt::LeftButton);
  EXPECT_EQ(ProtocolEdit()->text(), QStringLiteral("43"));

  // 115200 is no high rate: no question.
  bool asked = false;
  auto answered = AnswerDialog<QMessageBox>(
      [&asked](QMessageBox* box) {
        asked = true;
        box->reject();
      },
      1);
  ASSERT_NO_FATAL_FAILURE(Apply());
  EXPECT_FALSE(asked);

  EXPECT_EQ(Eeprom(0x0C), 0x04);
  EXPECT_EQ(Eeprom(0x0B), 0x43);
  ASSERT_TRUE(app_->Connection().IsOpen()) << "the reader is reopened after the apply";
  EXPECT_EQ(Model().baudRate(), 115200);
  EXPECT_TRUE(Model().binaryFraming());
  EXPECT_FALSE(app_->Connection().IsAscii());
  EXPECT_EQ(StatusText(), QStringLiteral("active: 115200 Baud binary"));
  EXPECT_TRUE(Radio(true)->isChecked());
  EXPECT_EQ(BaudText(), QStringLiteral("115200 Baud"));
  EXPECT_EQ(RegisterEdit(1)->text(), QStringLiteral("04"));
  ExpectShownTabMatchesEeprom(4);
  EXPECT_FALSE(Enabled(Command::kApplySettings));
  EXPECT_FALSE(page_->PendingChanges());
}

TEST_F(RegisterWindow, HighBaudRateIsAskedForAndNoWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReaderFast());
  Activate(frame_);
  QTest::keyClick(BaudSlider(), Qt::Key_End);
  QTest::keyClick(BaudSlider(), Qt::Key_Left);
  ASSERT_EQ(BaudText(), QStringLiteral("230400 Baud"));

  std::optional<QString> caption, text;
  bool defaultIsNo = false;
  bool question = false;
  auto answered = AnswerDialog<QMessageBox>([&](QMessageBox* box) {
    caption = box->windowTitle();
    text = box->text();
    question = box->icon() == QMessageBox::Question;
    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
    box->button(QMessageBox::No)->click();
  });
  ASSERT_NO_FATAL_FAILURE(Apply());
  ASSERT_TRUE(*answered);
  EXPECT_EQ(caption, QStringLiteral("High Baud Rates for USB reader devices"));
  EXPECT_EQ(text, QStringLiteral(
                      "Attention: Only USB reader devices supporting higher baud rates!\n"
                      "You are not able to communicate with serial reader devices any more!\n\n"
                      "Do you really want to update the register settings?"));
  EXPECT_TRUE(question);
  EXPECT_TRUE(defaultIsNo);
  EXPECT_EQ(Eeprom(0x0C), 0x00) << "No writes nothing";
  EXPECT_TRUE(app_->Connection().IsOpen());
  EXPECT_EQ(Model().baudRate(), 9600);

  // Yes goes ahead, and the reader comes back at the high rate.
  answered =
      AnswerDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  ASSERT_NO_FATAL_FAILURE(Apply());
  ASSERT_TRUE(*answered);
  EXPECT_EQ(Eeprom(0x0C), 0x05);
  ASSERT_TRUE(app_->Connection().IsOpen());
  EXPECT_EQ(StatusText(), QStringLiteral("active: 230400 Baud ASCII"));
}

// ---- registers that could not be read -------------------------------------------------------

// A failed read shows its register as unknown ("??" in an empty edit, the bits in their third
// state, no framing chosen), never as 00; Apply Settings refuses to write while any register
// is unknown and names them.
TEST_F(RegisterWindow, FailedReadsShowUnknownAndApplyWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReaderFast());

  // The first answer never ends: nothing after it can be trusted, every register is unknown.
  app_->Simulator()->setAnswerFault(tw::sim::Fault::Truncated, 1);
  page_->UpdateForReader();
  for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
    EXPECT_EQ(RegisterEdit(slot)->text(), QString()) << slot;
    EXPECT_EQ(RegisterEdit(slot)->placeholderText(), QStringLiteral("??")) << slot;
    EXPECT_TRUE(RegisterEdit(slot)->isEnabled()) << slot;
  }
  EXPECT_EQ(ProtocolEdit()->placeholderText(), QStringLiteral("??"));
  EXPECT_EQ(OperationModeEdit()->placeholderText(), QStringLiteral("??"));
  for (int bit = 0; bit < tw::kProtocolBits; ++bit) {
    EXPECT_EQ(Bit(bit)->checkState(), Qt::PartiallyChecked) << bit;
    EXPECT_FALSE(Bit(bit)->isEnabled()) << bit;
  }
  EXPECT_FALSE(Radio(false)->isChecked());
  EXPECT_FALSE(Radio(true)->isChecked());
  EXPECT_FALSE(Radio(false)->isEnabled());
  EXPECT_EQ(BaudText(), QStringLiteral("Baud rate unknown"));
  EXPECT_FALSE(CardTypes()->isEnabled());
  const std::string& log = app_->Terminal()->Log().PlainText();
  EXPECT_NE(log.find("These registers could not be read: Station ID, Baud Rate,"), std::string::npos) << log;

  // A whole value typed into the protocol edit makes its bits and the framing usable again.
  TypeOver(ProtocolEdit(), QStringLiteral("43"));
  EXPECT_EQ(Bit(0)->checkState(), Qt::Checked);
  EXPECT_TRUE(Bit(0)->isEnabled());
  EXPECT_TRUE(Radio(true)->isChecked());
  EXPECT_TRUE(Radio(true)->isEnabled());

  std::optional<QString> title, text;
  auto answered = AnswerDialog<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  ASSERT_NO_FATAL_FAILURE(Apply());
  ASSERT_TRUE(*answered);
  EXPECT_EQ(title, QStringLiteral("Error"));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->startsWith(QStringLiteral("These registers could not be read: Station ID, Baud Rate,")))
      << text->toStdString();
  EXPECT_FALSE(text->contains(QStringLiteral("Prot. 1"))) << text->toStdString();
  EXPECT_TRUE(text->contains(QStringLiteral("Nothing was written."))) << text->toStdString();
  EXPECT_EQ(Eeprom(0x0B), 0x41) << "nothing was written";
  EXPECT_TRUE(Enabled(Command::kApplySettings)) << "the edit still waits to be applied";

  // The factory values leave nothing unknown; Apply Settings then writes.
  frame_->Action(Command::kSetDefaults)->trigger();
  TypeOver(RegisterEdit(2), QStringLiteral("0B"));
  ASSERT_NO_FATAL_FAILURE(Apply());
  EXPECT_EQ(Eeprom(0x0F), 0x0B);
  ASSERT_TRUE(app_->Connection().IsOpen());
  EXPECT_EQ(RegisterEdit(2)->text(), QStringLiteral("0B")) << "read back from the reopened reader";
  EXPECT_EQ(RegisterEdit(2)->placeholderText(), QString());
}

// ---- Set Factory Defaults ------------------------------------------------------------------

TEST_F(RegisterWindow, FactoryDefaultsFillEveryTabAndWaitForApply) {
  ASSERT_NO_FATAL_FAILURE(Start("Plenivox 1.0"));
  ASSERT_TRUE(Model().setEeprom(0x0F, 0x55));
  ASSERT_TRUE(Model().setEeprom(0x1E, 0x99));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  ASSERT_EQ(CodeOf(app_->Connection().FamilyCode()), 6);
  ASSERT_EQ(RegisterEdit(2)->text(), QStringLiteral("55"));
  TypeOver(RegisterEdit(3), QStringLiteral("33"));
  QTest::mouseClick(Radio(true), Qt::LeftButton);
  TypeOver(ProtocolEdit(), QStringLiteral("FF"));

  frame_->Action(Command::kSetDefaults)->trigger();

  const tw::RegisterLayout& layout = tw::RegisterLayout::ForFamily(tw::FamilyOfCode(6));
  for (int tab = 0; tab < tw::kRegisterTabs; ++tab) {
    RegisterTabs()->setCurrentIndex(tab);
    for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
      if (const tw::RegisterInfo* info = layout.Plain(tab, slot)) {
        EXPECT_EQ(RegisterEdit(slot)->text(), Hex(info->defaultValue)) << info->label;
      }
    }
  }
  for (int tab = 0; tab < tw::kProtocolTabs; ++tab) {
    ProtocolTabs()->setCurrentIndex(tab);
    if (const tw::ProtocolRegisterInfo* info = layout.Protocol(tab)) {
      EXPECT_EQ(ProtocolEdit()->text(), Hex(info->defaultValue)) << "Prot. " << tab + 1;
    }
  }
  EXPECT_EQ(OperationModeEdit()->text(), QStringLiteral("FF"));
  EXPECT_TRUE(Radio(false)->isChecked()) << "the factory protocol is ASCII";
  EXPECT_TRUE(Enabled(Command::kApplySettings));
  EXPECT_EQ(Eeprom(0x0F), 0x55) << "defaults are not written before Apply Settings";

  ASSERT_NO_FATAL_FAILURE(Apply());
  EXPECT_EQ(Eeprom(0x0F), 0x0A);
  EXPECT_EQ(Eeprom(0x1E), 0xEB);
  ASSERT_TRUE(app_->Connection().IsOpen());
  RegisterTabs()->setCurrentIndex(0);
  EXPECT_EQ(RegisterEdit(2)->text(), QStringLiteral("0A")) << "read back from the reopened reader";
}

// ---- Set Register / Flag immediately --------------------------------------------------------

TEST_F(RegisterWindow, ImmediateSetFollowsTheFocusAndChangesOnlyTheRunningReader) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  QAction* setNow = frame_->Action(Command::kSetImmediately);

  FocusByClick(RegisterEdit(0));
  EXPECT_FALSE(setNow->isEnabled()) << "\"Station ID\" has no immediate id";

  TypeOver(RegisterEdit(2), QStringLiteral("20"));
  EXPECT_TRUE(setNow->isEnabled()) << "\"Timeout Value\" has one";
  setNow->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Model().runningRegister(0x0F) == 0x20; }, 10000));
  EXPECT_EQ(Eeprom(0x0F), 0x0A) << "the EEPROM is left alone";

  // A flag: the check box's bit of the shown protocol byte.
  const std::uint8_t korvatinBefore = Model().runningRegister(0x0B).value_or(0) & 0x04;
  ClickCheckBox(Bit(2));
  ASSERT_TRUE(Bit(2)->hasFocus());
  EXPECT_TRUE(setNow->isEnabled());
  setNow->trigger();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (Model().runningRegister(0x0B).value_or(0) & 0x04) != korvatinBefore; }, 10000));
  EXPECT_EQ(Eeprom(0x0B), 0x41);

  // Leaving for a control without an immediate id disables it again.
  FocusByClick(OperationModeEdit());
  EXPECT_FALSE(setNow->isEnabled());
  // Another page shown: only the Register page sets registers.
  FocusByClick(RegisterEdit(2));
  app_->View()->ShowPage(tw::PageId::kOperations);
  EXPECT_FALSE(setNow->isEnabled());
}

// ---- Edit Register window ------------------------------------------------------------------

TEST_F(RegisterWindow, EditRegisterWindowEditsTheFollowedRegister) {
  ASSERT_NO_FATAL_FAILURE(Start("Plenivox 1.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  ASSERT_EQ(CodeOf(app_->Connection().FamilyCode()), 6);
  window_->show();
  EXPECT_EQ(WindowTitle(), QStringLiteral("Station ID (0Ah)"))
      << "the first register is followed on open";

  // Station ID: the slider to 254 writes "FE" into the page.
  Activate(window_);
  QTest::keyClick(ValueSlider(), Qt::Key_End);
  QTest::keyClick(ValueSlider(), Qt::Key_Left);
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("FE"));
  EXPECT_EQ(DecimalBox()->text(), QStringLiteral("254"));
  EXPECT_TRUE(Enabled(Command::kApplySettings));

  // Decimal beyond a byte is clamped; "Default" brings back the factory value.
  DecimalBox()->selectAll();
  QTest::keyClicks(DecimalBox(), QStringLiteral("300"));
  EXPECT_EQ(HexBox()->text(), QStringLiteral("FF"));
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("FF"));
  QTest::mouseClick(Child<QPushButton>(window_, QStringLiteral("defaultButton")), Qt::LeftButton);
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("01"));
  EXPECT_EQ(DecimalBox()->text(), QStringLiteral("1"));
  QTest::mouseClick(Child<QToolButton>(window_, QStringLiteral("spinUp")), Qt::LeftButton);
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("02"));

  // Modulation walks its table: 0 is 3Fh, 59 is 01h, and a value outside it becomes 3Fh.
  RegisterTabs()->setCurrentIndex(1);
  FocusByClick(RegisterEdit(5));
  ASSERT_EQ(WindowTitle(), QStringLiteral("Modulation (1Dh)"));
  EXPECT_TRUE(WindowDescription().endsWith(QStringLiteral(" Default value is 05h.")));
  EXPECT_EQ(ValueSlider()->maximum(), 59);
  Activate(window_);
  QTest::keyClick(ValueSlider(), Qt::Key_Home);
  EXPECT_EQ(RegisterEdit(5)->text(), QStringLiteral("3F"));
  QTest::keyClick(ValueSlider(), Qt::Key_End);
  EXPECT_EQ(RegisterEdit(5)->text(), QStringLiteral("01"));
  HexBox()->selectAll();
  QTest::keyClicks(HexBox(), QStringLiteral("40"));
  EXPECT_EQ(HexBox()->text(), QStringLiteral("3F"));
  EXPECT_EQ(RegisterEdit(5)->text(), QStringLiteral("3F"));
  EXPECT_EQ(ValueSlider()->value(), 0);

  // A tab without a register in the followed slot: the window falls back to a lower one.
  RegisterTabs()->setCurrentIndex(2);
  EXPECT_EQ(WindowTitle(), QStringLiteral("Cmd Guard Time (0Dh)"));
  EXPECT_EQ(ValueSlider()->maximum(), 255);

  PressOpenClose();
  EXPECT_EQ(WindowTitle(), QStringLiteral("Register"));
  EXPECT_EQ(WindowDescription(), QStringLiteral("Description"));
  EXPECT_FALSE(ValueSlider()->isEnabled());
  EXPECT_FALSE(DecimalBox()->isEnabled());
}

// ---- settings file -------------------------------------------------------------------------

TEST_F(RegisterWindow, RegisterSectionIsSavedAndLoadedWithTheSettingsFile) {
  ASSERT_NO_FATAL_FAILURE(Start("Zwyn 2.0"));
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  RegisterTabs()->setCurrentIndex(1);
  TypeOver(RegisterEdit(3), QStringLiteral("7e"));
  const std::string saved = app_->Settings().Store();
  EXPECT_NE(saved.find("[Register]\r\nRegister_0_0 = 01\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Register_1_3 = 7E\r\n"), std::string::npos);
  EXPECT_NE(saved.find("OperationMode_1 = 00\r\n"), std::string::npos);

  // Reopening reads the reader again; loading brings the edit back and counts as an edit.
  PressOpenClose();
  ASSERT_NO_FATAL_FAILURE(OpenReader());
  RegisterTabs()->setCurrentIndex(1);
  ASSERT_EQ(RegisterEdit(3)->text(), Hex(Eeprom(0x19)));
  ASSERT_FALSE(Enabled(Command::kApplySettings));
  app_->Settings().Load(saved);
  EXPECT_EQ(RegisterEdit(3)->text(), QStringLiteral("7E"));
  EXPECT_TRUE(Enabled(Command::kApplySettings));
}

}  // namespace
