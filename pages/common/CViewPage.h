// Base of the eleven pages of the page container.
//
// A page is a view: it owns its widgets and forwards their events to a logic object of its
// own (plain C++, no Qt). To fill a page, give its class a logic member, build the widgets in
// the constructor (setLayout on `this`) and override the hooks below that the page needs; the
// container, the menus, the settings file and the connection manager call them.
//
// Reaching the reader: Context().Connection() (a tw::ReaderConnection; never open the line
// yourself). Writing to the log: Context().Log() (a tw::LogSink). Around an exchange of the
// page's own: a tw::TerminalPause on Context().Terminal().
#pragma once

#include <QWidget>

#include "session/EmptySettingsSection.h"
#include "session/PageContext.h"
#include "session/PageRegistry.h"

class CViewPage : public QWidget {
  Q_OBJECT

 public:
  CViewPage(tw::PageContext& context, tw::PageId id, QWidget* parent = nullptr);
  ~CViewPage() override;

  tw::PageId Id() const { return id_; }
  QString Caption() const;

  // After every open and close (the connection's common end): enable the controls from
  // Connection().IsOpen(), DeviceType() and FamilyCode().
  virtual void UpdateForReader() {}
  // Reader > Set Factory Defaults while this page is shown (the receive mode is normal
  // meanwhile). Pages without defaults keep the default: nothing.
  virtual void SetDefaults() {}
  // Reader > Apply Settings asks this first, before any question: a page that cannot write its
  // settings now tells the user why and returns false; nothing is written and its changes stay
  // pending.
  virtual bool ReadyToApplySettings() { return true; }
  // Reader > Apply Settings while this page is shown, after the high-baud-rate question.
  virtual void ApplySettings() {}
  // Reader > Set Register / Flag immediately: whether it is available now, and doing it.
  virtual bool CanSetImmediately() const { return false; }
  virtual void SetImmediately() {}

  // The page's section of the settings file. The default writes the bare section and ignores
  // its keys; a page with settings returns its own owner (and keeps it alive as long as the
  // page lives). Attached to the settings sections when the container adds the page.
  virtual tw::SettingsSectionOwner& SettingsOwner() { return emptySection_; }

  // The container made this page the shown one (Apply Settings already follows the pending
  // byte).
  virtual void PageShown() {}

  // Set while Apply Settings would apply edits of this page; cleared by Apply Settings and by
  // every open and close.
  bool PendingChanges() const { return pendingChanges_; }
  void SetPendingChanges(bool pending) { pendingChanges_ = pending; }

 protected:
  tw::PageContext& Context() const { return context_; }
  // The page is the current tab of its container.
  bool IsShown() const;
  // An edit on the page: on the shown page Apply Settings becomes available, otherwise the
  // pending byte remembers it for when the page is shown.
  void MarkChanged() { context_.MarkChanged(id_); }

 private:
  tw::PageContext& context_;
  tw::PageId id_;
  bool pendingChanges_ = false;
  tw::EmptySettingsSection emptySection_;
};
