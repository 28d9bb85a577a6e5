// The main window: menus with their accelerators, the two toolbars (the device list and the
// open buttons on the second), the status bar, and the form view in the middle. Every command
// is forwarded to the connection manager, the document or the view; the window itself holds
// no connection state.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "session/ConnectionControls.h"

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class CTagwrightApp;
class CTagwrightView;
class CTagwrightDoc;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CTagwrightApp& app);
  ~CMainFrame() override;

  CTagwrightView* View() const { return view_; }
  CTagwrightDoc* Document() const { return doc_; }
  QComboBox* DeviceList() const { return deviceList_; }
  QToolBar* MainToolBar() const { return toolBar1_; }
  QToolBar* DeviceToolBar() const { return toolBar2_; }

  // The menu and toolbar commands by role, for the other windows and tests.
  enum class Command {
    kFileOpen,
    kFileSave,
    kFileSaveAs,
    kExit,
    kScanPorts,
    kOpenClose,
    kOpenCloseFast,
    kOpenManually,
    kSetTimeout,
    kResetCommunication,
    kSetDefaults,
    kSetImmediately,
    kApplySettings,
    kTerminal,
    kDesTool,
    kEditRegister,
    kHelpTopics,
    kAbout,
    kContextHelp,
    kCount
  };
  QAction* Action(Command command) const;

  // Port scan (F8): lists the devices and selects the first.
  void ScanPorts();
  // Selects a device of the list by name (typed names are added).
  void SelectDevice(const QString& name);

  // The open buttons' pictures and states and the connection commands.
  void ShowControls(const tw::ConnectionControls& controls);
  // Re-evaluates which commands are enabled and checked.
  void UpdateCommandStates();
  // The status bar's own line, shown whenever no status tip covers it; empty: "Ready".
  void ShowStatusNotice(const QString& text);
  QString StatusNotice() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddAction(Command command, const QString& text, const QString& icon,
                     const QString& statusAndTip, const QKeySequence& shortcut = {});
  void BuildMenus();
  void BuildToolBars();
  void OpenManually();
  void SetCommunicationTimeout();
  void ShowHelp();
  void ShowAbout();
  void DeviceTextChanged(const QString& text);

  CTagwrightApp& app_;
  CTagwrightView* view_ = nullptr;
  CTagwrightDoc* doc_ = nullptr;
  QToolBar* toolBar1_ = nullptr;
  QToolBar* toolBar2_ = nullptr;
  QComboBox* deviceList_ = nullptr;
  QLabel* statusNotice_ = nullptr;
  QAction* actions_[static_cast<int>(Command::kCount)] = {};
  tw::ConnectionControls controls_;
  bool scanning_ = false;
};
