// The settings file as the program's document: File > Open, Save and Save As read and write all
// page sections through tw::SettingsDocument. It has no data of its own and never counts as
// modified, so nothing ever asks to save.
#pragma once

#include <QObject>
#include <QString>

class QWidget;
class CTagwrightApp;

class CTagwrightDoc : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFilter = "Settings Files (*.cfg)";
  static constexpr const char* kExtension = "cfg";

  CTagwrightDoc(CTagwrightApp& app, QObject* parent = nullptr);

  // Reads the file into every page; messages go to message boxes over `parent`. True when the
  // pages were loaded.
  bool OpenFile(const QString& path, QWidget* parent);
  // Writes every page's section; the file becomes the document's file.
  bool SaveFile(const QString& path, QWidget* parent);

  // File > Open, Save, Save As with their file dialogs.
  void OnFileOpen(QWidget* parent);
  void OnFileSave(QWidget* parent);
  void OnFileSaveAs(QWidget* parent);

  const QString& FilePath() const { return path_; }

 private:
  CTagwrightApp& app_;
  QString path_;
};
