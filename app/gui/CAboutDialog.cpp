#include "app/gui/CAboutDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "app/logic/ProductInfo.h"
#include "readerlib/ReaderApi.h"

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  setObjectName(QStringLiteral("aboutDialog"));
  text_ = QString::fromStdString(tw::AboutText(tw::ProductInfo::Current(), tw::GetLibraryVersion()));

  auto* picture = new QLabel(this);
  picture->setPixmap(QIcon(QStringLiteral(":/icons/tagwright.svg")).pixmap(64, 64));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* text = new QLabel(text_, this);
  text->setObjectName(QStringLiteral("aboutText"));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(picture);
  row->addWidget(text, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(12);
  layout->addLayout(row);
  layout->addWidget(buttons);
  setFixedSize(sizeHint());
}

QString CAboutDialog::Text() const { return text_; }
