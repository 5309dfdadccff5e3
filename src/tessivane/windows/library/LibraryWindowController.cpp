// LibraryWindowController - the viewer window listing the stored objects by name.
#include "tessivane/windows/library/LibraryWindowController.h"

#include <fmt/core.h>

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeWidget>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/RunImportMark.h"
#include "platform/core/Log.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/LogCategory.h"

namespace tessivane {
namespace {

constexpr QRect initialFrame(120, 90, 760, 520);
constexpr std::string_view runEntityName = "Chromatogram";
constexpr std::string_view runFolderKey = "dataFolderRelativePath";

QString nameOf(const FetchedDictionary& row, std::string_view key, std::string_view unnamedTitle) {
  const FetchedValue* value = row.value(key);
  const PropertyValue* property = value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
  const std::string* name = property != nullptr ? std::get_if<std::string>(property) : nullptr;
  if (name == nullptr || name->empty()) return QString::fromUtf8(unnamedTitle.data(), static_cast<qsizetype>(unnamedTitle.size()));
  return QString::fromStdString(*name);
}

// A run whose data folder still carries an import mark is being imported, or was left by an import
// that never completed: it is no run to show.
bool isRunBeingImported(const FetchedDictionary& row) {
  const FetchedValue* value = row.value(runFolderKey);
  const PropertyValue* property = value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
  const std::string* folder = property != nullptr ? std::get_if<std::string>(property) : nullptr;
  DataLibrary* library = ProcessAlias::delegate() != nullptr ? ProcessAlias::delegate()->dataLibrary() : nullptr;
  if (folder == nullptr || library == nullptr) return false;
  Expected<std::filesystem::path> url = library->URLForRelativePath(*folder);
  return url && RunImportMark::stateOf(*url) != RunImportMark::State::none;
}

}  // namespace

struct LibraryWindowController::Liveness {
  LibraryWindowController* controller;
};

LibraryWindowController::LibraryWindowController(ManagedObjectContext& context, const MainMenu& menu)
    : context_(context),
      window_(std::make_unique<QMainWindow>()),
      tableOfContent_(new QTreeWidget),
      chromatograms_(new QTreeWidgetItem(tableOfContent_)),
      collections_(new QTreeWidgetItem(tableOfContent_)),
      liveness_(std::make_shared<Liveness>(Liveness{this})) {
  window_->setObjectName(QString::fromLatin1(nibName.data(), static_cast<qsizetype>(nibName.size())));
  window_->setWindowTitle(QStringLiteral("Tessivane"));
  window_->setGeometry(initialFrame);
  menu.addMenusTo(*window_->menuBar());
  tableOfContent_->setHeaderHidden(true);
  tableOfContent_->setRootIsDecorated(true);
  // Focus comes with a click, so that activating the window does not make the first group heading
  // the current row, drawn as if chosen.
  tableOfContent_->setFocusPolicy(Qt::ClickFocus);
  chromatograms_->setText(0, QString::fromLatin1(chromatogramsTitle.data(), static_cast<qsizetype>(chromatogramsTitle.size())));
  collections_->setText(0, QString::fromLatin1(collectionsTitle.data(), static_cast<qsizetype>(collectionsTitle.size())));
  for (QTreeWidgetItem* node : {chromatograms_, collections_}) {
    QFont font = node->font(0);
    font.setBold(true);
    node->setFont(0, font);
    node->setFlags(Qt::ItemIsEnabled);
  }
  window_->setCentralWidget(tableOfContent_);
  QObject::connect(tableOfContent_, &QTreeWidget::itemDoubleClicked, window_.get(),
                   [this](QTreeWidgetItem* item, int /*column*/) { openObjectOfItem(*item); });
  libraryChanges_ = NotificationCenter::defaultCenter().addObserver(
      std::string(dataLibraryChangedNotification), nullptr,
      [liveness = std::weak_ptr<Liveness>(liveness_)](const Notification&) { scheduleReload(liveness); });
  reloadTableOfContent();
}

LibraryWindowController::~LibraryWindowController() { libraryChanges_.cancel(); }

// The notification may come from any thread, and often in bursts: one reload on the main queue.
void LibraryWindowController::scheduleReload(const std::weak_ptr<Liveness>& liveness) {
  MainQueue::shared().post([liveness] {
    std::shared_ptr<Liveness> live = liveness.lock();
    if (!live || live->controller->reloadScheduled_) return;
    live->controller->reloadScheduled_ = true;
    MainQueue::shared().post([liveness] {
      if (std::shared_ptr<Liveness> stillLive = liveness.lock()) stillLive->controller->reloadTableOfContent();
    });
  });
}

void LibraryWindowController::reloadTableOfContent() {
  reloadScheduled_ = false;
  fillNode(*chromatograms_, runEntityName, "chromatogramName", "Chromatogram");
  fillNode(*collections_, "DataCollection", "name", "Data Collection");
  for (QTreeWidgetItem* node : {chromatograms_, collections_}) node->setExpanded(true);
}

void LibraryWindowController::openObjectOfItem(const QTreeWidgetItem& item) {
  const auto found = objectOfItem_.find(&item);
  if (found == objectOfItem_.end()) return;
  const std::string name = item.text(0).toStdString();
  Expected<ManagedObject*> object = context_.existingObjectWithID(found->second);
  if (!object) {
    logError(windowsLogCategory, fmt::format("\"{}\" cannot be opened: {}", name, object.error().description()));
    return;
  }
  WindowServices* services = WindowServices::shared();
  // A collection opens in a viewer window of its own, showing its list.
  if (auto* collection = dynamic_cast<DataCollection*>(*object)) {
    if (services == nullptr || services->addWindowFor(collection, RepresentedObject{}, {}) == nullptr)
      logError(windowsLogCategory, fmt::format("The collection \"{}\" has no window to open in", name));
    return;
  }
  Expected<ManagedObject*> run = object;
  if (services == nullptr || services->addWindowFor(nullptr, RepresentedObject{.storedObject = *run}, {}) == nullptr)
    logError(windowsLogCategory, fmt::format("The run \"{}\" has no display to open in", name));
}

DataCollection* LibraryWindowController::currentDataCollection() const {
  const QTreeWidgetItem* item = tableOfContent_->currentItem();
  const auto found = item != nullptr ? objectOfItem_.find(item) : objectOfItem_.end();
  if (found == objectOfItem_.end()) return nullptr;
  Expected<ManagedObject*> object = context_.existingObjectWithID(found->second);
  return object ? dynamic_cast<DataCollection*>(*object) : nullptr;
}

void LibraryWindowController::fillNode(QTreeWidgetItem& node, std::string_view entity, std::string_view nameKey,
                                       std::string_view unnamedTitle) {
  for (int index = 0; index < node.childCount(); ++index) objectOfItem_.erase(node.child(index));
  qDeleteAll(node.takeChildren());
  FetchRequest request{.entityName = std::string(entity),
                       .predicate = Predicate::keyPath("destinedForDeletion", PredicateOperator::equalTo, false),
                       .sortDescriptors = {SortDescriptor{.key = std::string(nameKey)}},
                       .resultType = FetchRequest::ResultType::dictionary,
                       .propertiesToFetch = {PropertyToFetch::property(std::string(nameKey))}};
  const bool runs = entity == runEntityName;
  if (runs) request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(runFolderKey)));
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID());
  Expected<std::vector<FetchedDictionary>> rows = context_.executeFetchRequestForDictionaries(request);
  if (!rows) {
    logError(windowsLogCategory,
             fmt::format("The {} objects cannot be listed: {}", entity, rows.error().description()));
    return;
  }
  for (const FetchedDictionary& row : *rows) {
    if (runs && isRunBeingImported(row)) continue;
    auto* item = new QTreeWidgetItem(&node);
    item->setText(0, nameOf(row, nameKey, unnamedTitle));
    if (const ManagedObjectID* id = row.objectID("objectID")) objectOfItem_.emplace(item, *id);
  }
}

}  // namespace tessivane
