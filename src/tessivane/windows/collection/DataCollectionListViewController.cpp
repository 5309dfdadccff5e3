/*
 * Shows a collection's library objects and created objects in two tables, one above the other, and
 * keeps their rows in step with the stored sets. view() builds the tables on first use; from then
 * on a changed set leads through scheduleReload to reloadData, which observes the collection anew
 * and hands both sets to followObjects. libraryRows_ and dataRows_ hold the rows; models, columns
 * and selection refer to them, so the destructor unhooks these links first. Store, defaults and
 * alerts are reached through functions in services_. New groups get their row in the lower table
 * at once, and drops are passed to drops_.
 */
#include "tessivane/windows/collection/DataCollectionListViewController.h"

#include <fmt/format.h>

#include <QtCore/QTimer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>
#include <algorithm>
#include <unordered_set>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/application/TidekeeperLaunch.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionListViewDrops.h"
#include "tessivane/windows/collection/PaneCreateActions.h"
#include "tessivane/windows/collection/rules/CollectionListTables.h"

namespace tessivane {

namespace {

constexpr int addViewFontPixelSize = 9;
constexpr int libraryTableTag = 1;
constexpr int dataTableTag = 2;
constexpr const char* acquisitionChoices[] = {"DDA", "DIA"};  // parallelFragmentation false, true

QString textOf(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const StoredObject* storedObjectAt(const DataCollectionTableView::Rows& rows, std::size_t row) {
  // Null stands for a row past the end as well as for an object that is no StoredObject, so the
  // columns show empty text for both.
  if (row >= rows.count()) return nullptr;
  return dynamic_cast<const StoredObject*>(rows.objectAtArrangedIndex(row).get());
}

// Whether object has an acquisition mode selector in the library table (only runs have one).
bool selectorIsVisible(const ManagedObject* object) {
  if (const auto* run = dynamic_cast<const Chromatogram*>(object)) return run->dataDependentSelectorIsVisible();
  // A SpectrumSingle answers for itself as well; objects of other classes have no selector.
  if (const auto* spectrum = dynamic_cast<const SpectrumSingle*>(object))
    return spectrum->dataDependentSelectorIsVisible();
  return false;
}

// The order new rows join in: as the store made their objects.
std::int64_t creationOrder(const ManagedObject* object) {
  return object != nullptr ? CollectionListSorting::sqlRowNumber(object->objectID().uriRepresentation()) : 0;
}

// Makes rows hold the objects of wanted, keeping the rows (and their selection) that stay; new rows
// join in creation order and are then sorted with the rest.
void followObjects(DataCollectionTableView::Rows& rows, const DataCollection::ObjectSet& wanted) {
  // Tells whether an entry may remain: not null, wanted and met for the first time. The insert
  // into seen comes last, so a second entry for the same object fails and counts as gone.
  const auto stays = [&wanted](ManagedObject* object, std::unordered_set<ManagedObject*>& seen) {
    return object != nullptr && wanted.contains(object) && seen.insert(object).second;
  };
  std::unordered_set<ManagedObject*> present;
  // Two counts are made, one over the whole content and one over the arranged rows that a filter
  // lets through. While they are equal, the arranged rows account for whatever has to go.
  std::size_t goneFromContent = 0;
  for (const ManagedObjectHandle& handle : rows.content())
    if (!stays(handle.get(), present)) ++goneFromContent;
  DataCollectionTableView::Rows::IndexSet gone;
  std::unordered_set<ManagedObject*> arranged;
  for (std::size_t row = 0; row < rows.count(); ++row)
    if (!stays(rows.objectAtArrangedIndex(row).get(), arranged)) gone.insert(row);
  std::vector<std::pair<std::int64_t, ManagedObject*>> ordered;
  // Compared with the whole content, not the arranged rows: an object hidden by a filter is
  // present and must not be added twice.
  for (ManagedObject* object : wanted)
    if (!present.contains(object)) ordered.emplace_back(creationOrder(object), object);
  std::sort(ordered.begin(), ordered.end());
  std::vector<ManagedObject*> added;
  added.reserve(ordered.size());
  for (const auto& [order, object] : ordered) added.push_back(object);
  // Rows that a filter hides can only go with a new content; so do many rows at once.
  constexpr std::size_t removalsOneByOne = 64;
  // With 10 objects, 6 of them shown, and 2 to go of which 1 is hidden, the counts are 2 and 1 and
  // the content is set anew. With equal counts, 64 rows still go by index and 65 do not.
  if (goneFromContent != gone.size() || gone.size() > removalsOneByOne) {
    std::vector<ManagedObjectHandle> all;
    std::unordered_set<ManagedObject*> seen;
    // A fresh seen set drops duplicates here too; what stays keeps its order in the content, and
    // the new objects follow.
    for (const ManagedObjectHandle& handle : rows.content())
      if (stays(handle.get(), seen)) all.push_back(handle);
    all.insert(all.end(), added.begin(), added.end());
    rows.setContent(std::move(all));
    return;
  }
  // The indexes were taken from the present arrangement, so the removal has to come before rows
  // are added.
  if (!gone.empty()) rows.removeObjectsAtArrangedObjectIndexes(gone);
  if (added.empty()) return;
  rows.addObjects(std::vector<ManagedObjectHandle>(added.begin(), added.end()));
  if (!rows.sortDescriptors().empty()) rows.rearrangeObjects();
}

ManagedObjectContext* storeContextOf(const DataCollection* collection) {
  // The context counts only when it leads through a coordinator to a persistent store; otherwise
  // nullptr tells callers such as createDatabaseGroupView that nothing can be created.
  ManagedObjectContext* context = collection != nullptr ? collection->managedObjectContext() : nullptr;
  if (context == nullptr || context->persistentStoreCoordinator() == nullptr ||
      context->persistentStoreCoordinator()->persistentStore() == nullptr)
    return nullptr;
  return context;
}

}  // namespace

DataCollectionListViewController::DataCollectionListViewController()
    : drops_(std::make_unique<DataCollectionListViewDrops>(*this, arrangement_, view_)) {
  // Asked at the time of the call, so the answer follows the arrangement shown then, not the one
  // present at construction.
  services_.storeContext = [this] { return storeContextOf(representedCollection()); };
  services_.save = [](ManagedObjectContext& context) { return context.save(); };
  services_.boolDefault = [](std::string_view key) { return UserDefaults::standard().boolForKey(key); };
  services_.showAlert = [this](std::string_view message, std::string_view information) {
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(textOf(message));
    alert->setInformativeText(textOf(information));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->beginSheetModalForWindow(view_ != nullptr ? view_->window() : nullptr, [](int) {});
  };
  services_.disableSuddenTermination = [](ManagedObjectContext& context) {
    std::optional<ProcessServices> process = ProcessServices::of(context);
    if (!process) return;
    ProcessDelegateProtocol& delegate = process->delegate();
    // The reason is entered once: when it is already active, a further call leaves the counter as
    // it is.
    const std::vector<std::string> reasons = delegate.terminationActivityCounter().activeReasons();
    if (std::find(reasons.begin(), reasons.end(), deletionProgramReason) == reasons.end())
      delegate.disableSuddenAndAutomaticTermination(deletionProgramReason);
  };
  services_.launchDeletionProgram = [](ManagedObjectContext& context) {
    std::optional<ProcessServices> process = ProcessServices::of(context);
    if (!process) return;
    TidekeeperLaunch::queueAfter(nullptr, process->defaultQueue());
  };
}

DataCollectionListViewController::~DataCollectionListViewController() {
  // The collection is told first that no list shows it. Then models and listeners are unhooked,
  // because deleting the view and the members could otherwise still call into rows on their way
  // out. The tables go with the splitter, their parent.
  detachFromCollection();
  if (libraryTable_ != nullptr) libraryTable_->setModel(nullptr);
  if (dataTable_ != nullptr) dataTable_->setModel(nullptr);
  libraryRows_.setListener({});
  libraryRows_.setSelectionListener({});
  dataRows_.setListener({});
  dataRows_.setSelectionListener({});
  delete view_.data();
}

// ---- What is shown

void DataCollectionListViewController::setRepresentedObject(std::shared_ptr<PaneArrangement> arrangement) {
  // The same arrangement again changes nothing, so rows and selection are kept.
  if (arrangement == arrangement_) return;
  detachFromCollection();
  arrangement_ = std::move(arrangement);
  // Remembered so that representedCollection can read the collection again by its ID once the
  // arrangement has lost its object.
  represented_ = representedCollection();
  // Without a view there are no rows to fill; view() catches up when it is first asked for.
  if (view_ != nullptr) {
    observeCollection();
    reloadData();
  }
}

namespace {
// The collection when its row can be read; a fault left for a row that is gone reads as nothing.
DataCollection* existingCollection(ManagedObject* object) {
  auto* collection = dynamic_cast<DataCollection*>(object);
  // The tests run in this order so that a null or deleted object is not asked to load its row.
  if (collection == nullptr || collection->isDeleted() || !collection->fulfillFault()) return nullptr;
  return collection;
}
}  // namespace

DataCollection* DataCollectionListViewController::representedCollection() const {
  if (arrangement_ == nullptr) return nullptr;
  // What the arrangement holds decides, even when its row can no longer be read: then the answer
  // is nullptr, with no second attempt by ID.
  if (DataCollection* shown = arrangement_->collection()) return existingCollection(shown);
  // The context let go of the collection: it is read again by its ID while it exists.
  ManagedObjectContext* context = represented_.context();
  if (!represented_.objectID() || context == nullptr) return nullptr;
  Expected<ManagedObject*> fetched = context->existingObjectWithID(*represented_.objectID());
  return fetched ? existingCollection(*fetched) : nullptr;
}

void DataCollectionListViewController::detachFromCollection() {
  libraryObservation_.cancel();
  dataObservation_.cancel();
  // attached_ names the collection that was marked, which need not be the one shown now, so the
  // mark is taken off the right object. A second call finds the handle empty and has nothing to
  // unmark.
  if (auto* collection = attached_.as<DataCollection>()) collection->setListViewAttached(false);
  attached_ = ManagedObjectHandle();
}

// Observed anew at each reload: a collection read again after its context let go of it is another
// object, whose changes the earlier observation would not hear.
void DataCollectionListViewController::observeCollection() {
  // Cancels the earlier observations first, so that a change is not heard twice and the mark on
  // the former collection is gone even when there is no new one.
  detachFromCollection();
  DataCollection* collection = representedCollection();
  if (collection == nullptr) return;
  attached_ = collection;
  collection->setListViewAttached(true);
  // Notices marked as prior are passed over; the others set off a reload, whichever of the two
  // sets changed.
  libraryObservation_ =
      collection->observe(std::string(DataCollection::ListKeys::libraryDataObjects), [this](const Change& change) {
        if (!change.isPrior) scheduleReload();
      });
  dataObservation_ =
      collection->observe(std::string(DataCollection::ListKeys::createdDataObjects), [this](const Change& change) {
        if (!change.isPrior) scheduleReload();
      });
}

// The lists change in slices while they are fetched: the rows follow once per turn of the loop.
void DataCollectionListViewController::scheduleReload() {
  // Ten changes in one turn lead to one reload: the first sets the flag and the other nine return
  // here.
  if (reloadScheduled_ || view_ == nullptr) return;
  reloadScheduled_ = true;
  // With view_ as its context, the timer call is dropped by Qt if the view is destroyed before it
  // is due.
  QTimer::singleShot(0, view_, [this] {
    // Cleared before the reload, so that a change arriving during it can schedule the next one.
    reloadScheduled_ = false;
    reloadData();
  });
}

void DataCollectionListViewController::reloadData() {
  if (view_ == nullptr) return;
  // Observation starts before the sets are read, so a change in between is not missed.
  observeCollection();
  DataCollection* collection = representedCollection();
  // Without a readable collection both tables are emptied instead of keeping rows of objects that
  // are gone.
  if (collection == nullptr || collection->isDeleted()) {
    libraryRows_.setContent({});
    dataRows_.setContent({});
    return;
  }
  followObjects(libraryRows_, collection->libraryDataObjects());
  followObjects(dataRows_, collection->createdDataObjects());
}

// ---- The view

bool DataCollectionListViewController::isViewLoaded() const {
  return view_ != nullptr;
}

QWidget* DataCollectionListViewController::presentedView() {
  return view();
}

QSplitter* DataCollectionListViewController::view() {
  if (view_ == nullptr) {
    buildView();
    observeCollection();
    reloadData();
  }
  return view_;
}

void DataCollectionListViewController::buildView() {
  // Made without a parent; the tables inside belong to the splitter, which the destructor deletes.
  view_ = new QSplitter(Qt::Vertical);
  view_->setObjectName(QStringLiteral("dataCollectionListView"));
  libraryTable_ = new DataCollectionTableView(view_);
  libraryTable_->setObjectName(QStringLiteral("libraryDataCollectionTable"));
  libraryTable_->setProperty("tag", libraryTableTag);
  dataTable_ = new DataCollectionTableView(view_);
  dataTable_->setObjectName(QStringLiteral("dataCollectionTable"));
  dataTable_->setProperty("tag", dataTableTag);
  view_->addWidget(libraryTable_);
  view_->addWidget(dataTable_);
  setUpTable(*libraryTable_, libraryRows_, libraryModel_, true);
  setUpTable(*dataTable_, dataRows_, dataModel_, false);
  // The created objects' columns line up under the library's.
  dataTable_->setParentTableView(libraryTable_);
  // Kind comes first and name settles ties, so two objects of one kind stand by name. The lower
  // table gets no order here, so its new rows come in creation order until it has sort
  // descriptors.
  libraryTable_->setSortDescriptors(
      {{std::string(CollectionListTables::kindColumn), true}, {std::string(CollectionListTables::nameColumn), true}});
}

void DataCollectionListViewController::setUpTable(DataCollectionTableView& table, Rows& rows,
                                                  std::unique_ptr<ArrayControllerModel>& model, bool library) {
  table.setListViewController(this);
  table.setTableController(&rows);
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.setSelectionMode(QAbstractItemView::ExtendedSelection);
  table.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  table.setMouseTracking(true);  // the hover border of the "Add View" buttons
  table.setWordWrap(false);
  table.setDragEnabled(true);
  table.setDragDropMode(QAbstractItemView::DragDrop);
  table.setAcceptDrops(true);
  table.verticalHeader()->hide();
  table.horizontalHeader()->setSectionsMovable(true);
  table.horizontalHeader()->setSectionsClickable(true);
  // The table does not take over a delegate set on it, so the delegate is made its child and goes
  // with it.
  table.setItemDelegate(new CellDelegate(&table));
  model = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  // Columns have to be in the model before it is shown: the widths further down are applied to the
  // header sections it brings.
  model->setColumns(columnsFor(table, rows, library));
  model->setRowsDragEnabled(true);
  showArrangedObjects(*model, rows);
  table.setModel(model.get());
  // Qt gives the table its selection model in setModel, so the selection can be tied to rows only
  // after that.
  mirrorSelection(rows, *table.selectionModel(), {});
  for (int column = 0; column < model->columnCount(); ++column)
    if (model->columns()[static_cast<std::size_t>(column)].width > 0)
      table.horizontalHeader()->resizeSection(column, model->columns()[static_cast<std::size_t>(column)].width);
  // Option is read at the click, and with the table as context the connection ends when the table
  // is destroyed.
  QObject::connect(table.horizontalHeader(), &QHeaderView::sectionClicked, &table,
                   [&table](int logicalColumn) { table.headerClicked(logicalColumn, ModifierMap::current().option); });
  table.generateAssistantInfoText();
}

std::vector<ColumnDescriptor> DataCollectionListViewController::columnsFor(DataCollectionTableView& table, Rows& rows,
                                                                           bool library) {
  // The functions take rows by reference and look the object up when called, so a row number means
  // its place in the arrangement at that moment.
  std::vector<ColumnDescriptor> columns;
  columns.push_back(
      ColumnDescriptor{.identifier = std::string(CollectionListTables::nameColumn),
                       .title = QStringLiteral("Name"),
                       .value =
                           [&rows](std::size_t row) {
                             const StoredObject* object = storedObjectAt(rows, row);
                             return object != nullptr ? QString::fromStdString(object->objectName()) : QString();
                           },
                       .setValue =
                           [&rows](std::size_t row, const QString& name) {
                             // An edit can end after its row has gone, so the number is checked
                             // before the object is fetched.
                             if (row >= rows.count()) return;
                             if (auto* object = dynamic_cast<StoredObject*>(rows.objectAtArrangedIndex(row).get()))
                               object->setObjectName(name.toStdString());
                           },
                       .width = 220,
                       .sortKey = std::string(CollectionListTables::nameColumn)});
  columns.push_back(ColumnDescriptor{.identifier = std::string(CollectionListTables::kindColumn),
                                     .title = QStringLiteral("Kind"),
                                     .value =
                                         [&rows](std::size_t row) {
                                           const StoredObject* object = storedObjectAt(rows, row);
                                           return object != nullptr ? QString::fromStdString(object->kindOfObject())
                                                                    : QString();
                                         },
                                     .width = 170,
                                     .sortKey = std::string(CollectionListTables::kindColumn)});
  columns.push_back(ColumnDescriptor{.identifier = std::string(CollectionListTables::descriptionColumn),
                                     .title = QStringLiteral("Description"),
                                     .value =
                                         [&rows](std::size_t row) {
                                           const StoredObject* object = storedObjectAt(rows, row);
                                           return object != nullptr
                                                      ? QString::fromStdString(object->shortObjectDescription())
                                                      : QString();
                                         },
                                     .width = 200,
                                     .sortKey = std::string(CollectionListTables::descriptionColumn)});
  // The model and its columns belong to the controller, not to the table, so the button's action
  // holds a guarded pointer and does nothing once the table is destroyed.
  QPointer<DataCollectionTableView> shownIn(&table);
  columns.push_back(
      ColumnDescriptor{.identifier = std::string(CollectionListTables::displayButtonColumn),
                       .title = QString(),
                       .toolTip = [this] { return toolTipForColumn(CollectionListTables::displayButtonColumn); },
                       .value = [](std::size_t) { return textOf(CollectionListTables::addViewTitle); },
                       .roleValue = [](std::size_t, int role) -> QVariant {
                         if (role != Qt::FontRole) return {};
                         QFont font;
                         font.setBold(true);
                         font.setPixelSize(addViewFontPixelSize);
                         return font;
                       },
                       .cellKind = [](std::size_t) { return CellKind::button; },
                       .action =
                           [shownIn](std::size_t row) {
                             if (shownIn != nullptr) shownIn->addViewOfDataObject(static_cast<long long>(row));
                           },
                       .width = 80,
                       .foreground = [](std::size_t) { return NamedColors::color(NamedColor::linkColor); }});
  if (!library) return columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(CollectionListTables::acquisitionColumn),
      .title = QStringLiteral("Acquisition"),
      .value =
          [this, &rows](std::size_t row) {
            // acquisitionSelectorIsShown looks in libraryRows_, which is the same as rows here
            // because this column is built for the library table.
            if (!acquisitionSelectorIsShown(row)) return QString();
            const auto* run = dynamic_cast<const Chromatogram*>(rows.objectAtArrangedIndex(row).get());
            // A run with no mode stored shows as DDA, since value_or(false) picks entry 0; so does
            // a SpectrumSingle, for which run is null.
            const bool parallel = run != nullptr && run->parallelFragmentation().value_or(false);
            return QString::fromLatin1(acquisitionChoices[parallel ? 1 : 0]);
          },
      .setValue =
          [&rows](std::size_t row, const QString& choice) {
            if (row >= rows.count()) return;
            // The text of the second choice stores true, other text false; a row that is no
            // Chromatogram is left as it is.
            if (auto* run = dynamic_cast<Chromatogram*>(rows.objectAtArrangedIndex(row).get()))
              run->setParallelFragmentation(choice == QLatin1String(acquisitionChoices[1]));
          },
      .isEditable = [this](std::size_t row) { return acquisitionSelectorIsShown(row); },
      .cellKind =
          [this](std::size_t row) { return acquisitionSelectorIsShown(row) ? CellKind::popUp : CellKind::text; },
      .choices = {QString::fromLatin1(acquisitionChoices[0]), QString::fromLatin1(acquisitionChoices[1])},
      .width = 90});
  return columns;
}

