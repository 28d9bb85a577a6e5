/*
 * Builds the KSW page. The Low, High and Periode line edits get a typing filter, the Data Logger
 * group and the Show / Hide Diagram button are laid out, and Get Temp. is hooked to a diagram
 * refresh. SetDiagram hands the diagram window a pointer to the logic's diagram data, and each
 * later Refresh repaints from it. UpdateForReader refreshes the diagram after the page's own
 * reader update.
 */
#include "pages/ksw/CViewKSW.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "pages/ksw/CKSWDiagram.h"
#include "pages/ksw/KswLogic.h"

namespace {

using Ksw = tw::KswLogic;

// The page's own rule for what typing leaves of a field's text; the caret moves back by the
// characters removed before it.
class TypedRule final : public QValidator {
 public:
  using Filter = std::string (*)(std::string_view);
  TypedRule(Filter filter, QObject* parent) : QValidator(parent), filter_(filter) {}

  // Always returns Acceptable: Qt never refuses a keystroke here; the text is rewritten to what
  // the filter keeps instead.
  State validate(QString& input, int& position) const override {
    const QByteArray latin1 = input.toLatin1();
    const std::string kept = filter_(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
    const QString filtered = QString::fromLatin1(kept.data(), static_cast<qsizetype>(kept.size()));
    if (filtered != input) {
      // The caret's new place is the length of what the filter keeps of the text before it. For a
      // filter that drops letters, "1a2" with the caret after "a" becomes "12" with the caret
      // after "1".
      const QByteArray before = input.left(position).toLatin1();
      const std::size_t keptBefore =
          filter_(std::string_view(before.constData(), static_cast<std::size_t>(before.size()))).size();
      input = filtered;
      // Clamped so the caret never lands past the end of the filtered text.
      position = static_cast<int>(std::min<std::size_t>(keptBefore, static_cast<std::size_t>(filtered.size())));
    }
    return Acceptable;
  }

 private:
  Filter filter_;
};

}  // namespace

CViewKSW::CViewKSW(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::KswLogic>(context), parent) {
  struct Rule {
    std::string_view key;
    TypedRule::Filter filter;
    bool right;
    const char* toolTip;
  };
  const Rule rules[] = {
      {Ksw::kLowKey, &Ksw::FilterLowTyped, true, "All temperature values outside the low and high temperature are logged."},
      {Ksw::kHighKey, &Ksw::FilterHighTyped, true, "All temperature values outside the low and high temperature are logged."},
      {Ksw::kPeriodKey, &Ksw::FilterPeriodTyped, false, "Periode time of logging."},
  };
  for (const Rule& rule : rules) {
    auto* edit = qobject_cast<QLineEdit*>(FieldWidget(rule.key));
    // A key whose widget is missing or is not a QLineEdit is left as it is.
    if (edit == nullptr) continue;
    // The validator is parented to the edit, so it is deleted with the edit.
    edit->setValidator(new TypedRule(rule.filter, edit));
    if (rule.right) edit->setAlignment(Qt::AlignRight);
    edit->setToolTip(QString::fromUtf8(rule.toolTip));
  }
  // The fields were first shown under the hex rule: show the texts again under their own.
  CViewCardPage::SetDefaults();
  if (QWidget* peak = FieldWidget(Ksw::kPeakKey)) peak->setToolTip(QStringLiteral("Only temperature peaks are logged."));

  QGroupBox* logger = Group("Data Logger");
  auto* grid = new QGridLayout(logger);
  AddField(grid, 0, Ksw::kLowKey);
  AddField(grid, 1, Ksw::kHighKey);
  AddField(grid, 2, Ksw::kPeriodKey);
  AddField(grid, 3, Ksw::kPeakKey);
  grid->addLayout(ButtonRow({Ksw::kStart, Ksw::kStop, Ksw::kGetTemp}), 4, 0, 1, 3);
  // Column 2 takes all spare width of the grid.
  grid->setColumnStretch(2, 1);

  showHide_ = new QPushButton(QStringLiteral("Show / Hide Diagram"), this);
  showHide_->setObjectName(QStringLiteral("showHideDiagram"));
  showHide_->setToolTip(QStringLiteral("Show/Hide the temperature diagram."));
  // Keeps the button from becoming the default button that Return presses in a field.
  showHide_->setAutoDefault(false);
  connect(showHide_, &QPushButton::clicked, this, [this] {
    // With no diagram set, the click does nothing.
    if (diagram_ != nullptr) diagram_->ToggleVisible();
  });
  // Connected after the page's own handler: the values are read when the diagram repaints.
  if (QPushButton* getTemp = Button(Ksw::kGetTemp)) {
    connect(getTemp, &QPushButton::clicked, this, [this] {
      if (diagram_ != nullptr) diagram_->Refresh();
    });
  }

  auto* left = new QVBoxLayout;
  left->addWidget(logger);
  auto* diagramRow = new QHBoxLayout;
  diagramRow->addStretch(1);
  diagramRow->addWidget(showHide_);
  left->addLayout(diagramRow);
  left->addStretch(1);
  // The left column and the trailing stretch both have stretch factor 1, so they split the spare
  // width of the page.
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addStretch(1);

  SetTabOrder({Ksw::kLowKey, Ksw::kHighKey, Ksw::kPeriodKey, Ksw::kPeakKey, Ksw::kStart, Ksw::kStop, Ksw::kGetTemp});
}

// The downcast holds because the constructor handed the base a tw::KswLogic.
tw::KswLogic& CViewKSW::Ksw() { return static_cast<tw::KswLogic&>(Logic()); }

void CViewKSW::SetDiagram(CKSWDiagram* diagram) {
  diagram_ = diagram;
  // The diagram only points at the logic's data, so it sees every later change once it is
  // refreshed.
  if (diagram_ != nullptr) diagram_->SetData(&Ksw().Diagram());
}

void CViewKSW::UpdateForReader() {
  CViewCardPage::UpdateForReader();
  // A closed reader or a PC/SC one has cleared the values.
  if (diagram_ != nullptr) diagram_->Refresh();
}
