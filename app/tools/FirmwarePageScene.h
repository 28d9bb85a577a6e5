// The Firmware page's picture for the manual: a file loaded and an update part way, the
// progress bar half full, taken while the update runs. The modal dialogs on the way (password,
// confirmation, PIN, the verdict) are answered as a user would.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string_view>
#include <vector>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "firmware/CPINCode.h"
#include "firmware/CPassword.h"
#include "firmware/CViewFirmware.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"

inline bool GrabFirmwarePage(CTagwrightApp& app, const QString& file) {
  constexpr std::string_view kPassword = "Manual-Picture";
  std::vector<std::uint8_t> image(48 * 256);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
  const auto efw = *tw::sim::makeFirmwareFile(image, kPassword);
  if (!app.Simulator()->reader(0).expectFirmware(efw, *tw::sim::firmwareKeyOf(kPassword))) return false;
  const QString path = QDir::temp().filePath("Reader-Firmware-2.4.efw");
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(reinterpret_cast<const char*>(efw.data()), static_cast<qint64>(efw.size()));
  out.close();

  app.View()->ShowPage(tw::PageId::kFirmware);
  auto* page = qobject_cast<CViewFirmware*>(app.View()->Page(tw::PageId::kFirmware));
  auto* progress = page->findChild<QProgressBar*>("progress");
  bool grabbed = false;
  bool saved = false;
  QTimer answers;
  answers.setInterval(1);
  QObject::connect(&answers, &QTimer::timeout, [&] {
    if (!grabbed && progress->maximum() > 1 && progress->value() >= progress->maximum() * 45 / 100) {
      grabbed = true;
      saved = app.MainFrame()->grab().save(file);
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* password = qobject_cast<CPassword*>(modal)) {
      password->Edit()->setText(QString::fromLatin1(kPassword.data(), static_cast<qsizetype>(kPassword.size())));
      password->accept();
    } else if (auto* pin = qobject_cast<CPINCode*>(modal)) {
      pin->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      (yes != nullptr ? yes : box->buttons().front())->click();
    }
  });
  answers.start();
  page->LoadFile(path);
  page->StartUpdate();
  answers.stop();
  QFile::remove(path);
  return saved;
}
