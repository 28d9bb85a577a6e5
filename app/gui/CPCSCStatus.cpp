#include "app/gui/CPCSCStatus.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/gui/CTagwrightApp.h"
#include "ui/QtText.h"

CPCSCStatus::CPCSCStatus(CTagwrightApp& app, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("PC/SC State"), mainWindow), app_(app) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 6, 8, 8);
  layout->setHorizontalSpacing(8);
  layout->setVerticalSpacing(4);
  layout->addWidget(new QLabel(QStringLiteral("Status:"), this), 0, 0);
  status_ = new QLabel(tw::FromUtf8View(tw::kPcscStatusNone), this);
  status_->setObjectName(QStringLiteral("pcscStatusText"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_, 0, 1);
  auto* atrLabel = new QLabel(QStringLiteral("ATR:"), this);
  layout->addWidget(atrLabel, 1, 0, Qt::AlignTop);
  atr_ = new QPlainTextEdit(this);
  atr_->setObjectName(QStringLiteral("pcscAtrText"));
  atr_->setReadOnly(true);
  atr_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  atr_->setFixedHeight(atr_->fontMetrics().lineSpacing() * 2 + 12);
  layout->addWidget(atr_, 1, 1);
  layout->setColumnStretch(1, 1);
  resize(420, sizeHint().height());

  timer_.setSingleShot(true);
  timer_.setInterval(tw::PcscStatusMonitor::kPollIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &CPCSCStatus::Tick);
}

QString CPCSCStatus::StatusText() const { return status_->text(); }
QString CPCSCStatus::AtrText() const { return atr_->toPlainText(); }

void CPCSCStatus::Refresh(const tw::PcscStatusMonitor::Update& update) {
  Show(update);
  if (app_.Connection().PcscStatus().Polling()) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

void CPCSCStatus::Tick() {
  // A single-shot timer restarted at the end: a slow poll delays the next one instead of
  // piling polls up.
  Show(app_.Connection().PollPcscStatus());
  if (app_.Connection().PcscStatus().Polling()) timer_.start();
}

void CPCSCStatus::Show(const tw::PcscStatusMonitor::Update& update) {
  const tw::PcscStatusMonitor& monitor = app_.Connection().PcscStatus();
  const QString status = QString::fromStdString(monitor.StatusText());
  if (status_->text() != status) status_->setText(status);
  // The box keeps a selection the user made unless the ATR itself changed.
  const QString atr = QString::fromStdString(monitor.AtrText());
  if (update.atrChanged || atr_->toPlainText().compare(atr, Qt::CaseInsensitive) != 0) {
    atr_->setPlainText(atr);
  }
}
