/*
 * Lets the user choose, bar by bar, which items are shown and in what order, and writes the result
 * to the user defaults only on OK. The list shows one bar at a time; every tick or move copies the
 * whole list into edits_ under the bar's customisation identifier, so switching bars loses
 * nothing. An entry in edits_ holds either a new arrangement or none, which stands for a reset; a
 * bar without an entry is untouched. The flag filling_ keeps the dialog's own changes to the list
 * from being taken for the user's.
 */
#include "tessivane/ui/TouchStripCustomizationDialog.h"

#include <algorithm>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/LogCategory.h"
#include "tessivane/ui/rules/TouchBarCustomizations.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace {

// Each row keeps its item's identifier under this role; the visible text is only a label and is
// not read back.
constexpr int identifierRole = Qt::UserRole;

QString titleOfBar(const TouchBar& bar) {
  namespace ids = TouchBarIdentifiers;
  // These bars have fixed titles; any other shows the short form of its identifier.
  if (bar.customizationIdentifier == ids::displayPaneBar) return QStringLiteral("Pane");
  if (bar.customizationIdentifier == ids::displayPaneGroupBar) return QStringLiteral("Pane Group");
  if (bar.customizationIdentifier == ids::dataCollectionViewControllerBar) return QStringLiteral("Viewer Group");
  return QString::fromStdString(std::string(ids::shortName(bar.customizationIdentifier)));
}

}  // namespace

TouchStripCustomizationDialog::TouchStripCustomizationDialog(std::vector<CustomizableBar> bars, UserDefaults& defaults, QWidget* parent)
    : QDialog(parent), bars_(std::move(bars)), defaults_(defaults), barChooser_(new QComboBox(this)), itemList_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Customise Touch Strip"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(barChooser_);
  auto* middle = new QHBoxLayout;
  middle->addWidget(itemList_, 1);
  auto* moves = new QVBoxLayout;
  auto* up = new QPushButton(QStringLiteral("Up"), this);
  auto* down = new QPushButton(QStringLiteral("Down"), this);
  moves->addWidget(up);
  moves->addWidget(down);
  moves->addStretch(1);
  middle->addLayout(moves);
  layout->addLayout(middle, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, this);
  layout->addWidget(buttons);

  // The chooser is filled before its signal is connected, because adding the first entry already
  // changes the current index. The first bar is chosen explicitly at the end.
  for (const CustomizableBar& bar : bars_) barChooser_->addItem(titleOfBar(bar.bar));
  QObject::connect(barChooser_, &QComboBox::currentIndexChanged, this, [this](int index) { chooseBar(index); });
  QObject::connect(up, &QPushButton::clicked, this, [this] { moveCurrentItem(-1); });
  QObject::connect(down, &QPushButton::clicked, this, [this] { moveCurrentItem(1); });
  QObject::connect(itemList_, &QListWidget::itemChanged, this, [this] { keepListOfChosenBar(); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  QObject::connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, [this] { resetChosenBar(); });
  if (!bars_.empty()) chooseBar(0);
}

void TouchStripCustomizationDialog::chooseBar(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= bars_.size()) return;
  chosen_ = index;
  // When called from code, this emits the change signal and enters chooseBar() once more; the
  // indexes then agree, so it goes no deeper.
  if (barChooser_->currentIndex() != index) barChooser_->setCurrentIndex(index);
  const TouchBar& bar = bars_[static_cast<std::size_t>(index)].bar;
  auto edited = edits_.find(bar.customizationIdentifier);
  // An edit not yet written wins over the stored arrangement, and a pending reset shows the bar's
  // default.
  fillList(edited != edits_.end() ? edited->second.arrangement : TouchBarCustomizations(defaults_).arrangement(bar));
}

