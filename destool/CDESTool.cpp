#include "destool/CDESTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <vector>

#include "session/BuiltInDefaults.h"
#include "ui/QtText.h"

namespace {

namespace des = tw::destool;

// The fields show what is typed in upper case; characters that are not hex digits stay and
// count as 0 in their pair.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// Field texts are single bytes; anything beyond Latin-1 is no hex digit either way.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

QString FromLatin1(std::string_view text) { return tw::FromLatin1View(text); }

}  // namespace

CDESTool::CDESTool(QWidget* mainWindow)
    : ToolWindow(QStringLiteral("DES Encryption / Decryption"), mainWindow) {
  key_ = MakeTextBox(QStringLiteral("keyBox"));
  key_->lineEdit()->setMaxLength(static_cast<int>(des::kTripleKeyDigits));
  // The example two-key triple-DES key of the defaults table.
  key_->addItem(FromLatin1(tw::BuiltInDefaults().Value(tw::DefaultId::kDesToolKey)));
  key_->setEditText(FromLatin1(des::kZeroBlock));
  data_ = MakeTextBox(QStringLiteral("dataBox"));
  data_->setEditText(FromLatin1(des::kZeroBlock));

  auto* keyLabel = new QLabel(QStringLiteral("&Key (8/16 Bytes)"), this);
  keyLabel->setBuddy(key_);
  auto* dataLabel = new QLabel(QStringLiteral("D&ata (8n Bytes)"), this);
  dataLabel->setBuddy(data_);

  // Byte 0 is the leftmost pair.
  auto* byteOrder = new QHBoxLayout;
  byteOrder->addWidget(new QLabel(QStringLiteral("LSB"), this));
  byteOrder->addStretch();
  byteOrder->addWidget(new QLabel(QStringLiteral("MSB"), this));

  leftStrength_ = new QLabel(FromLatin1(des::kNotRated), this);
  leftStrength_->setObjectName(QStringLiteral("leftStrength"));
  rightStrength_ = new QLabel(FromLatin1(des::kNotRated), this);
  rightStrength_->setObjectName(QStringLiteral("rightStrength"));
  for (QLabel* strength : {leftStrength_, rightStrength_}) {
    strength->setFrameShape(QFrame::StyledPanel);
    strength->setFrameShadow(QFrame::Sunken);
    strength->setAlignment(Qt::AlignCenter);
    // Room for the longest rating inside the frame.
    const int textWidth = strength->fontMetrics().horizontalAdvance(
        tw::FromLatin1View(des::StrengthText(des::KeyStrength::kSemiWeak)));
    const int margins = 2 * strength->frameWidth() + 2 * strength->fontMetrics().averageCharWidth();
    strength->setMinimumWidth(textWidth + margins);
  }
  auto* strengths = new QHBoxLayout;
  strengths->addWidget(new QLabel(QStringLiteral("L"), this));
  strengths->addWidget(leftStrength_);
  strengths->addWidget(new QLabel(QStringLiteral("R"), this));
  strengths->addWidget(rightStrength_);

  encrypt_ = new QPushButton(QStringLiteral("&Encrypt"), this);
  encrypt_->setObjectName(QStringLiteral("encryptButton"));
  encrypt_->setToolTip(QStringLiteral("Encrypts data with DES or TDES algorithm."));
  decrypt_ = new QPushButton(QStringLiteral("&Decrypt"), this);
  decrypt_->setObjectName(QStringLiteral("decryptButton"));
  decrypt_->setToolTip(QStringLiteral("Decrypts data with DES or TDES algorithm."));
  cbc_ = new QCheckBox(QStringLiteral("&CBC Mode"), this);
  cbc_->setObjectName(QStringLiteral("cbcMode"));
  cbc_->setToolTip(QStringLiteral("Enables or disables the Cypher Block Chaining mode."));
  cbc_->setChecked(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(encrypt_);
  buttons->addWidget(decrypt_);
  buttons->addWidget(cbc_);
  buttons->addStretch();

  result_ = new QLineEdit(this);
  result_->setObjectName(QStringLiteral("resultField"));
  result_->setReadOnly(true);
  result_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* resultLabel = new QLabel(QStringLiteral("&Result (8n Bytes)"), this);
  resultLabel->setBuddy(result_);

  auto* grid = new QGridLayout(this);
  grid->addLayout(byteOrder, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Key Strength"), this), 0, 2, Qt::AlignHCenter);
  grid->addWidget(keyLabel, 1, 0);
  grid->addWidget(key_, 1, 1);
  grid->addLayout(strengths, 1, 2);
  grid->addWidget(dataLabel, 2, 0);
  grid->addWidget(data_, 2, 1, 1, 2);
  grid->addLayout(buttons, 3, 1, 1, 2);
  grid->addWidget(resultLabel, 4, 0);
  grid->addWidget(result_, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  // The main window places the tool before it is first shown, by this size.
  resize(sizeHint());

  connect(encrypt_, &QPushButton::clicked, this, [this] { Run(des::Direction::kEncrypt); });
  connect(decrypt_, &QPushButton::clicked, this, [this] { Run(des::Direction::kDecrypt); });
}

QComboBox* CDESTool::MakeTextBox(const QString& name) {
  auto* box = new QComboBox(this);
  box->setObjectName(name);
  box->setEditable(true);
  // Used texts are put at the top by Encrypt and Decrypt, not by Return.
  box->setInsertPolicy(QComboBox::NoInsert);
  // No completion from the list: a key or data text completed while typing would silently be
  // another one.
  box->setCompleter(nullptr);
  box->setValidator(new UpperCaseValidator(box));
  box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  box->setMinimumContentsLength(static_cast<int>(des::kTripleKeyDigits) + 1);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->installEventFilter(this);
  return box;
}

bool CDESTool::eventFilter(QObject* watched, QEvent* event) {
  // The box's own drop-down list taking the focus is no leaving.
  if (event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    if (watched == key_) NormaliseKeyField();
    if (watched == data_) NormaliseDataField();
  }
  return ToolWindow::eventFilter(watched, event);
}

std::string CDESTool::NormaliseKeyField() {
  const std::string typed = ToLatin1(key_->currentText());
  std::string key = des::NormaliseKey(typed);
  if (key != typed) key_->setEditText(FromLatin1(key));
  const des::KeyRating rating = des::RateKey(key);
  leftStrength_->setText(FromLatin1(rating.left));
  rightStrength_->setText(FromLatin1(rating.right));
  return key;
}

std::string CDESTool::NormaliseDataField() {
  const std::string typed = ToLatin1(data_->currentText());
  std::string data = des::NormaliseData(typed);
  if (data != typed) data_->setEditText(FromLatin1(data));
  return data;
}

void CDESTool::MoveToTopOfList(QComboBox* box, const std::string& text) {
  std::vector<std::string> list;
  list.reserve(static_cast<std::size_t>(box->count()));
  for (int i = 0; i < box->count(); ++i) list.push_back(ToLatin1(box->itemText(i)));
  des::MoveToTop(list, text);
  box->clear();
  for (const std::string& entry : list) box->addItem(FromLatin1(entry));
  box->setEditText(FromLatin1(text));
}

void CDESTool::Run(des::Direction direction) {
  // A button pressed by its accelerator leaves the fields as typed: fill them up here too,
  // so the result always belongs to the texts on show.
  const std::string key = NormaliseKeyField();
  const std::string data = NormaliseDataField();
  MoveToTopOfList(key_, key);
  MoveToTopOfList(data_, data);
  result_->setText(FromLatin1(des::Cipher(direction, cbc_->isChecked(), key, data)));
}
