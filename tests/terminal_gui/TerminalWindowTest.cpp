// The Terminal window inside the program, with a simulated reader: its controls before and
// after an open, typing and sending, loops, a macro that sleeps while the window stays
// responsive, the macro dialog behind the "Macro" button, and the "[Terminal]" settings.
#include "terminal/views/CDialogTerminal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/gui/CTagwrightApp.h"
#include "session/SettingsSections.h"
#include "sim/Card.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CMacroDefinitions.h"
#include "terminal/views/LogView.h"
#include "terminal/views/ReceiveLed.h"
#include "terminal/views/TerminalPanel.h"
#include "tests/support/ModalDialogAnswer.h"

namespace {

using tw::testing::WaitFor;

// Each test starts the whole program on a simulated bus inside a temporary folder. It then drives
// the Terminal window through its widgets, found by object name.
class TerminalWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // The starting folder is saved so TearDown can restore it after the test has switched to the
    // temporary folder.
    previousFolder_ = QDir::currentPath();
    // The macro file belongs to the folder the program starts in.
    QDir::setCurrent(folder_.path());
  }

  void TearDown() override {
    // The program is destroyed while the temporary folder is still current. folder_ itself is
    // removed later, when the fixture's members are destroyed after TearDown.
    app_.reset();
    QDir::setCurrent(previousFolder_);
  }

  void Start(const char* macroFile = nullptr) {
    if (macroFile != nullptr) {
      // The macro file is written before the program starts, so the program finds it in the folder
      // it starts in.
      QFile file(folder_.filePath(QStringLiteral("Tagwright.mac")));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(macroFile);
    }
    tw::sim::BusOptions bus;
    // The simulated reader reports "Plenivox 1.1" as its version, the text the "v" tests look for
    // in the log.
    bus.readers[0].version = "Plenivox 1.1";
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    // show = false keeps the main window hidden; only the Terminal is shown, and the test waits
    // until it is exposed before sending input to it.
    options.show = false;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    terminal_ = app_->Terminal();
    terminal_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(terminal_));
  }

  void OpenReader() {
    // The card's UID 04 A1 B2 C3 is what shows as "04A1B2C3" in the log after a select.
    // OpenOrClose toggles the connection, so calling it again later closes the reader.
    app_->Simulator()->reader(0).placeCard(
        tw::sim::Card::classic({0x04, 0xA1, 0xB2, 0xC3}, tw::sim::Card::factoryKey()));
    app_->Connection().OpenOrClose();
    ASSERT_TRUE(app_->Connection().IsOpen());
  }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = terminal_->findChild<T*>(QString::fromLatin1(name));
    // As in the dialog tests, EXPECT is used because ASSERT cannot be used in a function returning
    // a pointer.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
  QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
  QComboBox* CommandLine() const { return Find<QComboBox>("commandLine"); }
  // What the log view shows, with the entries that wait for the next frame.
  QString LogText() const {
    LogView* view = Find<LogView>("logView");
    // A shown log view adds entries at the next frame, so without this flush the text read here
    // could lag behind the log.
    view->ShowPendingRuns();
    return view->toPlainText();
  }
  QString SendCaption() const { return Button("sendButton")->text(); }

  void Type(const QString& text) {
    // Clearing and typing key by key makes the count label and other per-keystroke handlers update
    // as for a user.
    QLineEdit* edit = CommandLine()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  QTemporaryDir folder_;
  QString previousFolder_;
  std::unique_ptr<CTagwrightApp> app_;
  CDialogTerminal* terminal_ = nullptr;
};