// Shown items first in the order shown, then the hidden ones in the bar's order.
void TouchStripCustomizationDialog::fillList(const std::optional<std::vector<std::string>>& arrangement) {
  const CustomizableBar& chosen = bars_[static_cast<std::size_t>(chosen_)];
  const std::vector<std::string> shown = TouchBarCustomizations::shownItems(chosen.bar, arrangement);
  std::vector<std::pair<std::string, bool>> rows;
  // Shown identifiers without a label are left out, so the label lookup below finds an entry for
  // every row. With labels A, B, C, D and C, A shown, the rows are C and A ticked, then B and D
  // unticked.
  for (const std::string& identifier : shown)
    if (std::any_of(chosen.labels.begin(), chosen.labels.end(), [&](const auto& label) { return label.first == identifier; }))
      rows.emplace_back(identifier, true);
  for (const auto& [identifier, label] : chosen.labels)
    if (std::find(shown.begin(), shown.end(), identifier) == shown.end()) rows.emplace_back(identifier, false);

  // Setting a row's tick emits itemChanged, which would otherwise store the half-filled list as an
  // edit.
  filling_ = true;
  itemList_->clear();
  for (const auto& [identifier, checked] : rows) {
    auto label = std::find_if(chosen.labels.begin(), chosen.labels.end(), [&](const auto& entry) { return entry.first == identifier; });
    auto* row = new QListWidgetItem(label->second, itemList_);
    row->setData(identifierRole, QString::fromStdString(identifier));
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

std::vector<std::string> TouchStripCustomizationDialog::checkedItems() const {
  std::vector<std::string> items;
  for (int index = 0; index < itemList_->count(); ++index)
    if (itemList_->item(index)->checkState() == Qt::Checked)
      items.push_back(itemList_->item(index)->data(identifierRole).toString().toStdString());
  return items;
}

void TouchStripCustomizationDialog::keepListOfChosenBar() {
  // Stores the list as it stands, even with nothing ticked: an empty arrangement is an edit of its
  // own and differs from a reset.
  if (filling_ || chosen_ < 0) return;
  edits_[bars_[static_cast<std::size_t>(chosen_)].bar.customizationIdentifier] = Edit{checkedItems()};
}

void TouchStripCustomizationDialog::moveCurrentItem(int offset) {
  const int from = itemList_->currentRow();
  const int to = from + offset;
  // Without a current row, from is -1; a move past either end does nothing.
  if (from < 0 || to < 0 || to >= itemList_->count()) return;
  filling_ = true;
  QListWidgetItem* moved = itemList_->takeItem(from);
  // The target row needs no correction after the removal: moving row 2 down takes it out and
  // inserts it at 3, just behind the former row 3.
  itemList_->insertItem(to, moved);
  itemList_->setCurrentRow(to);
  filling_ = false;
  keepListOfChosenBar();
}

void TouchStripCustomizationDialog::resetChosenBar() {
  if (chosen_ < 0) return;
  // Recorded as an edit without an arrangement, so that apply() removes the stored one; erasing
  // the entry would leave the stored one in place.
  edits_[bars_[static_cast<std::size_t>(chosen_)].bar.customizationIdentifier] = Edit{std::nullopt};
  fillList(std::nullopt);
}

void TouchStripCustomizationDialog::apply() {
  TouchBarCustomizations customizations(defaults_);
  for (const CustomizableBar& bar : bars_) {
    auto edited = edits_.find(bar.bar.customizationIdentifier);
    if (edited == edits_.end()) continue;
    const Expected<void> written = edited->second.arrangement ? customizations.setArrangement(bar.bar, *edited->second.arrangement)
                                                              : customizations.reset(bar.bar.customizationIdentifier);
    // A failed write is logged and the remaining bars are still written.
    if (!written)
      logWarning(uiLogCategory, "The touch strip arrangement \"" + bar.bar.customizationIdentifier +
                                    "\" could not be kept: " + written.error().description());
  }
  // Also drops the edits that failed, so a second call writes nothing.
  edits_.clear();
}

// Cancel goes to reject() instead, and the edits are then never written.
void TouchStripCustomizationDialog::accept() {
  apply();
  QDialog::accept();
}

}  // namespace tessivane
