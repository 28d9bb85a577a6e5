// The application object: one per run. It owns the one reader connection, the shared state,
// the main window with its floating windows, the settings-file sections and, with --simulate,
// the in-process reader simulator.
//
// What the Terminal, the pages and the other windows use:
//  - Connection(): the tw::ReaderConnection (state, handles, Send/Transceive, PC/SC calls,
//    ResetAndReconnect). The full tw::ConnectionManager is for the main window's commands.
//  - Log(): the tw::LogSink of the Terminal's log. The Terminal registers its log document
//    with SetLogSink(); until then entries are dropped.
//  - Settings(): the settings-file sections; pages attach their owners through CViewPage,
//    the Terminal attaches its "Terminal" owner itself.
//  - EnableSettingsCommands() / SetApplyEnabled(): toolbar 1's Open, Save, Save As, Set
//    Factory Defaults and Apply Settings, which the Register page drives.
//  - Baud(): the baud rate last chosen on the Register page (the high-baud-rate question).
//  - Windows: MainFrame(), View() (pages), Terminal(), EditRegister(), DesTool(), KswDiagram(),
//    PcscStatus().
//
// After every open and close the Terminal hears StopTick() at the start, then Refresh() and
// StartTick() at the end; every page hears UpdateForReader(); the Edit Register window hears
// UpdateForReader(). Everything runs on the user-interface thread.
#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/logic/DeviceCatalog.h"
#include "session/ConnectionManager.h"
#include "session/ConnectionObserver.h"
#include "session/LogSink.h"
#include "session/SettingsSections.h"
#include "sim/BusOptions.h"
#include "sim/Card.h"

namespace tw::sim {
class PtySimulator;
}

class CMainFrame;
class CTagwrightView;
class CTagwrightDoc;
class CDialogTerminal;
class CEditRegister;
class CDESTool;
class CKSWDiagram;
class CPCSCStatus;
class WindowSnapGroup;
class ScanInputGate;

class CTagwrightApp : public QObject, private tw::ConnectionObserver {
  Q_OBJECT

 public:
  struct StartOptions {
    // Serve these simulated readers on a pseudo-terminal, list it and select it.
    std::optional<tw::sim::BusOptions> simulate;
    // The card in the simulated readers' fields at the start.
    std::optional<tw::sim::Card> card;
    // Settings files named on the command line, opened like File > Open once the first reader
    // is open (the status bar says so meanwhile).
    QStringList files;
    bool show = true;
  };

  explicit CTagwrightApp(QObject* parent = nullptr);
  ~CTagwrightApp() override;
  CTagwrightApp(const CTagwrightApp&) = delete;
  CTagwrightApp& operator=(const CTagwrightApp&) = delete;

  // Builds the main window and its floating windows, scans the devices, places and shows the
  // windows; the named files open with the first reader. False (with a message on stderr)
  // when the simulator cannot start.
  bool Start(const StartOptions& options);

  // ---- the connection ---------------------------------------------------------------------
  tw::ConnectionManager& Connection() { return connection_; }
  tw::DeviceCatalog& Devices() { return devices_; }
  // The pseudo-terminal of the in-process simulator; empty without --simulate.
  QString SimulatorPort() const;
  tw::sim::PtySimulator* Simulator() const { return simulator_.get(); }

  // ---- log --------------------------------------------------------------------------------
  tw::LogSink& Log() { return log_; }
  void SetLogSink(tw::LogSink* sink) { log_.target = sink; }

  // ---- shared state -----------------------------------------------------------------------
  std::int32_t Baud() const { return baud_; }
  void SetBaud(std::int32_t baud) { baud_ = baud; }
  // The working directory at start-up plus "Tagwright.mac".
  const std::string& MacroFilePath() const { return macroFilePath_; }
  tw::SettingsSections& Settings() { return sections_; }
  static constexpr int kSnapDistance = 8;

  // ---- windows ----------------------------------------------------------------------------
  CMainFrame* MainFrame() const { return frame_.get(); }
  CTagwrightView* View() const;
  CTagwrightDoc* Document() const;
  CDialogTerminal* Terminal() const;
  CEditRegister* EditRegister() const { return editRegister_; }
  CDESTool* DesTool() const { return desTool_; }
  CKSWDiagram* KswDiagram() const { return kswDiagram_; }
  CPCSCStatus* PcscStatus() const;

  // ---- toolbar 1 commands that the pages drive --------------------------------------------
  // Open, Save, Save As and Set Factory Defaults (all start disabled).
  void EnableSettingsCommands(bool enabled);
  bool SettingsCommandsEnabled() const { return settingsCommands_; }
  // Apply Settings (starts disabled; disabled by every open, close and apply). While it is
  // enabled the shown page's pending byte is set.
  void SetApplyEnabled(bool enabled);
  bool ApplyEnabled() const { return applyEnabled_; }

 signals:
  // The enabling of the menu and toolbar commands may have changed.
  void commandStatesChanged();

 private:
  // Forwards to the Terminal's log once it has registered.
  struct LogForwarder final : tw::LogSink {
    void AppendLog(std::string_view text, int colour) override;
    void AppendLog(std::span<const std::uint8_t> bytes, int colour) override;
    void SetPendingRemark(std::string remark) override;
    tw::LogSink* target = nullptr;
  };

  // tw::ConnectionObserver
  void ConnectionChanging() override;
  void BeginWait() override;
  void EndWait() override;
  void ShowError(std::string_view text) override;
  void ScanStarted() override;
  bool ScanProgress(std::int32_t baudRate, bool binaryFraming) override;
  void ScanEnded() override;
  void ShowStatusNotice(std::string_view text) override;
  std::uint8_t ChooseStationId(std::span<const std::uint8_t> ids) override;
  void ShowReaderIdentity(std::string_view versionText, std::string_view deviceId) override;
  void ShowPage(tw::PageId page) override;
  void ShowPcscWindow(bool visible) override;
  void ShowControls(const tw::ConnectionControls& controls) override;
  void RefreshTerminal() override;
  void RefreshPcscStatus(const tw::PcscStatusMonitor::Update& update) override;
  void UpdatePage(tw::PageId page) override;
  void UpdateEditRegister() override;
  void ConnectionChanged() override;

  void PlaceToolWindows();
  void OpenFilesAwaitingReader();

  // Declared first, destroyed last: the connection closes before its line goes away.
  std::unique_ptr<tw::sim::PtySimulator> simulator_;
  tw::ConnectionManager connection_;
  tw::DeviceCatalog devices_;
  tw::SettingsSections sections_;
  LogForwarder log_;
  std::int32_t baud_ = 9600;
  std::string macroFilePath_;
  bool settingsCommands_ = false;
  bool applyEnabled_ = false;
  int waitDepth_ = 0;
  // Present while a reader scan runs: repaints and hears Esc.
  std::unique_ptr<ScanInputGate> scanGate_;
  QStringList filesAwaitingReader_;

  std::unique_ptr<CMainFrame> frame_;
  CEditRegister* editRegister_ = nullptr;
  CDESTool* desTool_ = nullptr;
  CKSWDiagram* kswDiagram_ = nullptr;
  WindowSnapGroup* snapping_ = nullptr;
};
