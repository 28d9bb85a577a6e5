#include "app/gui/CTagwrightDoc.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/gui/CTagwrightApp.h"
#include "session/SettingsDocument.h"
#include "ui/MessageBoxes.h"

CTagwrightDoc::CTagwrightDoc(CTagwrightApp& app, QObject* parent) : QObject(parent), app_(app) {}

bool CTagwrightDoc::OpenFile(const QString& path, QWidget* parent) {
  tw::SettingsDocument document(app_.Settings());
  const auto result = document.Open(QFile::encodeName(path).toStdString(),
                                    app_.Connection().IsOpen());
  if (!result.ok()) {
    ShowErrorBox(parent, QString::fromStdString(result.message));
    return false;
  }
  path_ = path;
  emit app_.commandStatesChanged();
  return true;
}

bool CTagwrightDoc::SaveFile(const QString& path, QWidget* parent) {
  tw::SettingsDocument document(app_.Settings());
  const auto result = document.Save(QFile::encodeName(path).toStdString(),
                                    app_.Connection().IsOpen());
  if (!result.ok()) {
    ShowErrorBox(parent, QString::fromStdString(result.message));
    return false;
  }
  path_ = path;
  return true;
}

void CTagwrightDoc::OnFileOpen(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Open"), QFileInfo(path_).path(),
                     QString::fromLatin1(kFilter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setObjectName(QStringLiteral("openSettingsDialog"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenFile(dialog.selectedFiles().constFirst(), parent);
}

void CTagwrightDoc::OnFileSave(QWidget* parent) {
  if (path_.isEmpty()) {
    OnFileSaveAs(parent);
  } else {
    SaveFile(path_, parent);
  }
}

void CTagwrightDoc::OnFileSaveAs(QWidget* parent) {
  const QString start = path_.isEmpty() ? QStringLiteral("Settings.cfg") : path_;
  QFileDialog dialog(parent, QStringLiteral("Save As"), start, QString::fromLatin1(kFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString::fromLatin1(kExtension));
  dialog.setObjectName(QStringLiteral("saveSettingsDialog"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveFile(dialog.selectedFiles().constFirst(), parent);
}
