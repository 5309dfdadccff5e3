/*
 * Builds the tab's table and buttons and routes the clicks. Adding and removing go to the table,
 * while the defaults button goes through the virtual activateDefaults(), so a derived tab shares
 * this layout but can put back its own list. Qt deletes the widgets with the tab; the library is
 * held by reference and must outlive it.
 */
#include "tessivane/windows/panels/ResiduesViewController.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "numerics/chemistry/ResidueLibrary.h"

namespace tessivane {

ResiduesViewController::ResiduesViewController(ResidueLibrary& library, QWidget* parent)
    : ResiduesViewController(library, ResidueListTable::List::standard, "Standard Amino Acids", parent) {}

ResiduesViewController::ResiduesViewController(ResidueLibrary& library, ResidueListTable::List list,
                                               const char* defaultsTitle, QWidget* parent)
    : QWidget(parent), library_(library), table_(new ResidueListTable(library, list, this)) {
  table_->setProperty("tag", 1);
  auto* add = new QPushButton(QStringLiteral("+"), this);
  add->setObjectName(QStringLiteral("addResidue"));
  auto* remove = new QPushButton(QStringLiteral("\u2212"), this);
  remove->setObjectName(QStringLiteral("removeResidue"));
  // "Standard Amino Acids" gives the button text "Use Standard Amino Acids".
  defaults_ = new QPushButton(tr("Use %1").arg(QString::fromLatin1(defaultsTitle)), this);
  defaults_->setObjectName(QStringLiteral("activateDefaults"));
  for (QPushButton* button : {add, remove}) button->setFixedWidth(32);
  connect(add, &QPushButton::clicked, this, [this] { table_->add(); });
  connect(remove, &QPushButton::clicked, this, [this] { table_->remove(); });
  // Calling through a lambda defers the virtual call to the click, when the derived object is
  // complete and its override is reached.
  connect(defaults_, &QPushButton::clicked, this, [this] { activateDefaults(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  buttons->addWidget(defaults_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
}

void ResiduesViewController::activateDefaultStandardAA() { library_.setResidues(ResidueLibrary::standardAminoAcids()); }

}  // namespace tessivane