TEST_F(TerminalWindowTest, ControlsBeforeAReaderIsOpen) {
  Start();
  EXPECT_EQ(terminal_->windowTitle(), QStringLiteral("Terminal"));
  EXPECT_GE(terminal_->minimumWidth(), 248);
  EXPECT_GE(terminal_->minimumHeight(), 260);
  // expandedTo takes the larger of each dimension, so the result equals minimumSize only if the
  // minimum is at least the size hint in both width and height.
  EXPECT_TRUE(terminal_->minimumSize().expandedTo(terminal_->minimumSizeHint()) == terminal_->minimumSize())
      << "the smallest window still shows every control whole";

  const struct {
    const char* name;
    const char* caption;
    const char* toolTip;
  } buttons[] = {
      {"selectButton", "Select", "Select a single card in the antenna field."},
      {"contReadButton", "Cont. Read", "Starts the continuous read mode."},
      {"stopContReadButton", "Stop C. Read", "Stops the continuous read mode."},
      {"antennaOnButton", "Antenna On", "Switches on the antenna field."},
      {"antennaOffButton", "Antenna Off", "Switches off the antenna field."},
      {"resetButton", "Reset", "Resets the reader."},
      {"highspeedSelectButton", "Select",
       "Select a single card in the antenna field and uses 256 byte frame size with high baud rates."},
      {"sendButton", "Send Data", "Send the command with data to the reader."},
      {"clearViewButton", "Clear View", "Empties view."},
      {"clearHistoryButton", "Clear", "Clears the sent history."},
      {"macroButton", "Macro", "Define macros."},
  };
  for (const auto& b : buttons) {
    EXPECT_EQ(Button(b.name)->text(), QString::fromLatin1(b.caption)) << b.name;
    EXPECT_EQ(Button(b.name)->toolTip(), QString::fromLatin1(b.toolTip)) << b.name;
  }
  const struct {
    const char* name;
    const char* caption;
    bool enabled;
  } boxes[] = {
      {"hideRemarksBox", "Hide &Remarks", true}, {"automaticSendBox", "&Automatic Send", true},
      {"debugOutputBox", "&Debug Output", false}, {"logTimingBox", "Log &Timing", false},
      {"broadcastBox", "&Broadcast", false},     {"loopBox", "&Loop", false},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(Box(b.name)->text(), QString::fromLatin1(b.caption)) << b.name;
    EXPECT_FALSE(Box(b.name)->isChecked()) << b.name;
    EXPECT_EQ(Box(b.name)->isEnabled(), b.enabled) << b.name;
  }
  EXPECT_EQ(Box("debugOutputBox")->toolTip(),
            QStringLiteral("Enables/Disables debug output. \">>\" denotes output. \"<<\" denotes input. \"&&\" "
                           "denotes a buffer overflow."));
  // All reader commands, including Send, stay disabled until a reader is open.
  for (const char* name : {"selectButton", "contReadButton", "stopContReadButton", "antennaOnButton",
                           "antennaOffButton", "resetButton", "highspeedSelectButton", "sendButton"}) {
    EXPECT_FALSE(Button(name)->isEnabled()) << name;
  }
  // With no settings loaded, the fourth speed, index 3, is selected. The count label shows 0:0 for
  // an empty command, and the command list starts empty.
  EXPECT_TRUE(Find<QRadioButton>("speed3")->isChecked());
  EXPECT_EQ(Find<QRadioButton>("speed3")->text(), QStringLiteral("&848 kBaud"));
  EXPECT_EQ(Find<QLabel>("countLabel")->text(), QStringLiteral("&Cmd:Data(0:0)"));
  EXPECT_EQ(Find<ReceiveLed>("receiveLed")->State(), tw::LedState::Dark);
  EXPECT_EQ(Find<ReceiveLed>("receiveLed")->toolTip(), QStringLiteral("The LED indicates incoming data."));
  EXPECT_EQ(CommandLine()->count(), 0);
}

TEST_F(TerminalWindowTest, TypeSendAndSeeTheAnswer) {
  Start();
  OpenReader();
  EXPECT_TRUE(Button("selectButton")->isEnabled());
  EXPECT_TRUE(Button("highspeedSelectButton")->isEnabled());
  EXPECT_TRUE(Box("debugOutputBox")->isEnabled());
  // Opening the reader fills the command list with command names such as "read block".
  EXPECT_GE(CommandLine()->findText(QStringLiteral("read block")), 0);

  Type(QStringLiteral("v"));
  // One typed character counts as a command of length 1 with no data.
  EXPECT_EQ(Find<QLabel>("countLabel")->text(), QStringLiteral("&Cmd:Data(1:0)"));
  QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return LogText().contains(QStringLiteral("Plenivox 1.1")); })) << LogText().toStdString();
  EXPECT_EQ(Find<QComboBox>("history")->itemText(0), QStringLiteral("v"));

  // Enter sends as well.
  Type(QStringLiteral("s"));
  QTest::keyClick(CommandLine()->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return LogText().contains(QStringLiteral("04A1B2C3")); })) << LogText().toStdString();
  QTest::qWait(100);
  // The 100 ms wait gives a second send time to show up. Return must send once only, not also
  // press a default button.
  EXPECT_EQ(LogText().count(QStringLiteral("04A1B2C3")), 1) << "one Enter, one send";
  EXPECT_EQ(Find<QComboBox>("history")->count(), 2);

  // A name that takes data gets its ":" once chosen from the list.
  const int readBlock = CommandLine()->findText(QStringLiteral("read block"));
  CommandLine()->setCurrentIndex(readBlock);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
  // would.
  emit CommandLine()->activated(readBlock);
  EXPECT_TRUE(WaitFor([&] { return CommandLine()->currentText() == QStringLiteral("read block:"); }));
  // "read block:" is 10 characters plus the colon, so the caret sits at 11, ready for the data.
  EXPECT_EQ(CommandLine()->lineEdit()->cursorPosition(), 11);

  QTest::mouseClick(Button("clearViewButton"), Qt::LeftButton);
  EXPECT_TRUE(LogText().isEmpty());
}

