// The main window with simulated readers: the keys open and close readers, the form and the
// commands follow, the connection dialogs answer, and the settings file goes through the menu.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <memory>

#include <sys/stat.h>

#include "app/gui/AppPageContext.h"
#include "app/gui/CAboutDialog.h"
#include "app/gui/CCommSettings.h"
#include "app/gui/CPCSCStatus.h"
#include "app/gui/CPropertySheetExt.h"
#include "app/gui/CSelectStationID.h"
#include "app/gui/CSetTimeout.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightDoc.h"
#include "app/gui/CTagwrightView.h"
#include "destool/CDESTool.h"
#include "pages/common/CViewPage.h"
#include "pages/operations/OperationsLogic.h"
#include "registers/views/CEditRegister.h"
#include "registers/views/CViewRegister.h"
#include "session/ConnectionMessages.h"
#include "session/SettingsDocument.h"
#include "session/SettingsSections.h"
#include "session/SettingsWriter.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "tests/app_gui/GuiTestSupport.h"
#include "tests/support/FixedAnswers.h"
#include "ui/WindowSnapGroup.h"

using tw::testing::ChooseFile;
using gui_test::AnswerDialog;
using gui_test::Checked;
using gui_test::Enabled;
using Command = CMainFrame::Command;

namespace {

// Builds one simulated reader from its version string, binary or ASCII framing, baud rate and
// station ID. serial gives the bytes shown as the device ID and is empty by default.
tw::sim::ReaderSpec Reader(const char* version, bool binary, int baud, std::uint8_t station,
                           std::vector<std::uint8_t> serial = {}) {
  tw::sim::ReaderSpec spec;
  spec.version = version;
  spec.binary = binary;
  spec.baudRate = baud;
  spec.stationId = station;
  spec.serial = std::move(serial);
  return spec;
}

// A section owner standing in for a page with one setting.
class NoteSection final : public tw::SettingsSectionOwner {
 public:
  explicit NoteSection(std::string name) : name_(std::move(name)) {}
  std::string_view SectionName() const override { return name_; }
  void StoreSection(tw::SettingsWriter& out) const override { out.WriteText("Note", note); }
  // A missing Note key leaves note as it was, so a file without that key changes nothing.
  void LoadSection(const tw::SettingsSection& section) override {
    if (auto v = section.Find("Note")) note = std::string(*v);
  }
  // Public so a test can set the value before a save and read it after a load.
  std::string note;

 private:
  std::string name_;
};

// Calls `painted` each time the widget paints itself.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QWidget* widget, std::function<void()> painted) : painted_(std::move(painted)) {
    widget->installEventFilter(this);
  }
  // Returns the base filter's answer, so the paint still goes ahead; the callback only watches.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> painted_;
};

}  // namespace