DataCollectionListViewController::Rows* DataCollectionListViewController::controllerOfTable(const QObject* table) {
  // The null test matters before the view is built: both table pointers are null then, and a null
  // table would match the library.
  if (table != nullptr && table == libraryTable_.data()) return &libraryRows_;
  if (table != nullptr && table == dataTable_.data()) return &dataRows_;
  return nullptr;
}

// ---- The tables' questions

bool DataCollectionListViewController::acquisitionSelectorIsShown(std::size_t row) const {
  return row < libraryRows_.count() && selectorIsVisible(libraryRows_.objectAtArrangedIndex(row).get());
}

QString DataCollectionListViewController::toolTipForColumn(std::string_view identifier) const {
  const bool tips = services_.boolDefault && services_.boolDefault(CollectionListTables::displayInfoMessagesKey);
  return QString::fromStdString(CollectionListTables::toolTipForColumn(identifier, tips));
}

std::unique_ptr<QMimeData> DataCollectionListViewController::pasteboardWriterForRow(const QObject* table, int row) {
  return pasteboardWriterForRows(table, {row});
}

std::unique_ptr<QMimeData> DataCollectionListViewController::pasteboardWriterForRows(const QObject* table,
                                                                                 const std::vector<int>& rowNumbers) {
  Rows* rows = controllerOfTable(table);
  if (rows == nullptr) return nullptr;
  std::vector<PasteboardItems::PromisedItem> items;
  for (int row : rowNumbers) {
    // Tested while the number is still signed: cast to size_t, -1 would become a huge index.
    if (!CollectionListTables::clickedRowWithin(row, rows->count())) continue;
    ManagedObject* object = rows->objectAtArrangedIndex(static_cast<std::size_t>(row)).get();
    if (object == nullptr || object->isDeleted()) continue;
    const std::vector<std::string> ownTypes = CollectionListTables::dragTypeNamesOfObject(*object);
    if (ownTypes.empty()) continue;  // not a kind the list lets go
    PasteboardItems::PromisedItem item = StoredObjectMimeData::draggedRowItem(*object, ownTypes);
    // Rows that cannot be dragged are left out one by one, so a mixed selection still carries the
    // others.
    if (!item.empty()) items.push_back(std::move(item));
  }
  if (items.empty()) return nullptr;
  return PasteboardItems::promisedMimeData(std::move(items));
}