TEST_F(TerminalWindowTest, LoopRunsUntilStopAndACloseDisablesEverything) {
  Start();
  OpenReader();
  // Loop is turned on before sending, so the select repeats until Stop is pressed.
  QTest::mouseClick(Box("loopBox"), Qt::LeftButton);
  Type(QStringLiteral("select"));
  QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
  EXPECT_EQ(SendCaption(), QStringLiteral("Stop"));
  // At least three answers show that the command repeats rather than running once.
  ASSERT_TRUE(WaitFor([&] { return LogText().count(QStringLiteral("04A1B2C3")) >= 3; }));
  QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
  EXPECT_EQ(SendCaption(), QStringLiteral("Send Data"));
  const qsizetype sent = LogText().count(QStringLiteral("04A1B2C3"));
  QTest::qWait(100);
  // Stop ends the loop at once, but an answer already on its way may still be logged, so at most
  // one more is allowed.
  EXPECT_LE(LogText().count(QStringLiteral("04A1B2C3")), sent + 1) << "an answer under way may still come";

  QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
  EXPECT_EQ(SendCaption(), QStringLiteral("Stop"));
  // Closing the reader while the loop runs ends it and resets the Send caption. Every reader
  // control is then disabled, while the Loop box keeps its checked state.
  app_->Connection().OpenOrClose();
  EXPECT_EQ(SendCaption(), QStringLiteral("Send Data"));
  EXPECT_FALSE(Button("sendButton")->isEnabled());
  EXPECT_FALSE(Button("selectButton")->isEnabled());
  EXPECT_FALSE(Box("loopBox")->isEnabled());
  EXPECT_TRUE(Box("loopBox")->isChecked());
}

TEST_F(TerminalWindowTest, SleepingMacroLeavesTheWindowResponsive) {
  // The macro T:M sleeps 400 ms and then sends "v"; its quoted name is offered in the command
  // list.
  Start("[T:M]\r\n::sleep 400\r\nv\r\n\r\n");
  OpenReader();
  EXPECT_GE(CommandLine()->findText(QStringLiteral("\"T:M\"")), 0);
  Type(QStringLiteral("\"T:M\""));
  QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
  EXPECT_EQ(SendCaption(), QStringLiteral("Stop"));

  int turns = 0;
  // The 20 ms timer counts event-loop turns during a 250 ms wait; about 12 are possible, and 5 are
  // enough to show the sleep does not block the loop.
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&turns] { ++turns; });
  beat.start(20);
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(250);
  beat.stop();
  EXPECT_GE(turns, 5) << "the event loop kept running";
  EXPECT_FALSE(LogText().contains(QStringLiteral("Plenivox"))) << "the macro waits";
  ASSERT_TRUE(WaitFor([&] { return LogText().contains(QStringLiteral("Plenivox 1.1")); }));
  // The clock started just after Send, and the version arrives only after the 400 ms sleep, so at
  // least 350 ms must have passed.
  EXPECT_GE(clock.elapsed(), 350);
  EXPECT_TRUE(WaitFor([&] { return SendCaption() == QStringLiteral("Send Data"); }));
}

TEST_F(TerminalWindowTest, MacroRunShowsHowManyExpectationsWereMet) {
  // The first expectation checks the version answer and is met. The second checks the select
  // answer "04A1B2C3" against the pattern /^FF/ and fails, giving 1 of 2.
  Start("[T:M]\r\nv\r\n::expect Plenivox 1.1\r\nselect\r\n::expect /^FF/\r\n\r\n");
  OpenReader();
  QLabel* tally = Find<QLabel>("expectationsLabel");
  EXPECT_FALSE(tally->isVisible()) << "no macro has checked anything yet";
  Type(QStringLiteral("\"T:M\""));
  QTest::mouseClick(Button("sendButton"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return SendCaption() == QStringLiteral("Send Data"); }));
  EXPECT_TRUE(tally->isVisible());
  EXPECT_EQ(tally->text(), QStringLiteral("1 of 2 expectations met"));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Expectation failed: expected /^FF/ got \"04A1B2C3\""))) << LogText().toStdString();
}

