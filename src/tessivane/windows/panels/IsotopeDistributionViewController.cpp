/*
 * Shows ions as table rows and their isotope ratios per chromatogram as small bar pictures.
 * setRepresentedObject decides the chromatogram columns and setIons the rows; the two meet in
 * cellAt, which looks a column's identifier up in the row's chromatograms. The columns' closures
 * hold identifiers rather than indexes and lead painting, clicks and check boxes back to this
 * class. Two caches depend on the rows: pictures_ is keyed by cell address and sortValues_ by
 * managed object ID, so both must be emptied when the rows are replaced.
 */
#include "tessivane/windows/panels/IsotopeDistributionViewController.h"

#include <QtCore/QEvent>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>
#include <variant>

#include "foundations/ErrorSupport.h"
#include "platform/core/UndoManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/WidgetPictures.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/panels/ErrorCodes.h"
#include "tessivane/windows/panels/IsotopeIonContainer.h"
#include "tessivane/windows/panels/rules/IsotopeBarPicture.h"
#include "tessivane/windows/panels/rules/IsotopeColumns.h"
#include "tessivane/windows/panels/rules/IsotopeIonSorting.h"

namespace tessivane {
namespace {

// Derived from the picture's height, so a taller bar makes the rows taller with it; the remainder
// is for the rest of the cell, which also has a check box.
constexpr int rowHeight = IsotopeBarPicture::height + 17;

// Empty without a cell, without a quantity, or when the quantity's key holds something other than
// a ManagedObjectID. Such a row has no value to sort by.
std::optional<ManagedObjectID> ionIDOf(const IsotopeDistributionOperation::ChromatogramDistribution* cell) {
  if (cell == nullptr || cell->ionVolume == nullptr) return std::nullopt;
  const IonVolumeObjectKey key = cell->ionVolume->objectID();
  if (const auto* id = std::get_if<ManagedObjectID>(&key)) return *id;
  return std::nullopt;
}

// The image is allocated in device pixels but painted in logical ones: at a pixel ratio of 2 it
// has twice the width and height, while the bands keep their coordinates. The bands are computed
// for the number of colours given, because their colour indexes are used without a further check.
QImage pictureOf(const std::vector<double>& ratios, const std::vector<QColor>& colours, qreal pixelRatio) {
  QImage picture(QSize(IsotopeBarPicture::width, IsotopeBarPicture::height) * pixelRatio,
                 QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(pixelRatio);
  // A new QImage has undefined content, so the area no band covers must be cleared first.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  for (const IsotopeBand& band : IsotopeBarPicture::bands(ratios, colours.size()))
    painter.fillRect(QRect(0, band.top, IsotopeBarPicture::width, band.height), colours[band.colourIndex]);
  return picture;
}

}  // namespace

// ions_ is declared ahead of table_ and model_ and so exists before the model is given the closure
// that counts it. The table, model and delegate are children of this widget, which deletes them.
IsotopeDistributionViewController::IsotopeDistributionViewController(ColourStack colourStack, QWidget* parent)
    : QWidget(parent),
      colourStack_(std::move(colourStack)),
      table_(new RestorableTableView(this)),
      model_(new ArrayControllerModel([this] { return ions_.count(); }, this)),
      delegate_(new CellDelegate(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
  table_->setModel(model_);
  table_->setItemDelegate(delegate_);
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(rowHeight);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setMouseTracking(true);
  // The style's own minimum could be wider than the 12 pixels of a chromatogram column and would
  // then keep the columns from getting that narrow.
  table_->horizontalHeader()->setMinimumSectionSize(columnWidth);
  QFont headerFont = table_->horizontalHeader()->font();
  headerFont.setPixelSize(11);  // the small system font
  table_->horizontalHeader()->setFont(headerFont);
  showArrangedObjects(*model_, ions_);
  model_->sortOnHeaderClicks(*table_->horizontalHeader(),
                             [this](const std::string& key, bool ascending) { sortRows(key, ascending); });
  addFixedColumns();
}

// ions_ is a member and goes before the base class deletes the model, so the listener is taken off
// while both still exist.
IsotopeDistributionViewController::~IsotopeDistributionViewController() { ions_.setListener({}); }

// Each fixed column uses its identifier as sort key as well, which is how sortRows tells these
// columns apart. The closures take the arranged row, so they follow the current sort. A missing
// m/z or charge shows as an empty text, not as 0.
void IsotopeDistributionViewController::addFixedColumns() {
  auto textColumn = [this](std::string_view identifier, const char* title, auto text) {
    ColumnDescriptor column;
    column.identifier = std::string(identifier);
    column.title = QString::fromUtf8(title);
    column.sortKey = std::string(identifier);
    column.value = [this, text](std::size_t row) { return text(ions_.objectAtArrangedIndex(row)); };
    model_->appendColumn(std::move(column));
  };
  textColumn(nameColumn, "Name", [](const Row& row) { return QString::fromStdString(row.name.value_or(std::string())); });
  textColumn(mzColumn, "m/z", [](const Row& row) {
    return row.mzValue ? QString::number(*row.mzValue, 'f', 4) : QString();
  });
  textColumn(chargeColumn, "z", [](const Row& row) {
    return row.charge ? QString::number(*row.charge) : QString();
  });
  table_->setColumnWidth(0, 180);
}

// Both caches are emptied before the new content goes in: the old cell addresses end with the old
// rows, and a sort that stays in force may ask for sort values while the content is being set.
void IsotopeDistributionViewController::setIons(std::vector<Row> rows) {
  pictures_.clear();
  sortValues_.clear();
  ions_.setContent(std::move(rows));
}

// A null container is ignored only when the handle is empty already; otherwise the old columns are
// still removed. Columns are removed from the last to the first, so a removal does not shift the
// indexes still to be visited.
void IsotopeDistributionViewController::setRepresentedObject(ManagedObject* container) {
  if (container != nullptr && container_.get() == container) return;
  if (container == nullptr && container_.isEmpty()) return;
  // Every chromatogram column goes, also those of chromatograms deleted since they were added.
  for (int column = model_->columnCount() - 1; column >= 0; --column)
    if (IsotopeColumns::isChromatogramColumn(model_->columns()[static_cast<std::size_t>(column)].identifier))
      model_->removeColumn(column);
  // Must be set before the columns are added, because appendChromatogramColumn asks container_
  // whether the columns can be sorted.
  container_ = ManagedObjectHandle(container);
  sortValues_.clear();
  for (Chromatogram* chromatogram : IsotopeIonContainer::chromatograms(container))
    addTableColumnsForChromatogram(*chromatogram);
}

// The reference column is asked for at the place right after the chromatogram's own, and only
// while the group exists and is not deleted.
void IsotopeDistributionViewController::addTableColumnsForChromatogram(Chromatogram& chromatogram) {
  const int column = addIonTableForChromatogram(&chromatogram);
  if (MolecularReferenceGroup* group = chromatogram.molecularReferenceGroup(); group != nullptr && !group->isDeleted())
    addTableColumnForMolecularReferenceGroup(group, &chromatogram, column + 1);
}

// Shared by both kinds of chromatogram column. The identifier finds the cell, while sortKey is
// always the chromatogram's own URI, so a reference column sorts exactly like its neighbour. The
// result is the model's index, which need not be the place in the header.
int IsotopeDistributionViewController::appendChromatogramColumn(const std::string& identifier, const std::string& title,
                                                                const std::string& sortKey) {
  ColumnDescriptor column;
  column.identifier = identifier;
  column.title = QString::fromStdString(title);
  column.toolTip = [tip = column.title] { return tip; };
  column.width = columnWidth;
  column.cellKind = [](std::size_t) { return CellKind::pictureWithCheckBox; };
  // Without a sort key for other containers, since sort values are only looked up through an ion
  // container.
  if (IsotopeIonContainer::isIonContainer(container_.get())) {
    column.sortKey = sortKey;
    column.sortsDescendingFirst = true;
  }
  column.roleValue = [this, identifier](std::size_t row, int role) -> QVariant {
    if (role == Qt::DecorationRole) return barPicture(row, identifier);
    if (role == Qt::CheckStateRole) {
      const auto* cell = cellAt(row, identifier);
      // An acceptable quality that was never set counts as unchecked, like a missing cell or
      // quantity.
      const bool on = cell != nullptr && cell->ionVolume != nullptr && cell->ionVolume->acceptableQuality().value_or(false);
      return on ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole) return QString();
    return {};
  };
  column.action = [this, identifier](std::size_t row) { displayIsotopicDistribution(row, identifier); };
  column.setChecked = [this, identifier](std::size_t row, bool on) { includeSelectorClicked(row, identifier, on); };
  const int index = model_->appendColumn(std::move(column));
  table_->horizontalHeader()->resizeSection(index, columnWidth);
  table_->horizontalHeader()->setSectionResizeMode(index, QHeaderView::Fixed);
  return index;
}

// Safe to repeat: a chromatogram that has its column gets that column's index back and nothing is
// added.
int IsotopeDistributionViewController::addIonTableForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return -1;
  const std::string identifier = chromatogram->objectID().uriRepresentation();
  if (const int existing = model_->columnIndex(identifier); existing >= 0) return existing;
  pictures_.clear();
  return appendChromatogramColumn(identifier, IsotopeColumns::chromatogramTitle(chromatogram->chromatogramName().value_or("")),
                                  identifier);
}

// The identifier joins the URIs of chromatogram and group, so the same group can have a column
// beside each of several chromatograms. index is a place in the header, but the return value is
// the model's index.
int IsotopeDistributionViewController::addTableColumnForMolecularReferenceGroup(MolecularReferenceGroup* group,
                                                                                Chromatogram* chromatogram, int index) {
  if (group == nullptr || chromatogram == nullptr) return -1;
  const std::string chromatogramURI = chromatogram->objectID().uriRepresentation();
  const std::string identifier = IsotopeColumns::referenceColumnIdentifier(chromatogramURI, group->objectID().uriRepresentation());
  if (const int existing = model_->columnIndex(identifier); existing >= 0) return existing;
  const std::string title =
      IsotopeColumns::referenceTitle(chromatogram->chromatogramName().value_or(""), group->name().value_or(""));
  const int appended = appendChromatogramColumn(identifier, title, chromatogramURI);
  // The model keeps its columns appended; the header shows the column where it was asked for.
  QHeaderView& header = *table_->horizontalHeader();
  // With three fixed columns and chromatograms at 3 and 4, a reference column for the first is
  // appended as 5 and asked for at 4: the clamp to 0 to 5 leaves 4, and the second chromatogram
  // moves on to place 5.
  const int wanted = std::clamp(index, 0, header.count() - 1);
  header.moveSection(header.visualIndex(appended), wanted);
  return appended;
}

// Matches by the chromatogram's URI, so its reference column goes along with its own. It runs
// backwards to keep the remaining indexes valid.
void IsotopeDistributionViewController::removeTableColumnsForChromatogram(const Chromatogram& chromatogram) {
  const std::string uri = chromatogram.objectID().uriRepresentation();
  for (int column = model_->columnCount() - 1; column >= 0; --column)
    if (IsotopeColumns::belongsToChromatogram(model_->columns()[static_cast<std::size_t>(column)].identifier, uri))
      model_->removeColumn(column);
  pictures_.clear();
}

// Walks the header's visual places and maps each to the model's index, because moved sections make
// the two orders differ.
std::vector<std::string> IsotopeDistributionViewController::columnIdentifiersInOrder() const {
  std::vector<std::string> identifiers;
  const QHeaderView& header = *table_->horizontalHeader();
  for (int visual = 0; visual < header.count(); ++visual)
    identifiers.push_back(model_->columns()[static_cast<std::size_t>(header.logicalIndex(visual))].identifier);
  return identifiers;
}

// The pointer leads into a row held by ions_ and must not be kept once the rows are replaced.
// Reference columns have entries of their own in the map, under their joined identifier.
const IsotopeDistributionOperation::ChromatogramDistribution* IsotopeDistributionViewController::cellAt(
    std::size_t row, const std::string& identifier) const {
  if (row >= ions_.count() || !IsotopeColumns::isChromatogramColumn(identifier)) return nullptr;
  const Row& ion = ions_.objectAtArrangedIndex(row);
  const auto found = ion.chromatograms.find(identifier);
  return found == ion.chromatograms.end() ? nullptr : &found->second;
}

QImage IsotopeDistributionViewController::barPicture(std::size_t row, const std::string& identifier) const {
  const auto* cell = cellAt(row, identifier);
  static const std::vector<double> none;
  // All missing cells share one cached picture: the address of the static empty vector stands in
  // as their key and cannot equal that of a cell.
  const void* key = cell != nullptr ? static_cast<const void*>(cell) : static_cast<const void*>(&none);
  if (const auto cached = pictures_.find(key); cached != pictures_.end()) return cached->second;
  QImage picture = pictureOf(cell != nullptr ? cell->isotopeRatios : none, colourStack_(), devicePixelRatioF());
  pictures_.emplace(key, picture);
  return picture;
}

// The descriptors stay with ions_ after this call, so their closures capture the key by value. In
// the fixed columns a missing name sorts as an empty text and a missing m/z or charge as 0; m/z
// 500.2 against 600.3 gives -1.
void IsotopeDistributionViewController::sortRows(const std::string& sortKey, bool ascending) {
  if (!IsotopeColumns::isChromatogramColumn(sortKey)) {
    ions_.setSortDescriptors({{sortKey, ascending, [sortKey](const Row& a, const Row& b) {
                                 if (sortKey == nameColumn) return a.name.value_or("").compare(b.name.value_or(""));
                                 const auto value = [&sortKey](const Row& row) {
                                   return sortKey == mzColumn ? row.mzValue.value_or(0.0)
                                                              : static_cast<double>(row.charge.value_or(0));
                                 };
                                 return value(a) < value(b) ? -1 : value(b) < value(a) ? 1 : 0;
                               }}});
    return;
  }
  // Each new sort reads the values afresh, then keeps them for the many comparisons that ask for
  // the same ion again.
  sortValues_.clear();
  ions_.setSortDescriptors(
      {{sortKey, ascending, [this, sortKey](const Row& a, const Row& b) { return compareRows(a, b, sortKey); }}});
}

int IsotopeDistributionViewController::compareRows(const Row& a, const Row& b, const std::string& sortKey) const {
  return IsotopeIonSorting::compare(sortValueOf(a, sortKey), sortValueOf(b, sortKey));
}

// Looks only at the cell under the chromatogram's own URI. A row without a usable ID, or a
// container without a context, has no value, and that answer is not cached.
std::optional<double> IsotopeDistributionViewController::sortValueOf(const Row& row, const std::string& sortKey) const {
  const auto found = row.chromatograms.find(sortKey);
  const std::optional<ManagedObjectID> ionID = ionIDOf(found == row.chromatograms.end() ? nullptr : &found->second);
  ManagedObjectContext* context = container_.context();
  if (!ionID || context == nullptr) return std::nullopt;
  if (const auto cached = sortValues_.find(*ionID); cached != sortValues_.end()) return cached->second;
  const std::optional<double> value = IsotopeIonContainer::ionSortValue(container_.get(), *context, *ionID);
  // An empty result is stored too, so an ion without a value is not looked up again at each
  // comparison.
  sortValues_.emplace(*ionID, value);
  return value;
}

// Goes from URI to object ID to object. An unknown URI, a failed fetch and a deleted object all
// end in nullptr, so callers need only one check.
ManagedObject* IsotopeDistributionViewController::existingObject(const std::string& uri) const {
  ManagedObjectContext* context = container_.context();
  if (context == nullptr || context->persistentStoreCoordinator() == nullptr) return nullptr;
  const std::optional<ManagedObjectID> id = context->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context->existingObjectWithID(*id);
  if (!object || *object == nullptr || (*object)->isDeleted()) return nullptr;
  return *object;
}

// Locking the weak pointer keeps the opener alive for the whole call. An opener that is gone or
// not in a window, a stale row or a deleted ion or chromatogram ends the click silently; only an
// error from the opener itself is reported.
void IsotopeDistributionViewController::displayIsotopicDistribution(std::size_t row, const std::string& identifier) {
  const std::shared_ptr<IsotopeClusterDisplay> opener = opener_.lock();
  if (opener == nullptr || !opener->isShownInWindow() || row >= ions_.count()) return;
  const std::optional<IsotopeColumnTarget> target = IsotopeColumns::target(identifier);
  ManagedObjectContext* context = container_.context();
  if (!target || context == nullptr) return;
  Expected<ManagedObject*> ion = context->existingObjectWithID(ions_.objectAtArrangedIndex(row).objectID);
  if (!ion || *ion == nullptr || (*ion)->isDeleted()) return;
  auto* chromatogram = dynamic_cast<Chromatogram*>(existingObject(target->chromatogramURI));
  if (chromatogram == nullptr) return;
  // For a plain chromatogram column the group is nullptr, and the opener is asked for the cluster
  // without one.
  auto* group = target->referenceGroupURI
                    ? dynamic_cast<MolecularReferenceGroup*>(existingObject(*target->referenceGroupURI))
                    : nullptr;
  const Expected<void> shown = opener->displayIsotopicDistribution(**ion, group, *chromatogram);
  if (shown) return;
  // Wraps the opener's error under this panel's own code, 116 in the table, which is looked up at
  // compile time.
  const Error error = customErrorWithDomainCodeErrorMessage(
      shown.error(), std::string(tessivaneErrorDomain), PanelErrorCodes::code("isotopicDistributionNotDisplayed"),
      std::string(displayErrorMessage));
  if (presentError_) {
    presentError_(error);
    return;
  }
  auto* alert = new Alert(this);
  alert->setMessageText(QString::fromStdString(error.message()));
  alert->beginSheetModalForWindow(window(), {});
}

// Writes straight to the quantity the cell points to; the row itself is unchanged. The check box
// reads its state from the same object, so it shows the new mark when next painted.
void IsotopeDistributionViewController::includeSelectorClicked(std::size_t row, const std::string& identifier, bool on) {
  const auto* cell = cellAt(row, identifier);
  if (cell == nullptr || cell->ionVolume == nullptr) return;
  cell->ionVolume->setAcceptableQuality(on);
}

// The selection is copied before it is cleared. Restoring uses Select, which adds to what is
// selected, so it gives the old selection back only if nothing was selected in between. The
// QPointer turns the undo into nothing once the selection model is gone.
void IsotopeDistributionViewController::prepareViewForCopyWithUndo(UndoManager& undo) {
  QItemSelectionModel* selection = table_->selectionModel();
  const QItemSelection selected = selection->selection();
  if (!selected.isEmpty()) {
    undo.registerUndo(this, [selection = QPointer<QItemSelectionModel>(selection), selected] {
      if (selection != nullptr) selection->select(selected, QItemSelectionModel::Select);
    });
  }
  selection->clearSelection();
}

// The undo manager is local, so clearing and restoring the selection leaves no entry in a window's
// undo history. Both pictures must be made before the undo, or the selection would be drawn into
// them.
void IsotopeDistributionViewController::copy() {
  UndoManager undo;
  prepareViewForCopyWithUndo(undo);
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("application/pdf"), pdfOfWidget(*this));
  data->setData(QStringLiteral("image/png"), pngOfWidget(*this));
  // The clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(data.release());
  undo.undo();
}

// Must name the same selectors that performAction handles.
bool IsotopeDistributionViewController::respondsToAction(std::string_view selector) const {
  return selector == MainMenu::copySelector;
}

void IsotopeDistributionViewController::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == MainMenu::copySelector) copy();
}

// Only the pictures are dropped here; barPicture asks colourStack_ for the new colours when a cell
// is next painted.
void IsotopeDistributionViewController::changeEvent(QEvent* event) {
  // The bands' colours follow the appearance.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) pictures_.clear();
  QWidget::changeEvent(event);
}

}  // namespace tessivane
