// Base of the eleven pages of the page container.
//
// A page is a view: it owns its widgets and forwards their events to a logic object of its
// own (plain C++, no Qt). To fill a page, give its class a logic member, build the widgets in
// the constructor (setLayout on `this`) and override the hooks below that the page needs; the
// container, the menus, the settings file and the connection manager call them.
//
// Reaching the reader: App().Connection() (a tw::ReaderConnection; never open the line
// yourself). Writing to the log: App().Log() (a tw::LogSink).
#pragma once

#include <QWidget>

#include "session/EmptySettingsSection.h"
#include "session/PageRegistry.h"

class CTagwrightApp;

class CViewPage : public QWidget {
  Q_OBJECT

 public:
  CViewPage(CTagwrightApp& app, tw::PageId id, QWidget* parent = nullptr);
  ~CViewPage() override;

  tw::PageId Id() const { return id_; }
  QString Caption() const;

  // After every open and close (the connection's common end): enable the controls from
  // Connection().IsOpen(), DeviceType() and FamilyCode().
  virtual void UpdateForReader() {}
  // Reader > Set Factory Defaults while this page is shown (the receive mode is normal
  // meanwhile). Pages without defaults keep the default: nothing.
  virtual void SetDefaults() {}
  // Reader > Apply Settings while this page is shown, after the high-baud-rate question.
  virtual void ApplySettings() {}
  // Reader > Set Register / Flag immediately: whether it is available now, and doing it.
  virtual bool CanSetImmediately() const { return false; }
  virtual void SetImmediately() {}

  // The page's section of the settings file. The default writes the bare section and ignores
  // its keys; a page with settings returns its own owner (and keeps it alive as long as the
  // page lives). Attached to App().Settings() when the container adds the page.
  virtual tw::SettingsSectionOwner& SettingsOwner() { return emptySection_; }

  // The container made this page the shown one: Apply Settings follows the pending byte.
  virtual void PageShown();

  // Set while Apply Settings would apply edits of this page; cleared by Apply Settings and by
  // every open and close.
  bool PendingChanges() const { return pendingChanges_; }
  void SetPendingChanges(bool pending) { pendingChanges_ = pending; }

 protected:
  CTagwrightApp& App() const { return app_; }
  bool IsShown() const;
  // An edit on the page: on the shown page Apply Settings becomes available, otherwise the
  // pending byte remembers it for when the page is shown.
  void MarkChanged();

 private:
  CTagwrightApp& app_;
  tw::PageId id_;
  bool pendingChanges_ = false;
  tw::EmptySettingsSection emptySection_;
};