TEST_F(TerminalWindowTest, MacroButtonEditsTheMacrosAndOkSavesThem) {
  Start();
  OpenReader();
  // AnswerDialog handles the macro dialog the Macro button opens. It sets the names with setText
  // and clicks the tool buttons to add folder Tests, macro Read and command v, then accepts, which
  // saves.
  auto seen = tw::testing::AnswerDialog<CMacroDefinitions>([](CMacroDefinitions* dialog) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    auto* command = dialog->findChild<QLineEdit*>(QStringLiteral("commandEdit"));
    name->setText(QStringLiteral("Tests"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("addFolderButton")), Qt::LeftButton);
    name->setText(QStringLiteral("Read"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("addMacroButton")), Qt::LeftButton);
    command->setText(QStringLiteral("v"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("addCommandButton")), Qt::LeftButton);
    dialog->accept();
  });
  QTest::mouseClick(Button("macroButton"), Qt::LeftButton);
  ASSERT_TRUE(*seen);
  EXPECT_GE(CommandLine()->findText(QStringLiteral("\"Tests:Read\"")), 0);
  QFile file(folder_.filePath(QStringLiteral("Tagwright.mac")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The saved file holds one "[Folder:Name]" header, the commands one per line with CRLF, and a
  // blank line after each macro.
  EXPECT_EQ(file.readAll(), QByteArray("[Tests:Read]\r\nv\r\n\r\n"));
  // The file is closed here so the same QFile can be opened again below.
  file.close();

  // Cancel keeps what there was.
  seen = tw::testing::AnswerDialog<CMacroDefinitions>([](CMacroDefinitions* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Other"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("addMacroButton")), Qt::LeftButton);
    dialog->reject();
  });
  QTest::mouseClick(Button("macroButton"), Qt::LeftButton);
  ASSERT_TRUE(*seen);
  EXPECT_EQ(terminal_->Logic().Macros().size(), 1u);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("[Tests:Read]\r\nv\r\n\r\n"));
}

// The macro file cannot be written (a folder stands where it belongs, which stops root as
// well): OK says so and leaves the dialog open with the new macro; the Terminal keeps what
// the file holds.
TEST_F(TerminalWindowTest, FailedMacroSaveIsShownAndTheDialogKeepsItsState) {
  // A folder with the macro file's name makes the file impossible to open for writing.
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("Tagwright.mac")));
  Start();
  OpenReader();
  tw::testing::MessageBoxAnswers messages;
  bool stillOpen = false;
  bool macroKept = false;
  auto seen = tw::testing::AnswerDialog<CMacroDefinitions>([&](CMacroDefinitions* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Read"));
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("addMacroButton")), Qt::LeftButton);
    // OK fails to save, so the dialog stays open with the new macro; its state is read while it is
    // still shown, and reject then closes it.
    dialog->accept();
    stillOpen = dialog->isVisible();
    // With no folder chosen, the new macro "Read" is filed under "Other".
    macroKept = dialog->MacroItem("Other:Read") != nullptr && dialog->Table().contains("Other:Read");
    dialog->reject();
  });
  QTest::mouseClick(Button("macroButton"), Qt::LeftButton);
  ASSERT_TRUE(*seen);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(macroKept);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, QMessageBox::Critical);
  EXPECT_NE(messages.shown[0].text.find("could not be saved"), std::string::npos) << messages.shown[0].text;
  // After the failed save the Terminal keeps what the file held, which is nothing, so the macro is
  // not offered in the command list.
  EXPECT_TRUE(terminal_->Logic().Macros().empty());
  EXPECT_LT(CommandLine()->findText(QStringLiteral("\"Other:Read\"")), 0);
}

TEST_F(TerminalWindowTest, SettingsFileSectionFollowsTheControls) {
  Start();
  // The program's own settings load this section into the controls. "AutomaticSend=1" without
  // spaces is read too, and HighSpeedSelect = 0 selects the radio button speed0.
  app_->Settings().Load("[Terminal]\r\nHideRemarks = 1\r\nHighSpeedSelect = 0\r\nAutomaticSend=1\r\n\r\n");
  EXPECT_TRUE(Box("hideRemarksBox")->isChecked());
  EXPECT_TRUE(Box("automaticSendBox")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("speed0")->isChecked());

  QTest::mouseClick(Find<QRadioButton>("speed2"), Qt::LeftButton);
  QTest::mouseClick(Box("hideRemarksBox"), Qt::LeftButton);
  // Clicking speed2 and unchecking Hide Remarks reach the stored section: HighSpeedSelect becomes
  // 2 and HideRemarks 0, while AutomaticSend stays 1 as loaded.
  const std::string file = app_->Settings().Store();
  EXPECT_NE(file.find("[Terminal]\r\nLogTiming = 0\r\nDebugOutput = 0\r\nBroadcast = 0\r\nLoop = 0\r\n"
                      "HideRemarks = 0\r\nAutomaticSend = 1\r\nHighSpeedSelect = 2\r\n\r\n"),
            std::string::npos)
      << file;
}

}  // namespace