std::vector<QString> DataCollectionListViewController::registeredDraggedTypes(const QObject* table) const {
  // The span stays empty for a table that is neither of the two, and so does the list of types.
  std::span<const std::string_view> names;
  if (table != nullptr && table == libraryTable_.data())
    names = CollectionListTables::libraryTableDropTypeNames();
  else if (table != nullptr && table == dataTable_.data())
    names = CollectionListTables::collectionTableDropTypeNames();
  std::vector<QString> types;
  for (std::string_view name : names) types.push_back(pasteboardType(name));
  return types;
}

// ---- Actions

// ---- Drops onto the rows

std::uint32_t DataCollectionListViewController::validateDrop(const QObject* table, const DragInfo& info, long long proposedRow,
                                                             bool aboveRow) {
  return drops_->validateDrop(table, info, proposedRow, aboveRow);
}

bool DataCollectionListViewController::acceptDrop(const QObject* table, const DragInfo& info, long long row, bool aboveRow) {
  return drops_->acceptDrop(table, info, row, aboveRow);
}

void DataCollectionListViewController::closeDropHint() { drops_->closeDropHint(); }

QLabel* DataCollectionListViewController::dropHint() const { return drops_->dropHint(); }

bool DataCollectionListViewController::addViewForDataObject(ManagedObject& object) {
  if (arrangement_ == nullptr || representedCollection() == nullptr) return false;
  const RepresentedObject shown{.storedObject = &object};
  // A graphics view controller makes the pane itself; with another kind of controller, or none,
  // the arrangement is asked.
  if (auto* grid = dynamic_cast<DataCollectionGraphicsViewController*>(arrangement_->graphicViewController()))
    return grid->addViewControllerForDataObject(shown, {}) != nullptr;
  return arrangement_->addViewControllerForDataObject(shown, {}) != nullptr;
}

