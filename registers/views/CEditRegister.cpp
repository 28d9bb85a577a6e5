/*
 * Builds the Edit Register tool window: decimal and hex boxes, spin buttons, a slider, a Default
 * button and a description. Each user action goes to logic_ and is followed by Redraw, which
 * copies logic_'s getters into the widgets. The window attaches itself to the page when built and
 * detaches in the destructor. Redraw is guarded so that signals raised while it sets widgets
 * cannot re-enter it.
 */
#include "registers/views/CEditRegister.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "registers/RegisterDescriptions.h"
#include "registers/views/CViewRegister.h"
#include "ui/HexLineEdit.h"
#include "ui/QtText.h"

namespace {

constexpr int kHexDigits = 2;
constexpr int kDecimalDigits = 3;
// The same width is used for the label's minimum width and for measuring descriptions, so the two
// must agree.
constexpr int kDescriptionWidth = 320;

// Room for the longest description at the window's width, so that none is cut off.
int LongestDescriptionHeight(const QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  int height = 0;
  for (const tw::DescriptionRow& row : tw::RegisterDescriptions::All()) {
    // Each description is measured as WithDefault produces it for 0xFF.
    const QString text = tw::FromUtf8View(tw::RegisterDescriptions::WithDefault(row.text, 0xFF));
    // The 10000-pixel height is only a box tall enough that word wrap, not the height, limits the
    // text.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, kDescriptionWidth, 10000),
                                              Qt::AlignLeft | Qt::TextWordWrap, text);
    height = std::max(height, bounds.height());
  }
  // Half a line is added as a margin below the tallest text.
  return height + metrics.lineSpacing() / 2;
}

QToolButton* SpinButton(Qt::ArrowType arrow, const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  // Without focus, a click leaves the keyboard focus in the hex or decimal box. Auto-repeat keeps
  // stepping while the button is held.
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(18, 12);
  return button;
}

}  // namespace

CEditRegister::CEditRegister(CViewRegister* page, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("Edit Register"), mainWindow), page_(page) {
  setObjectName(QStringLiteral("editRegister"));

  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("editRegisterTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);

  decimal_ = new QLineEdit(this);
  decimal_->setObjectName(QStringLiteral("decimalBox"));
  decimal_->setMaxLength(kDecimalDigits);
  decimal_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), decimal_));
  decimal_->setAlignment(Qt::AlignRight);
  hex_ = new HexLineEdit(kHexDigits, 0, this);
  hex_->setObjectName(QStringLiteral("hexBox"));
  hex_->setAlignment(Qt::AlignRight);
  hex_->FitWidthTo(kHexDigits);
  // The decimal box is one digit wider than the two-digit hex box.
  decimal_->setFixedWidth(hex_->width() +
                          decimal_->fontMetrics().horizontalAdvance(QLatin1Char('0')));

  spin_ = new QWidget(this);
  spin_->setObjectName(QStringLiteral("spin"));
  spin_->setToolTip(QString::fromLatin1(kSpinToolTip));
  spinUp_ = SpinButton(Qt::UpArrow, QStringLiteral("spinUp"), spin_);
  spinDown_ = SpinButton(Qt::DownArrow, QStringLiteral("spinDown"), spin_);
  auto* spinLayout = new QVBoxLayout(spin_);
  spinLayout->setContentsMargins(0, 0, 0, 0);
  spinLayout->setSpacing(0);
  spinLayout->addWidget(spinUp_);
  spinLayout->addWidget(spinDown_);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("valueSlider"));
  slider_->setToolTip(QString::fromLatin1(kSliderToolTip));
  slider_->setPageStep(16);
  slider_->setMinimumWidth(160);

  default_ = new QPushButton(QStringLiteral("Default"), this);
  default_->setObjectName(QStringLiteral("defaultButton"));
  default_->setAutoDefault(false);

  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("editRegisterDescription"));
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The minimum height fits the longest description, so the window does not resize as the register
  // changes.
  description_->setMinimumSize(kDescriptionWidth, LongestDescriptionHeight(description_));

  auto* values = new QHBoxLayout;
  values->setSpacing(4);
  values->addWidget(decimal_);
  values->addWidget(new QLabel(QStringLiteral("d"), this));
  values->addSpacing(10);
  values->addWidget(hex_);
  values->addWidget(new QLabel(QStringLiteral("h"), this));
  values->addWidget(spin_);
  values->addStretch(1);

  auto* sliderRow = new QHBoxLayout;
  sliderRow->setSpacing(8);
  sliderRow->addWidget(slider_, 1);
  sliderRow->addWidget(default_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);
  layout->addWidget(title_);
  layout->addLayout(values);
  layout->addLayout(sliderRow);
  layout->addWidget(description_, 1);

  ConnectControls();
  Redraw();
  resize(sizeHint());

  // From here on the page can reach this window; the destructor clears the pointer again.
  if (page_ != nullptr) page_->AttachEditRegister(this);
}

CEditRegister::~CEditRegister() {
  if (page_ != nullptr) page_->AttachEditRegister(nullptr);
  // The widgets outlive the logic by a moment; nothing they report on their way out may reach
  // it.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void CEditRegister::ConnectControls() {
  // textEdited fires only for the user's typing, not for setText, so Redraw's updates do not flow
  // back into logic_.
  connect(hex_, &HexLineEdit::textEdited, this, [this](const QString& text) {
    logic_.OnHexChanged(text.toStdString());
    Redraw();
  });
  connect(decimal_, &QLineEdit::textEdited, this, [this](const QString& text) {
    logic_.OnDecimalChanged(text.toStdString());
    Redraw();
  });
  // Only the user's own moves: the position shown for a register does not trigger actions.
  connect(slider_, &QSlider::actionTriggered, this, [this] {
    // actionTriggered fires before the slider's value is updated; sliderPosition already holds the
    // new position.
    logic_.OnSliderMoved(slider_->sliderPosition());
    Redraw();
  });
  connect(spinUp_, &QToolButton::clicked, this, [this] {
    logic_.OnSpin(true);
    Redraw();
  });
  connect(spinDown_, &QToolButton::clicked, this, [this] {
    logic_.OnSpin(false);
    Redraw();
  });
  connect(default_, &QPushButton::clicked, this, [this] {
    logic_.OnDefault();
    Redraw();
  });
}

void CEditRegister::Redraw() {
  // Setting widget values can emit signals; this flag keeps such a nested Redraw from running.
  if (redrawing_) return;
  redrawing_ = true;
  title_->setText(tw::FromUtf8View(logic_.Title()));
  description_->setText(tw::FromUtf8View(logic_.Description()));
  const QString hex = QString::fromStdString(logic_.HexValueText());
  // Setting the same text again would move the caret of the box being typed in.
  if (hex_->text() != hex) hex_->setText(hex);
  const QString decimal = QString::fromStdString(logic_.DecimalText());
  if (decimal_->text() != decimal) decimal_->setText(decimal);
  // The range is set first, so a new value is not clamped to the previous register's maximum.
  slider_->setRange(0, logic_.RangeMaximum());
  slider_->setValue(logic_.Position());
  const bool enabled = logic_.Enabled();
  // All six value controls share one enabled state; the title and description stay enabled.
  for (QWidget* control :
       std::initializer_list<QWidget*>{hex_, decimal_, spinUp_, spinDown_, slider_, default_}) {
    control->setEnabled(enabled);
  }
  redrawing_ = false;
}
