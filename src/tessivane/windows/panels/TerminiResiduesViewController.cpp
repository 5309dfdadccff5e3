/*
 * Builds a page with two residue tables over one library and a shared row of buttons beneath them.
 * A click on add or remove looks up the table that has the focus and leaves the edit to it,
 * whereas the button for the standard groups writes both lists to the library directly. The
 * library is held by reference and must outlive the page. The tables and buttons are children of
 * the page and are deleted with it.
 */
#include "tessivane/windows/panels/TerminiResiduesViewController.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "numerics/chemistry/ResidueLibrary.h"

namespace tessivane {

TerminiResiduesViewController::TerminiResiduesViewController(ResidueLibrary& library, QWidget* parent)
    : QWidget(parent),
      library_(library),
      nTermini_(new ResidueListTable(library, ResidueListTable::List::nTerminal, this)),
      cTermini_(new ResidueListTable(library, ResidueListTable::List::cTerminal, this)) {
  nTermini_->setObjectName(QStringLiteral("nTerminiTableView"));
  cTermini_->setObjectName(QStringLiteral("cTerminiTableView"));
  nTermini_->setProperty("tag", 1);
  auto* add = new QPushButton(QStringLiteral("+"), this);
  add->setObjectName(QStringLiteral("addResidue"));
  auto* remove = new QPushButton(QStringLiteral("\u2212"), this);
  remove->setObjectName(QStringLiteral("removeResidue"));
  auto* defaults = new QPushButton(tr("Use Standard Termini"), this);
  defaults->setObjectName(QStringLiteral("activateDefaults"));
  // The buttons must not take the focus from the table they act on.
  for (QPushButton* button : {add, remove, defaults}) button->setFocusPolicy(Qt::NoFocus);
  for (QPushButton* button : {add, remove}) button->setFixedWidth(32);
  // With the page as context object, the connections end when it is destroyed, so the captured
  // this stays valid in these handlers.
  connect(add, &QPushButton::clicked, this, [this] { newResidue(); });
  connect(remove, &QPushButton::clicked, this, [this] { deleteResidue(); });
  connect(defaults, &QPushButton::clicked, this, [this] { activateDefaultTermini(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  buttons->addWidget(defaults);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("N-Terminus"), this));
  layout->addWidget(nTermini_);
  layout->addWidget(new QLabel(tr("C-Terminus"), this));
  layout->addWidget(cTermini_);
  layout->addLayout(buttons);
}

// Works on both ends whatever has the focus. Each list is moved out of the local value into the
// library, so standard must not be read afterwards.
void TerminiResiduesViewController::activateDefaultTermini() {
  StandardTermini standard = ResidueLibrary::listOfStandardTermini();
  library_.setNTerminalResidues(std::move(standard.nTerminus));
  library_.setCTerminalResidues(std::move(standard.cTerminus));
}

ResidueListTable* TerminiResiduesViewController::focusedTable() const {
  // The window's focus widget, kept while the window is not the active one.
  const QWidget* focus = window()->focusWidget();
  // Without a focus widget there is no table to act on, and the add and remove buttons then do
  // nothing.
  if (focus == nullptr) return nullptr;
  // The focus may be on the table itself or on a widget inside it, such as an open cell editor.
  // isAncestorOf() is false for the widget itself, hence the two tests.
  if (focus == nTermini_ || nTermini_->isAncestorOf(focus)) return nTermini_;
  if (focus == cTermini_ || cTermini_->isAncestorOf(focus)) return cTermini_;
  return nullptr;
}

void TerminiResiduesViewController::newResidue() {
  if (ResidueListTable* table = focusedTable()) table->add();
}

void TerminiResiduesViewController::deleteResidue() {
  if (ResidueListTable* table = focusedTable()) table->remove();
}

}  // namespace tessivane