void DataCollectionListViewController::panesAdded() {
  if (panesAddedHandler_) panesAddedHandler_();
}

void DataCollectionListViewController::insertCreatedObject(ManagedObject& object) {
  // The row appears at once instead of waiting for a scheduled reload. When that comes,
  // followObjects finds the object present and adds no second row.
  dataRows_.addObjects({ManagedObjectHandle(&object)});
  if (!dataRows_.sortDescriptors().empty()) dataRows_.rearrangeObjects();
}

void DataCollectionListViewController::createChromatogramGroupView() {
  DataCollection* collection = representedCollection();
  ManagedObjectContext* context = services_.storeContext ? services_.storeContext() : nullptr;
  // Tells the user, unlike createDatabaseGroupView, which writes to the log in the same case.
  if (collection == nullptr || context == nullptr) {
    if (services_.showAlert)
      services_.showAlert(PaneCreateActions::noChromatogramGroupMessage,
                          PaneCreateActions::noChromatogramGroupInformation);
    return;
  }
  // Inserted into the context first, since the collection's set takes an object that already
  // exists there. A failure here ends the method, whereas a failed join is logged and the row is
  // still added.
  Expected<ManagedObject*> group = context->insertNewObjectForEntityForName("ChromatogramGroup");
  if (!group) {
    logWarning(windowsLogCategory, "No chromatogram group is created. Reason: " + group.error().description());
    return;
  }
  if (Expected<void> joined = collection->mutableChromatogramGroups().insert(*group); !joined)
    logWarning(windowsLogCategory,
               "A new chromatogram group does not join its collection. Reason: " + joined.error().description());
  insertCreatedObject(**group);
}

void DataCollectionListViewController::createDatabaseGroupView() {
  DataCollection* collection = representedCollection();
  ManagedObjectContext* context = services_.storeContext ? services_.storeContext() : nullptr;
  if (collection == nullptr || context == nullptr) {
    logWarning(windowsLogCategory, "No search group is created: there is no collection or no store");
    return;
  }
  Expected<DatabaseSearchJoin*> join = context->insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
  if (!join) {
    logWarning(windowsLogCategory, "No search group is created. Reason: " + join.error().description());
    return;
  }
  (*join)->setName(std::string(PaneCreateActions::searchGroupName));
  // The name is set before the group joins, so that observers of the collection meet it already
  // named.
  if (Expected<void> joined = collection->mutableDatabaseSearchJoins().insert(*join); !joined)
    logWarning(windowsLogCategory,
               "A new search group does not join its collection. Reason: " + joined.error().description());
  // No save is asked for here: the method ends with the group in the context and its row in the
  // table.
  insertCreatedObject(**join);
}

}  // namespace tessivane