// Each slot starts its own CTagwrightApp on simulated readers and cleanup drops it, so no state
// passes from one test to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;

  // Starts the app with a simulated bus holding the given readers, plus optional settings files as
  // if named on the command line. It then waits until the main window is active so that key clicks
  // reach it.
  void Start(std::vector<tw::sim::ReaderSpec> readers, QStringList files = {}) {
    tw::sim::BusOptions bus;
    bus.readers = std::move(readers);
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    options.files = files;
    app_ = std::make_unique<CTagwrightApp>();
    QVERIFY(app_->Start(options));
    frame_ = app_->MainFrame();
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
  }

  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A dialog that just closed may have left no window active.
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    QTest::keyClick(frame_, static_cast<Qt::Key>(key), modifiers);
  }

  QString ReaderText() const { return app_->View()->ReaderText(); }
  QString DeviceIdText() const { return app_->View()->DeviceIdText(); }

  // The state expected whenever no reader is open: both open keys usable and unchecked, device
  // choice and port tools enabled, and reset, save and apply disabled.
  void VerifyClosedState() {
    QCOMPARE(ReaderText(), QString());
    QCOMPARE(DeviceIdText(), QString());
    QVERIFY(Enabled(frame_, Command::kOpenClose));
    QVERIFY(Enabled(frame_, Command::kOpenCloseFast));
    QVERIFY(!Checked(frame_, Command::kOpenClose));
    QVERIFY(!Checked(frame_, Command::kOpenCloseFast));
    QVERIFY(frame_->DeviceList()->isEnabled());
    QVERIFY(Enabled(frame_, Command::kScanPorts));
    QVERIFY(Enabled(frame_, Command::kOpenManually));
    QVERIFY(Enabled(frame_, Command::kSetTimeout));
    QVERIFY(!Enabled(frame_, Command::kResetCommunication));
    QVERIFY(!Enabled(frame_, Command::kFileSave));
    QVERIFY(!Enabled(frame_, Command::kApplySettings));
  }

 private slots:
  void cleanup() {
    app_.reset();
    frame_ = nullptr;
  }

  void startsWithTheWindowsOfTheProgram() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    // The title follows the MainWindowTitle layout with the built-in version.
    QCOMPARE(frame_->windowTitle(), QStringLiteral(" Tagwright Version " TAGWRIGHT_VERSION));
    // The simulator's port is the one chosen in the device list at start.
    QCOMPARE(frame_->DeviceList()->currentText(), app_->SimulatorPort());
    QVERIFY(app_->Terminal()->isVisible());
    QVERIFY(!app_->PcscStatus()->isVisible());
    QCOMPARE(app_->PcscStatus()->StatusText(), QStringLiteral("N/A"));
    QVERIFY(Checked(frame_, Command::kTerminal));
    QVERIFY(!Checked(frame_, Command::kDesTool));
    VerifyClosedState();

    // The eleven page tabs in their fixed order, with the first one shown.
    const QStringList captions = {"Register", "Std. Operations", "ISO Commands", "KSW",
                                  "Ticketing", "DESFire", "my-d", "Wiegand", "Jewel",
                                  "Key Man.", "Firmware"};
    CPropertySheetExt* sheet = app_->View()->Pages();
    QCOMPARE(sheet->count(), captions.size());
    for (int i = 0; i < sheet->count(); ++i) QCOMPARE(sheet->tabText(i), captions[i]);
    QCOMPARE(sheet->currentIndex(), 0);

    // The Terminal sits left of the form, as high as the main window, where the screen has
    // room for it; every floating window starts fully on the screen.
    const QRect main = frame_->frameGeometry();
    const QRect terminal = app_->Terminal()->frameGeometry();
    const QRect screen = frame_->screen()->availableGeometry();
    QCOMPARE(terminal.top(), main.top());
    QCOMPARE(terminal.height(), main.height());
    // Checked only when the screen has room left of the main window. The terminal's right edge may
    // reach at most nine pixels past the main window's left edge.
    if (main.left() - terminal.width() >= screen.left()) QVERIFY(terminal.right() < main.left() + 10);
    // Window placement is checked only where the program places the windows itself.
    if (WindowSnapGroup::PlatformPlacesWindows()) {
      const QList<QWidget*> windows = {app_->Terminal(), app_->EditRegister(), app_->DesTool(),
                                       app_->View()->PcscStatus()};
      for (QWidget* window : windows) {
        // One wider or higher than the screen (the PC/SC State window is as wide as the main
        // window) keeps its top left corner on it.
        const QRect placed = window->frameGeometry();
        const bool fits = placed.width() <= screen.width() && placed.height() <= screen.height();
        QVERIFY2(fits ? screen.contains(placed) : screen.contains(placed.topLeft()), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                                                         .arg(window->windowTitle())
                                                         .arg(placed.x()).arg(placed.y())
                                                         .arg(placed.width()).arg(placed.height())
                                                         .arg(screen.width()).arg(screen.height())));
      }
    }
  }

  void menusHoldEveryItemInOrder() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    // Flattens the menu bar into lines: each top menu's text, then its items indented by two
    // spaces, with separators as ----. Item texts keep their & mnemonic and a tab before the
    // shortcut.
    QStringList lines;
    for (QAction* menuAction : frame_->menuBar()->actions()) {
      lines << menuAction->text();
      for (QAction* item : menuAction->menu()->actions()) {
        lines << (item->isSeparator() ? QStringLiteral("  ----") : "  " + item->text());
      }
    }
    const QStringList expected = {
        "&File", "  &Open...\tCtrl+O", "  &Save\tCtrl+S", "  Save &As...", "  ----", "  E&xit",
        "&Reader", "  &Scan all available ports\tF8", "  ----", "  &Open / Close Reader\tF5",
        "  Open / &Close Reader fast\tF6", "  Open Reader &manually\tF7", "  ----",
        "  S&et Communication Timeout", "  &Reset Communication\tEsc", "  ----",
        "  Set &Factory Defaults\tCtrl+D", "  Set Register / &Flag immediately",
        "  &Apply Settings\tCtrl+W", "&Simulator", "  MIFARE Classic 1K", "  MIFARE Classic 4K",
        "  ISO 14443-B", "  ISO 15693", "  Wiegand administration card", "  Jewel",
        "  my-d secure memory", "  MIFARE DESFire", "  KSW temperature logger", "  ----", "  &No Card", "&Window", "  &Terminal\tCtrl+T", "  &DES Tool",
        "  &Edit Register\tCtrl+R", "&Help", "  &Help Topics", "  ----", "  &About..."};
    QCOMPARE(lines, expected);
    // Status and tool tips are compared word for word with what the program shows.
    QCOMPARE(frame_->Action(Command::kOpenClose)->statusTip(), QStringLiteral("Open / Close Reader"));
    QCOMPARE(frame_->Action(Command::kSetDefaults)->toolTip(), QStringLiteral("Set to Default"));
    QCOMPARE(frame_->Action(Command::kTerminal)->statusTip(),
             QStringLiteral("Shows / Hides the Terimal Window"));
  }

  void simulatorMenuPutsCardsInTheField() {
    tw::sim::BusOptions bus;
    bus.readers = {Reader("Zwyn 2.2", false, 9600, 1)};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    // The card is given as it would be on the command line, so the menu should start with ISO
    // 14443-B checked.
    options.card = tw::sim::parseCardSpec("typeb:11223344").card;
    app_ = std::make_unique<CTagwrightApp>();
    QVERIFY(app_->Start(options));
    frame_ = app_->MainFrame();
    QMenu* menu = nullptr;
    for (QAction* item : frame_->menuBar()->actions()) {
      if (item->text() == QStringLiteral("&Simulator")) menu = item->menu();
    }
    QVERIFY(menu != nullptr);
    // Finds a Simulator menu item by its exact text, or returns null if none matches.
    const auto entry = [menu](const QString& text) {
      for (QAction* item : menu->actions()) {
        if (item->text() == text) return item;
      }
      return static_cast<QAction*>(nullptr);
    };
    // The card given at the start is the checked one.
    QVERIFY(entry(QStringLiteral("ISO 14443-B"))->isChecked());
    QVERIFY(!entry(QStringLiteral("&No Card"))->isChecked());

    struct Row {
      QString entry;
      std::string type;  // "" for no card
    };
    // Each row triggers one item. The simulated reader must then hold a card of that type, or none
    // for No Card, and only that item may be checked.
    for (const Row& row : {Row{"MIFARE Classic 4K", "classic4k"}, Row{"&No Card", ""},
                           Row{"ISO 15693", "iso15693"}, Row{"Jewel", "jewel"},
                           Row{"my-d secure memory", "myd"},
                           Row{"MIFARE Classic 1K", "classic1k"}}) {
      entry(row.entry)->trigger();
      const auto card = app_->Simulator()->reader(0).card();
      QCOMPARE(card ? card->type : std::string(), row.type);
      for (QAction* item : menu->actions()) {
        if (!item->isSeparator()) QCOMPARE(item->isChecked(), item->text() == row.entry);
      }
    }
    // A card from the menu carries its type's default UID; the window opens the reader with it.
    Press(Qt::Key_F5);
    QVERIFY(app_->Connection().IsOpen());
    // The last row left MIFARE Classic 1K in the field, so this is that type's default UID.
    const auto uid = app_->Simulator()->reader(0).card()->uid;
    QCOMPARE(uid, (std::vector<std::uint8_t>{0x04, 0xA1, 0xB2, 0xC3}));
  }

  void f5OpensAndClosesTheReader() {
    // The serial bytes 0A 1B 2C 3D 4E show as the device ID 0A1B2C3D4E, two upper-case hex digits
    // per byte.
    Start({Reader("Plenivox 1.1", false, 9600, 1, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E})});
    Press(Qt::Key_F5);
    QCOMPARE(ReaderText(), QStringLiteral("Plenivox 1.1"));
    QCOMPARE(DeviceIdText(), QStringLiteral("0A1B2C3D4E"));
    // With the reader open, F5 stays usable and checked so it can close it, while fast open,
    // device choice, scan and manual open are disabled.
    QVERIFY(Checked(frame_, Command::kOpenClose));
    QVERIFY(Enabled(frame_, Command::kOpenClose));
    QVERIFY(!Enabled(frame_, Command::kOpenCloseFast));
    QVERIFY(!frame_->DeviceList()->isEnabled());
    QVERIFY(!Enabled(frame_, Command::kScanPorts));
    QVERIFY(!Enabled(frame_, Command::kOpenManually));
    QVERIFY(Enabled(frame_, Command::kResetCommunication));
    QVERIFY2(Enabled(frame_, Command::kFileSave), "a reader of a known family is open");
    QVERIFY(Enabled(frame_, Command::kSetDefaults));

    Press(Qt::Key_Escape);  // Reset Communication on a live reader says nothing
    QVERIFY(app_->Connection().IsOpen());

    Press(Qt::Key_F5);
    QVERIFY(!app_->Connection().IsOpen());
    VerifyClosedState();
  }

  void fastOpenLeavesOnlyF6ToClose() {
    Start({Reader("Zwyn 2.1", true, 115200, 1)});
    Press(Qt::Key_F6);
    QCOMPARE(ReaderText(), QStringLiteral("Zwyn 2.1"));
    QVERIFY(Checked(frame_, Command::kOpenCloseFast));
    QVERIFY(!Enabled(frame_, Command::kOpenClose));
    // After F6, F5 is disabled, so pressing it leaves the connection open and only F6 closes it.
    Press(Qt::Key_F5);
    QVERIFY(app_->Connection().IsOpen());
    Press(Qt::Key_F6);
    QVERIFY(!app_->Connection().IsOpen());
    VerifyClosedState();
  }

  void manualOpenInBinaryMode() {
    Start({Reader("Plenivox 1.0", true, 38400, 1)});
    // The dialog opens on ASCII at 9600 whatever the reader uses. Choosing binary at 38400 matches
    // the simulated reader, so it answers.
    auto answered = AnswerDialog<CCommSettings>([](CCommSettings* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Reader manual"));
      QVERIFY(dialog->findChild<QRadioButton*>("asciiMode")->isChecked());
      QVERIFY(dialog->findChild<QRadioButton*>("baud9600")->isChecked());
      dialog->findChild<QRadioButton*>("binaryMode")->click();
      dialog->findChild<QRadioButton*>("baud38400")->click();
      dialog->accept();
    });
    Press(Qt::Key_F7);
    // Confirms that the dialog appeared and was answered.
    QVERIFY(*answered);
    QCOMPARE(ReaderText(), QStringLiteral("Plenivox 1.0"));
    QVERIFY(!app_->Connection().IsAscii());
    QVERIFY(Checked(frame_, Command::kOpenClose));
    Press(Qt::Key_F5);
    QVERIFY(!app_->Connection().IsOpen());
  }

  void manualOpenOfASilentLineSaysSoInTheStatusBar() {
    Start({Reader("Plenivox 1.1", true, 38400, 1)});
    // Accepting the defaults, ASCII at 9600, talks past a reader set to binary at 38400.
    auto answered = AnswerDialog<CCommSettings>([](CCommSettings* dialog) { dialog->accept(); });
    Press(Qt::Key_F7);
    QVERIFY(*answered);
    // The reader opens as Unknown, as it always did, but the status bar tells why.
    QVERIFY(app_->Connection().IsOpen());
    QCOMPARE(ReaderText(), QStringLiteral("Unknown"));
    QCOMPARE(frame_->StatusNotice(), QString::fromUtf8(tw::kReaderDidNotAnswer.data()));
    Press(Qt::Key_F5);
    // Closing the reader sets the status notice back to Ready.
    QCOMPARE(frame_->StatusNotice(), QStringLiteral("Ready"));
  }

  void scanShowsItsProgressAndEscCancelsIt() {
    // The reader waits at the last rate of the scan, so the scan runs long enough to cancel.
    Start({Reader("Plenivox 1.1", false, 230400, 1)});
    QLabel* notice = frame_->findChild<QLabel*>(QStringLiteral("statusNotice"));
    QVERIFY(notice != nullptr);
    QStringList painted;
    // Records each notice text that is actually painted, skipping repeats of the last one, so the
    // test sees what was on screen and not only what was set.
    PaintWatch watch(notice, [&painted, notice] {
      if (painted.isEmpty() || painted.back() != notice->text()) painted << notice->text();
    });
    QTimer escape;
    escape.setInterval(20);
    // Polls every 20 ms and, the first time the notice reaches the 115200 step, stops itself and
    // presses Esc, so Esc goes out only once.
    connect(&escape, &QTimer::timeout, this, [&] {
      if (!notice->text().startsWith(QStringLiteral("Looking for a reader at 115200"))) return;
      escape.stop();
      QTest::keyClick(frame_, Qt::Key_Escape);
    });
    escape.start();
    QElapsedTimer clock;
    clock.start();
    Press(Qt::Key_F5);
    // A stopped timer shows that Esc was pressed during the scan, and under eight seconds shows
    // that the scan ended early.
    QVERIFY(!escape.isActive());
    QVERIFY2(clock.elapsed() < 8000, "the whole scan ran");
    VerifyClosedState();
    QCOMPARE(frame_->StatusNotice(), QString::fromUtf8(tw::kScanCancelled.data()));
    // Both framings at 9600 were painted before the cancel.
    QVERIFY(painted.contains(QStringLiteral("Looking for a reader at 9600 baud, ASCII framing... (Esc cancels)")));
    QVERIFY(painted.contains(QStringLiteral("Looking for a reader at 9600 baud, binary framing... (Esc cancels)")));

    // The next open runs the whole scan and finds the reader.
    Press(Qt::Key_F5);
    QCOMPARE(ReaderText(), QStringLiteral("Plenivox 1.1"));
    QCOMPARE(frame_->StatusNotice(), QStringLiteral("Ready"));
  }

  void twoReadersOnOneBusAskForTheStation() {
    // Both readers share the bus at 9600 binary, and the second has station ID 0xC8.
    Start({Reader("Zwyn 2.1", true, 9600, 1, {1, 1, 1, 1, 1}),
           Reader("Zwyn 2.2", true, 9600, 0xC8, {2, 2, 2, 2, 2})});
    QStringList offered;
    auto answered = AnswerDialog<CSelectStationID>([&offered](CSelectStationID* dialog) {
      auto* list = dialog->findChild<QComboBox*>("stationIdList");
      for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
      QVERIFY(dialog->findChild<QLabel*>() != nullptr);
      list->setCurrentIndex(1);
      dialog->close();  // closing it any way takes the current choice
    });
    Press(Qt::Key_F5);
    QVERIFY(*answered);
    // The IDs are listed as signed bytes: 0xC8 is 200, and 200 - 256 gives -56.
    QCOMPARE(offered, (QStringList{"1", "-56"}));
    QCOMPARE(ReaderText(), QStringLiteral("Zwyn 2.2"));
    // Index 1 picked the second reader, whose serial bytes 02 02 02 02 02 show as 0202020202.
    QCOMPARE(DeviceIdText(), QStringLiteral("0202020202"));
  }

  void failedOpenShowsTheFixedMessage() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    const QString path = QString::fromStdString(app_->Simulator()->slavePath());
    // Stopping the simulator takes the port away, so the open fails on the path that is still
    // selected.
    app_->Simulator()->stop();
    QString title;
    QString text;
    auto answered = AnswerDialog<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      QCOMPARE(box->icon(), QMessageBox::Critical);
      // The cause quotes the port name as typed: shown as text, never as markup.
      QCOMPARE(box->textFormat(), Qt::PlainText);
      box->accept();
    });
    Press(Qt::Key_F5);
    QVERIFY(*answered);
    QCOMPARE(title, QStringLiteral("Error"));
    // The fixed message, then the cause on a second line.
    QVERIFY2(text.startsWith(QStringLiteral("Can not open communication device!\nNo such device: \"") + path + "\". "),
             qPrintable(text));
    VerifyClosedState();
  }

  void typedDevicePathIsUsedAndKeptByTheScan() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    tw::sim::BusOptions bus;
    bus.readers = {Reader("Zwyn 2.0", false, 9600, 1)};
    tw::sim::PtySimulator other(bus);
    QVERIFY(other.start());
    const QString path = QString::fromStdString(other.slavePath());
    // Typing into the list's edit field sets the connection's device at once, without Enter.
    frame_->DeviceList()->lineEdit()->setText(path);
    QCOMPARE(app_->Connection().DeviceName(), path.toStdString());
    Press(Qt::Key_F5);
    QCOMPARE(ReaderText(), QStringLiteral("Zwyn 2.0"));
    Press(Qt::Key_F5);
    // After the reader is closed, a scan keeps the typed path, which can be opened, next to the
    // simulator's port.
    Press(Qt::Key_F8);
    QVERIFY(frame_->DeviceList()->findText(path) >= 0);
    QVERIFY(frame_->DeviceList()->findText(app_->SimulatorPort()) >= 0);
  }

  void timeoutDialogClampsAndStores() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    const std::uint32_t before = app_->Connection().TimeoutMs();
    int slider = -1;
    auto answered = AnswerDialog<CSetTimeout>([&slider](CSetTimeout* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>("timeoutEdit");
      edit->selectAll();
      QTest::keyClicks(edit, "50");
      slider = dialog->findChild<QSlider*>("timeoutSlider")->value();
      dialog->accept();
    });
    frame_->Action(Command::kSetTimeout)->trigger();
    QVERIFY(*answered);
    // 50 is below the minimum, so the slider and the stored value both move up to 100.
    QCOMPARE(slider, 100);
    QCOMPARE(app_->Connection().TimeoutMs(), 100u);

    answered = AnswerDialog<CSetTimeout>([](CSetTimeout* dialog) {
      dialog->findChild<QPushButton*>("timeoutDefault")->click();
      // The default button puts 300 in the field, and Reject then keeps the stored 100.
      QCOMPARE(dialog->findChild<QLineEdit*>("timeoutEdit")->text(), QStringLiteral("300"));
      dialog->reject();
    });
    frame_->Action(Command::kSetTimeout)->trigger();
    QVERIFY(*answered);
    QCOMPARE(app_->Connection().TimeoutMs(), 100u);  // Cancel changes nothing

    // The largest value shows whole, from the slider and when the dialog opens with it, while
    // typing still takes at most four digits.
    QString typed;
    QString shown;
    answered = AnswerDialog<CSetTimeout>([&typed, &shown](CSetTimeout* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>("timeoutEdit");
      edit->selectAll();
      QTest::keyClicks(edit, "99999");
      typed = edit->text();
      dialog->findChild<QSlider*>("timeoutSlider")->setValue(10000);
      shown = edit->text();
      dialog->accept();
    });
    frame_->Action(Command::kSetTimeout)->trigger();
    QVERIFY(*answered);
    // Of the five typed digits only the first four remain, giving 9999, while the slider's top
    // value of 10000 is shown and stored in full.
    QCOMPARE(typed, QStringLiteral("9999"));
    QCOMPARE(shown, QStringLiteral("10000"));
    QCOMPARE(app_->Connection().TimeoutMs(), 10000u);
    answered = AnswerDialog<CSetTimeout>([&shown](CSetTimeout* dialog) {
      shown = dialog->findChild<QLineEdit*>("timeoutEdit")->text();
      dialog->accept();
    });
    frame_->Action(Command::kSetTimeout)->trigger();
    QVERIFY(*answered);
    QCOMPARE(shown, QStringLiteral("10000"));
    QCOMPARE(app_->Connection().TimeoutMs(), 10000u);
    // Restores the value read at the start of the test.
    app_->Connection().SetTimeoutMs(before);
  }

  // A settings file named on the command line waits for the first reader, saying so in the
  // status bar, and is then loaded once.
  void settingsFileOnTheCommandLineLoadsWithTheFirstReader() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("start.cfg"));
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    Press(Qt::Key_F5);
    tw::TerminalLogic& terminal = app_->Terminal()->Logic();
    // The first app saves a file with hideRemarks set, then is dropped before a second app starts
    // with that file.
    terminal.SetHideRemarks(true);
    QVERIFY(app_->Document()->SaveFile(path, frame_));
    app_.reset();

    Start({Reader("Plenivox 1.1", false, 9600, 1)}, {path});
    // Before any reader opens, nothing is loaded: the option is still off, no document path is
    // set, and the status bar names the file.
    QVERIFY(!app_->Terminal()->Logic().Options().hideRemarks);
    QVERIFY(app_->Document()->FilePath().isEmpty());
    QVERIFY2(frame_->statusBar()->currentMessage().contains(QStringLiteral("start.cfg")),
             qPrintable(frame_->statusBar()->currentMessage()));
    Press(Qt::Key_F5);
    // The load lands after the open rather than inside the key press, hence the wait.
    QVERIFY(QTest::qWaitFor([this, &path] { return app_->Document()->FilePath() == path; }));
    QVERIFY(app_->Terminal()->Logic().Options().hideRemarks);
    QVERIFY(frame_->statusBar()->currentMessage().isEmpty());

    // Only once: a later reopen keeps what the user changed since.
    app_->Terminal()->Logic().SetHideRemarks(false);
    Press(Qt::Key_F5);
    Press(Qt::Key_F5);
    // Lets any queued load run before checking that it did not happen again.
    QCoreApplication::processEvents();
    QVERIFY(!app_->Terminal()->Logic().Options().hideRemarks);
  }

  void settingsFileGoesThroughTheMenu() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    Press(Qt::Key_F5);
    QVERIFY(Enabled(frame_, Command::kFileSaveAs));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bench.cfg"));

    // A page's section stands in for the later page contents.
    CViewPage* operations = app_->View()->Page(tw::PageId::kOperations);
    // The Std. Operations page's section is swapped for a NoteSection of the same name, and given
    // back at the end.
    app_->Settings().Detach(operations->SettingsOwner());
    NoteSection note("StandardOperations");
    note.note = "AB12";
    QVERIFY(app_->Settings().Attach(note));

    auto saved = AnswerDialog<QFileDialog>([&path](QFileDialog* dialog) {
      QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
      QVERIFY(ChooseFile(dialog, path));
    });
    frame_->Action(Command::kFileSaveAs)->trigger();
    QVERIFY(*saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    file.close();
    qsizetype at = -1;
    // Each section header in kOrder, with CRLF, must come after the previous one. Since at starts
    // at -1, a missing header (index -1) fails as well.
    for (std::string_view section : tw::SettingsSections::kOrder) {
      const QByteArray header = "[" + QByteArray(section.data(), section.size()) + "]\r\n";
      const qsizetype found = content.indexOf(header);
      QVERIFY2(found > at, header.constData());
      at = found;
    }
    // Sections are written as name = value lines with CRLF endings and a blank line after each
    // section.
    QVERIFY(content.contains("[StandardOperations]\r\nNote = AB12\r\n\r\n"));

    note.note = "changed";
    auto opened = AnswerDialog<QFileDialog>([&path](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open"));
      QVERIFY(ChooseFile(dialog, path));
    });
    frame_->Action(Command::kFileOpen)->trigger();
    QVERIFY(*opened);
    // Opening the saved file reads AB12 back over the changed value.
    QCOMPARE(note.note, std::string("AB12"));
    QCOMPARE(app_->Document()->FilePath(), path);

    // Save writes to the same file without asking again.
    note.note = "CD34";
    frame_->Action(Command::kFileSave)->trigger();
    // The file was closed above, so it is opened again to read the new contents.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Note = CD34\r\n"));

    app_->Settings().Detach(note);
    QVERIFY(app_->Settings().Attach(operations->SettingsOwner()));
  }

  void droppedSettingsFileOpensLikeFileOpen() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    Press(Qt::Key_F5);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dropped.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header has spaces and lower case, and the value has an inner space. The section still
    // reaches NoteSection, and its value arrives as EF56, without the space.
    file.write("[ standardoperations ]\r\nNote=EF 56\r\n");
    file.close();
    CViewPage* operations = app_->View()->Page(tw::PageId::kOperations);
    app_->Settings().Detach(operations->SettingsOwner());
    NoteSection note("StandardOperations");
    QVERIFY(app_->Settings().Attach(note));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = frame_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_, &enter);
    // The drag must be accepted on entry for the drop to be taken.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_, &drop);
    QCOMPARE(note.note, std::string("EF56"));
    QCOMPARE(app_->Document()->FilePath(), path);

    app_->Settings().Detach(note);
    QVERIFY(app_->Settings().Attach(operations->SettingsOwner()));
  }

  // Save onto a FIFO must not replace it, and a settings file over the read limit is refused
  // whole: both say so and change nothing.
  void settingsFileProblemsAreShownAndChangeNothing() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    Press(Qt::Key_F5);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CViewPage* operations = app_->View()->Page(tw::PageId::kOperations);
    app_->Settings().Detach(operations->SettingsOwner());
    NoteSection note("StandardOperations");
    note.note = "AB12";
    QVERIFY(app_->Settings().Attach(note));

    const QString fifo = folder.filePath(QStringLiteral("pipe.cfg"));
    // A FIFO at the target path; saving must refuse it and leave it a FIFO.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = folder.filePath(QStringLiteral("huge.cfg"));
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[StandardOperations]\r\nNote = CD34\r\n\r\n");
    // One byte over the load limit, so the whole file is refused.
    QVERIFY(file.resize(static_cast<qint64>(tw::SettingsDocument::kMaxLoadBytes) + 1));
    file.close();

    const struct {
      bool save;
      QString path;
      QString message;
    } cases[] = {{true, fifo, QStringLiteral("pipe.cfg")}, {false, huge, QStringLiteral("too large")}};
    for (const auto& c : cases) {
      QString text;
      auto answered = AnswerDialog<QMessageBox>([&text](QMessageBox* box) {
        text = box->text();
        box->accept();
      });
      const bool done = c.save ? app_->Document()->SaveFile(c.path, frame_) : app_->Document()->OpenFile(c.path, frame_);
      QVERIFY(!done);
      QVERIFY(*answered);
      QVERIFY2(text.contains(c.message), qPrintable(text));
    }
    // The FIFO still exists and is not a regular file, the note still holds AB12, and no document
    // path was taken.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    QCOMPARE(note.note, std::string("AB12"));
    QVERIFY(app_->Document()->FilePath().isEmpty());

    app_->Settings().Detach(note);
    QVERIFY(app_->Settings().Attach(operations->SettingsOwner()));
  }

  void settingsFileWithoutAReaderWaitsForOne() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("given.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Terminal]\r\nLoop = 1\r\n\r\n");
    file.close();
    // Set up before Start so that a message box shown during start would be caught; none may
    // appear.
    auto answered = AnswerDialog<QMessageBox>([](QMessageBox* box) { box->accept(); });
    // A file named on the command line waits for the first reader instead of failing at once.
    Start({Reader("Plenivox 1.1", false, 9600, 1)}, {path});
    QCoreApplication::processEvents();
    QVERIFY(!*answered);
    QVERIFY(frame_->statusBar()->currentMessage().contains(QStringLiteral("given.cfg")));
    QVERIFY(!app_->Terminal()->Logic().Options().loop);
    Press(Qt::Key_F5);
    // Loop = 1 in the file turns the terminal's loop option on once a reader opens.
    QVERIFY(QTest::qWaitFor([this] { return app_->Terminal()->Logic().Options().loop; }));
    QCOMPARE(app_->Document()->FilePath(), path);
  }

  void aboutBoxNamesTheLibraryVersion() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    QString text;
    auto answered = AnswerDialog<CAboutDialog>([&text](CAboutDialog* dialog) {
      text = dialog->Text();
      dialog->accept();
    });
    frame_->Action(Command::kAbout)->trigger();
    QVERIFY(*answered);
    // The text follows the AboutText layout checked with fixed product strings.
    QVERIFY(text.startsWith(QStringLiteral(" Tagwright Version " TAGWRIGHT_VERSION "\n\n ")));
    QVERIFY(text.contains(QStringLiteral("\n\n Reader DLL Version ")));
    QVERIFY(text.endsWith(QStringLiteral(" used.")));
  }

  void windowTogglesFollowVisibility() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    // Ctrl+T hides and shows the Terminal and Ctrl+R toggles Edit Register, with each menu check
    // following its window.
    Press(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!app_->Terminal()->isVisible());
    QVERIFY(!Checked(frame_, Command::kTerminal));
    Press(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(app_->Terminal()->isVisible());
    frame_->Action(Command::kDesTool)->trigger();
    QVERIFY(Checked(frame_, Command::kDesTool));
    Press(Qt::Key_R, Qt::ControlModifier);
    QVERIFY(Checked(frame_, Command::kEditRegister));
    Press(Qt::Key_R, Qt::ControlModifier);
    QVERIFY(!Checked(frame_, Command::kEditRegister));
  }

  // Keys typed in the DES tool's fields reach the main window's accelerators first.
  void desToolPassesTheAcceleratorsOn() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    frame_->Action(Command::kDesTool)->trigger();
    CDESTool* tool = app_->DesTool();
    tool->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tool));
    auto* key = tool->findChild<QComboBox*>(QStringLiteral("keyBox"));
    QVERIFY(key != nullptr);
    key->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return key->hasFocus(); }));
    QVERIFY(app_->Terminal()->isVisible());
    // Ctrl+T and Ctrl+R typed in the key field still toggle the windows.
    QTest::keyClick(key->lineEdit(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!app_->Terminal()->isVisible());
    QTest::keyClick(key->lineEdit(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(Checked(frame_, Command::kEditRegister));
    QTest::keyClick(key->lineEdit(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(app_->Terminal()->isVisible());
    // Plain keys stay the field's.
    key->lineEdit()->clear();
    QTest::keyClicks(key->lineEdit(), QStringLiteral("ab"));
    // Plain letters land in the field, which shows them in upper case.
    QCOMPARE(key->currentText(), QStringLiteral("AB"));
  }

  void floatingWindowsSnapToTheMainWindowAndTheScreen() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    if (!WindowSnapGroup::PlatformPlacesWindows()) QSKIP("the window system places windows");
    for (QWidget* edit : {static_cast<QWidget*>(app_->EditRegister()),
                          static_cast<QWidget*>(app_->DesTool())}) {
      edit->show();
      const QRect main = frame_->frameGeometry();
      // Five pixels right of the main window's edge snaps onto it, keeping the vertical position.
      edit->move(main.x() + main.width() + 5, main.y() + 40);
      QCOMPARE(edit->frameGeometry().left(), main.x() + main.width());
      QCOMPARE(edit->frameGeometry().top(), main.y() + 40);
      // Eight pixels away is too far to snap.
      edit->move(main.x() + main.width() + 8, main.y() + 200);
      QCOMPARE(edit->frameGeometry().left(), main.x() + main.width() + 8);

      const QRect screen = frame_->screen()->availableGeometry();
      // Seven pixels from the screen's left edge snaps onto it.
      edit->move(screen.left() + 7, screen.top() + 100);
      QCOMPARE(edit->frameGeometry().left(), screen.left());
      edit->hide();
    }
  }

  void applyWithAHighBaudRateAsksFirst() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    Press(Qt::Key_F5);
    struct Case {
      std::int32_t baud;
      bool asks;
      QMessageBox::StandardButton answer;
      bool applied;
    };
    // 115200 applies without asking, while 230400 and 460800 ask with No as the default. Answering
    // No leaves Apply enabled, and Yes applies.
    const Case cases[] = {{115200, false, QMessageBox::NoButton, true},
                          {230400, true, QMessageBox::No, false},
                          {460800, true, QMessageBox::Yes, true}};
    for (const Case& c : cases) {
      app_->SetBaud(c.baud);
      app_->SetApplyEnabled(true);
      QString caption;
      QString question;
      auto asked = AnswerDialog<QMessageBox>([&](QMessageBox* box) {
        caption = box->windowTitle();
        question = box->text();
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        // The callback is set for every case but clicks only when a question is expected; asked
        // shows whether a box appeared at all.
        if (c.asks) box->button(c.answer)->click();
      });
      Press(Qt::Key_W, Qt::ControlModifier);
      QCOMPARE(*asked, c.asks);
      QCOMPARE(Enabled(frame_, Command::kApplySettings), !c.applied);
      if (c.asks) {
        QCOMPARE(caption, QStringLiteral("High Baud Rates for USB reader devices"));
        QVERIFY(question.startsWith(
            QStringLiteral("Attention: Only USB reader devices supporting higher baud rates!\n")));
      }
    }
    // Sets the baud back to 9600.
    app_->SetBaud(9600);
  }

  void pendingChangesFollowTheShownPage() {
    Start({Reader("Plenivox 1.1", false, 9600, 1)});
    Press(Qt::Key_F5);
    app_->SetApplyEnabled(true);
    // Apply Settings follows the shown page's pending changes: off on the DESFire page, on again
    // on the Register page, and cleared by Ctrl+W.
    CViewPage* shown = app_->View()->ShownPage();
    QVERIFY(shown->PendingChanges());
    QVERIFY(Enabled(frame_, Command::kApplySettings));
    app_->View()->ShowPage(tw::PageId::kDesfire);
    QVERIFY(!Enabled(frame_, Command::kApplySettings));
    app_->View()->ShowPage(tw::PageId::kRegister);
    QVERIFY(Enabled(frame_, Command::kApplySettings));
    Press(Qt::Key_W, Qt::ControlModifier);  // Apply Settings
    QVERIFY(!Enabled(frame_, Command::kApplySettings));
    QVERIFY(!shown->PendingChanges());
  }

  void aRegisterWrittenByAPageReachesTheRegisterPage() {
    Start({Reader("Zwyn 2.2", false, 9600, 1)});
    Press(Qt::Key_F5);
    app_->View()->ShowPage(tw::PageId::kOperations);
    app_->SetApplyEnabled(true);
    auto* registers = static_cast<CViewRegister*>(app_->View()->Page(tw::PageId::kRegister));
    const tw::RegisterValues before = registers->Logic().Values();

    // The station ID register (0Ah) of the EEPROM, as the Std. Operations page writes it.
    AppPageContext context(*app_, *app_->View());
    tw::OperationsLogic operations(context);
    operations.UpdateForReader();
    operations.SetField("Register", "0A");
    operations.SetField("RegisterData", "37");
    // Passed to Run as its source of answers, built with true.
    tw::testing::FixedAnswers yes(true);
    QCOMPARE(operations.Run("register-write", yes), tw::ActionResult::kDone);

    // The simulated reader's EEPROM now holds 0x37 at 0x0A.
    QCOMPARE(app_->Simulator()->reader(0).eeprom(0x0A), std::optional<std::uint8_t>(0x37));
    // The Register page read its values again, and Apply Settings waits for it to be shown.
    const tw::RegisterValues after = registers->Logic().Values();
    QVERIFY(before != after);
    QVERIFY(std::find(after.registers[0].begin(), after.registers[0].end(), 0x37) != after.registers[0].end());
    // The Register page now has pending changes, but Apply stays off while Std. Operations is
    // shown and turns on once the Register page is shown.
    QVERIFY(!Enabled(frame_, Command::kApplySettings));
    QVERIFY(registers->PendingChanges());
    app_->View()->ShowPage(tw::PageId::kRegister);
    QVERIFY(Enabled(frame_, Command::kApplySettings));
  }
};

// Creates the QApplication and runs every private slot of MainWindowTest, with cleanup after each
// one.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
