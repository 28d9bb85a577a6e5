// The main form: "Reader:" and "Device ID:" of the open reader above the page container with
// its eleven pages. It owns the pages, the Terminal and the PC/SC State window, and runs the
// commands that act on the shown page.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "session/PageRegistry.h"

class QLabel;
class CTagwrightApp;
class CViewPage;
class CPropertySheetExt;
class CDialogTerminal;
class CPCSCStatus;
class AppPageContext;

class CTagwrightView : public QWidget {
  Q_OBJECT

 public:
  // mainWindow: parent of the floating windows the view creates.
  CTagwrightView(CTagwrightApp& app, QWidget* mainWindow);
  ~CTagwrightView() override;

  CViewPage* Page(tw::PageId id) const { return pages_[tw::PageIndex(id)]; }
  CViewPage* ShownPage() const;
  void ShowPage(tw::PageId id);
  CPropertySheetExt* Pages() const { return sheet_; }

  CDialogTerminal* Terminal() const { return terminal_; }
  CPCSCStatus* PcscStatus() const { return pcscStatus_; }

  void SetReaderIdentity(const QString& versionText, const QString& deviceId);
  QString ReaderText() const;
  QString DeviceIdText() const;

  // Reader > Set Factory Defaults, Apply Settings, Set Register / Flag immediately.
  void SetFactoryDefaults();
  void ApplySettings();
  void SetImmediately();
  bool CanSetImmediately() const;

 private:
  void PageChanged(int index);

  CTagwrightApp& app_;
  QLabel* readerText_;
  QLabel* deviceIdText_;
  CPropertySheetExt* sheet_;
  // What the pages reach of the program; created before them.
  std::unique_ptr<AppPageContext> pageContext_;
  std::array<CViewPage*, tw::kPageCount> pages_{};
  CDialogTerminal* terminal_ = nullptr;
  CPCSCStatus* pcscStatus_ = nullptr;
};
