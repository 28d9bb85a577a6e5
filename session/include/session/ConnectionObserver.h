// What the connection manager tells the user interface while it opens and closes readers, and
// the few questions it asks. The main view implements it; tests record the calls.
//
// One open-or-close produces, in this order:
//   ConnectionChanging()                       the Terminal stops its tick
//   BeginWait()
//   ShowStatusNotice("")                       the last notice goes
//   [ScanStarted(), ScanProgress(...)...,      an automatic serial open scanning the rates
//    ScanEnded()]
//   [ShowError(...)]                           a failed open, with the fixed message
//   [ShowStatusNotice(...)]                    a cancelled scan, or a reader that did not
//                                              answer its identification
//   [ChooseStationId(...)]                     several readers answered on a binary bus
//   [ShowPcscWindow(false)]                    closing a PC/SC reader
//   ShowReaderIdentity(...)                    the "Reader:" and "Device ID:" texts
//   [ShowPage(PageId::kFirmware)]              a reader in its bootloader
//   [ShowPcscWindow(true)]                     a PC/SC reader opened
//   ---- the common end ----
//   ShowControls(...)                          toolbar 2 pictures and command states
//   RefreshTerminal()
//   RefreshPcscStatus(...)
//   UpdatePage(p) for p in kPageUpdateOrder
//   UpdateEditRegister()
//   ConnectionChanged()                        pending changes cleared, Apply Settings
//                                              disabled, the Terminal's tick restarts
//   EndWait()
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "session/ConnectionControls.h"
#include "session/PageRegistry.h"
#include "session/PcscStatusMonitor.h"

namespace tw {

class ConnectionObserver {
 public:
  virtual ~ConnectionObserver() = default;

  virtual void ConnectionChanging() {}
  virtual void BeginWait() {}
  virtual void EndWait() {}

  // A modal message box with the error icon and the title "Error".
  virtual void ShowError(std::string_view /*text*/) {}

  // The scan of an automatic serial open, which may take several seconds: ScanProgress tells
  // the rate and framing being tried (often, the same ones again while it listens) and is the
  // moment to repaint and to hear the user; false cancels the scan, and the open ends closed
  // without an error message.
  virtual void ScanStarted() {}
  virtual bool ScanProgress(std::int32_t /*baudRate*/, bool /*binaryFraming*/) { return true; }
  virtual void ScanEnded() {}

  // A line for the status bar that stays until the next open or close; empty: the idle text.
  virtual void ShowStatusNotice(std::string_view /*text*/) {}

  // Several readers answered the station scan: the "Select Station ID" dialog. `ids` holds at
  // least two IDs; the answer is the chosen one (however the dialog was closed).
  virtual std::uint8_t ChooseStationId(std::span<const std::uint8_t> ids) { return ids.front(); }

  virtual void ShowReaderIdentity(std::string_view /*versionText*/,
                                  std::string_view /*deviceId*/) {}
  virtual void ShowPage(PageId /*page*/) {}
  virtual void ShowPcscWindow(bool /*visible*/) {}

  virtual void ShowControls(const ConnectionControls& /*controls*/) {}
  virtual void RefreshTerminal() {}
  // The PC/SC State window's texts changed (or polling started or stopped).
  virtual void RefreshPcscStatus(const PcscStatusMonitor::Update& /*update*/) {}
  virtual void UpdatePage(PageId /*page*/) {}
  virtual void UpdateEditRegister() {}
  virtual void ConnectionChanged() {}

 protected:
  ConnectionObserver() = default;
  ConnectionObserver(const ConnectionObserver&) = default;
  ConnectionObserver& operator=(const ConnectionObserver&) = default;
};

}  // namespace tw
