/*
 * Runs the library window's content: a source list of library entries and collections on the
 * leading side, and beside it the view box showing what is selected there. A selection change
 * calls setupViewBox, which takes the first selected row and goes on to showEntry, for a library
 * list, or to showCollection, for a collection in list or grid style. One list controller per
 * entry is made in the constructor and reused. The style switch counts only for collections, so
 * both paths set its flag, and the toggle action and the touch bar consult it. Saving and
 * restoring state go through the same selection and the same setupViewBox.
 */
#include "tessivane/windows/collection/LibraryWindowViewController.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "stored/DataCollection.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/ActivePaneFollower.h"
#include "tessivane/windows/collection/LibraryWindowViewControllerDrops.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/windows/library/LibraryObjectDeletion.h"
#include "tessivane/windows/library/LibraryObjectExport.h"
#include "tessivane/windows/library/SearchResultJoin.h"
#include "tessivane/windows/library/TableOfContentView.h"
#include "tessivane/windows/library/rules/TableOfContentRules.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane {
namespace {

QString libraryWindowText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

LibraryWindowViewController::LibraryWindowViewController(CollectionWindowEnvironment environment, Environment libraryEnvironment)
    : DataCollectionViewController(std::move(environment), StyleSwitch::shown),
      libraryEnvironment_(std::move(libraryEnvironment)),
      tableOfContent_(std::make_unique<TableOfContentController>(libraryEnvironment_.tableOfContent)),
      drops_(std::make_unique<LibraryWindowViewControllerDrops>(*tableOfContent_, libraryEnvironment_.tableOfContent.context)) {
  // An entry that the table of contents does not hold is skipped, and listViewControllerOf gives
  // nullptr for it. Each list works on an object inside tableOfContent_, so the lists must not
  // outlive it; the destructor clears them first.
  for (const TableOfContentEntry& entry : tableOfContentEntries()) {
    if (TableOfContentObject* object = tableOfContent_->entryWithIdentifier(entry.identifier)) {
      auto list = std::make_unique<LibraryListViewController>(*object, std::string(entry.listLayoutName),
                                                              [this](std::string_view key) { return boolDefault(key); });
      list->setTableActions(libraryTableActions());
      lists_.emplace(std::string(entry.identifier), std::move(list));
    }
  }
}

// Exports go to the application's export actions by class; deletions and joins ask over the window.
LibraryListViewController::TableActions LibraryWindowViewController::libraryTableActions() {
  const TableOfContentController::Environment& store = libraryEnvironment_.tableOfContent;
  // Ties every question to this window's view. If no presentAlert was supplied, nothing is shown
  // and answer is not called.
  auto present = [this](AlertRequest alert, std::function<void(std::int64_t)> answer) {
    if (libraryEnvironment_.presentAlert) libraryEnvironment_.presentAlert(alert, view(), std::move(answer));
  };
  // The closure returned below shares ownership, so the deletion object lives as long as some copy
  // of that closure does.
  auto deletion = std::make_shared<LibraryObjectDeletion>(LibraryObjectDeletion::Environment{
      .context = store.context,
      .mainQueue = store.mainQueue,
      .dataLibrary = store.dataLibrary,
      .present = present,
      .objectsWillBeDeleted = [this](const std::vector<ManagedObject*>& objects) {
        // Passes the news of a coming deletion on to the source list, which works with the same
        // objects.
        tableOfContent_->dataLibraryObjectsWillBeDeleted(objects);
      },
      .postponesDeleteOperations = [this] { return boolDefault(postPoneDeleteOperationsKey); },
      .disableSuddenTermination = store.disableSuddenTermination,
      .launchDeletionProgram = [this](std::shared_ptr<Operation> after) {
        if (libraryEnvironment_.launchDeletionProgram) libraryEnvironment_.launchDeletionProgram(std::move(after));
      },
  });
  auto join = std::make_shared<SearchResultJoin>(SearchResultJoin::Environment{
      .context = store.context, .dataLibrary = static_cast<const DataLibrary*>(store.dataLibrary), .present = present});
  return LibraryListViewController::TableActions{
      .exportObjects =
          [actions = libraryEnvironment_.exportActions](const std::vector<ManagedObject*>& objects) {
            if (actions != nullptr) LibraryObjectExport::exportObjects(objects, *actions);
          },
      .deleteObjects =
          [deletion](const std::vector<ManagedObject*>& objects, std::function<void()> answered) {
            ignoreResult(deletion->deleteObjects(objects, std::move(answered)), "the deletion runs on the main queue by itself");
          },
      .joinSearchResults = [join](const std::vector<ManagedObject*>& objects) { join->joinSelected(objects); },
  };
}

// The view box lets go of the lists before they go.
LibraryWindowViewController::~LibraryWindowViewController() {
  // The cast limits this to the library lists, which are about to be destroyed. Another presented
  // controller stays where it is.
  if (ViewBox* box = dataViewBox(); box != nullptr && dynamic_cast<LibraryListViewController*>(box->presentedViewController()) != nullptr)
    box->setPresentedViewController(nullptr);
  // The table of contents goes with the members of this class, so the view is taken off it while
  // both still exist.
  if (tableOfContentView_ != nullptr) tableOfContentView_->setModel(nullptr);
  lists_.clear();
}

std::uint32_t LibraryWindowViewController::validateDrop(const QModelIndex& index, const DragInfo& drag) const {
  return drops_->validateDrop(index, drag);
}

bool LibraryWindowViewController::acceptDrop(const QModelIndex& index, const DragInfo& drag) { return drops_->acceptDrop(index, drag); }

bool LibraryWindowViewController::boolDefault(std::string_view key) const {
  // Without user defaults every key reads as false, so tool tips are off and deletions are not
  // postponed.
  const UserDefaults* defaults = libraryEnvironment_.tableOfContent.userDefaults;
  return defaults != nullptr && defaults->boolForKey(key);
}

LibraryListViewController* LibraryWindowViewController::listViewControllerOf(std::string_view identifier) const {
  const auto found = lists_.find(identifier);
  return found != lists_.end() ? found->second.get() : nullptr;
}

QWidget* LibraryWindowViewController::makeLeadingSplitView() {
  auto* sourceList = new QWidget;
  sourceList->setObjectName(QStringLiteral("sourceList"));
  auto* layout = new QVBoxLayout(sourceList);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tableOfContentView_ = new TableOfContentView(sourceList);
  tableOfContentView_->setModel(tableOfContent_.get());
  // Comes after setModel, which gives the view a fresh selection model of its own. Sharing the
  // controller's model makes a selection set in code appear in the view, and a click in the view
  // reach the controller.
  tableOfContentView_->setSelectionModel(tableOfContent_->selectionModel());
  tableOfContentView_->expandAll();
  // expandAll reaches only the rows present now. For rows added later, the parent is expanded when
  // they arrive.
  QObject::connect(tableOfContent_.get(), &QAbstractItemModel::rowsInserted, tableOfContentView_,
                   [view = tableOfContentView_](const QModelIndex& parent) { view->expand(parent); });
  // This connection drives the whole window: each change of selection refills the view box. The
  // view is its context, so it ends when the view goes.
  QObject::connect(tableOfContent_->selectionModel(), &QItemSelectionModel::selectionChanged, tableOfContentView_,
                   [this] { setupViewBox(); });
  tableOfContentView_->setDropHandlers({
      .validateDrop = [this](const QModelIndex& index, const DragInfo& drag) { return validateDrop(index, drag); },
      .acceptDrop = [this](const QModelIndex& index, const DragInfo& drag) { return acceptDrop(index, drag); },
  });
  tableOfContentView_->setStateHandlers({
      .encode = [this] { return encodeRestorableState().encode(); },
      .restore = [this](const Value::Dictionary& state) { restoreState(LibraryWindowState::decode(state)); },
  });
  layout->addWidget(tableOfContentView_, 1);
  tableOfContentView_->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the point is given in viewport coordinates. That suits indexAt as it is, and
  // is why the viewport, not the view, maps it to the screen.
  QObject::connect(tableOfContentView_, &QWidget::customContextMenuRequested, tableOfContentView_, [this](const QPoint& at) {
    const QModelIndex index = tableOfContentView_->indexAt(at);
    if (QMenu* menu = contextMenuFor(index, tableOfContentView_)) {
      // popup() returns at once while the menu is still open, so the menu has to delete itself
      // when it closes.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(tableOfContentView_->viewport()->mapToGlobal(at));
    }
  });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 2);
  const auto makeButton = [sourceList, buttons](const char* title, int tag) {
    auto* button = new QToolButton(sourceList);
    // Read as UTF-8 because the minus sign on the remove button lies outside ASCII.
    button->setText(QString::fromUtf8(title));
    button->setAutoRaise(true);
    setTag(*button, tag);
    buttons->addWidget(button);
    return button;
  };
  addButton_ = makeButton("+", addCollectionButtonTag);
  removeButton_ = makeButton("\u2212", removeCollectionsButtonTag);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  QObject::connect(addButton_, &QAbstractButton::clicked, sourceList, [this] { addCollectionAskingForName(); });
  QObject::connect(removeButton_, &QAbstractButton::clicked, sourceList, [this] {
    tableOfContent_->removeSelectedCollectionObjects();
    tableOfContentView_->setFocus(Qt::OtherFocusReason);
  });
  return sourceList;
}

void LibraryWindowViewController::resetToolTipRects() {
  view();
  const bool tips = boolDefault(displayInfoMessagesKey);
  // An empty text takes a tool tip away, so calling this after the default is switched off clears
  // the tips set before. Widgets that do not exist are passed over.
  const auto set = [tips](QWidget* widget, std::string_view text) {
    if (widget != nullptr) widget->setToolTip(tips ? libraryWindowText(text) : QString());
  };
  set(addButton_, addCollectionToolTip);
  set(removeButton_, removeCollectionsToolTip);
  set(dataViewStyleControl(), styleControlToolTip);
  for (const auto& [identifier, list] : lists_) list->resetToolTipRects();
}

void LibraryWindowViewController::addCollectionAskingForName() {
  tableOfContent_->addCollectionObject();
  DataCollection* made = tableOfContent_->currentDataCollection();
  // A name that is present, even an empty one, ends the method here: only a collection without any
  // name gets a proposal and the editor.
  if (made == nullptr || made->name().has_value()) return;
  const std::string untitled(TableOfContentController::untitledCollectionTitle);
  std::vector<std::string> names;
  // Collections with a missing or empty name count under the untitled title. With one named
  // "Survey" and one unnamed, the names to compare with are "Survey" and that title.
  for (DataCollection* other : tableOfContent_->dataCollections())
    if (other != made) names.push_back(other->name().value_or(std::string()).empty() ? untitled : *other->name());
  const QModelIndex row = tableOfContent_->indexOfPath(tableOfContent_->selectionPaths().front());
  // Stored before the editor opens, so the collection keeps the proposed name if the user leaves
  // the editor without typing.
  tableOfContent_->setData(row, QString::fromStdString(proposedCollectionName(untitled, names)), Qt::EditRole);
  // Without a source list the collection is still added and named; only the editing step falls
  // away.
  if (tableOfContentView_ == nullptr) return;
  tableOfContentView_->setFocus(Qt::OtherFocusReason);
  tableOfContentView_->scrollTo(row);
  tableOfContentView_->edit(row);
}

QMenu* LibraryWindowViewController::contextMenuFor(const QModelIndex& index, QWidget* parent) {
  // Collections are tried first and get the full menu. An entry gets a menu only if it has an
  // import action, and any other row gives nullptr, which the caller takes as no menu.
  if (tableOfContent_->collectionOf(index) != nullptr) {
    auto* menu = new QMenu(parent);
    // The row clicked becomes the selection when it is not part of it, so that Delete takes it.
    if (!tableOfContent_->selectionModel()->isSelected(index)) tableOfContent_->setSelectionPath(tableOfContent_->pathOf(index));
    menu->addAction(QStringLiteral("New Collection"), [this] { addCollectionAskingForName(); });
    QAction* window = menu->addAction(QStringLiteral("New Collection Window"), [this] {
      if (environment().newDataCollectionWindow) environment().newDataCollectionWindow();
    });
    // Without a way to open such a window the item stays in the menu but is greyed out.
    window->setEnabled(static_cast<bool>(environment().newDataCollectionWindow));
    // Acts on the selection, not on the clicked row alone: with three collections selected, a
    // right click on one of them and Delete takes all three.
    menu->addAction(QStringLiteral("Delete"), [this] {
      tableOfContent_->removeSelectedCollectionObjects();
      tableOfContentView_->setFocus(Qt::OtherFocusReason);
    });
    return menu;
  }
  const TableOfContentObject* entry = tableOfContent_->entryOf(index);
  // Import is offered only for rows two levels deep: a path such as {0, 0} qualifies, {0} or {0,
  // 1, 2} does not.
  if (entry == nullptr || tableOfContent_->pathOf(index).size() != 2) return nullptr;
  for (const TableOfContentEntry& known : tableOfContentEntries()) {
    if (known.identifier != entry->identifier() || known.importAction.empty()) continue;
    auto* menu = new QMenu(parent);
    // A copy that the lambda keeps, since the menu item is triggered after this method has
    // returned.
    const std::string selector(known.importAction);
    QAction* import = menu->addAction(QStringLiteral("Import"), [this, selector] {
      if (libraryEnvironment_.performMenuAction) libraryEnvironment_.performMenuAction(selector);
    });
    import->setEnabled(libraryEnvironment_.offersMenuAction && libraryEnvironment_.offersMenuAction(selector));
    return menu;
  }
  return nullptr;
}

void LibraryWindowViewController::setEnableDataViewStyleButton(bool enabled) {
  // Setting the same value again must not throw the touch bar away. On a real change it is
  // discarded, because the toggle item is offered or withheld by this flag.
  if (enabled == enableDataViewStyleButton_) return;
  enableDataViewStyleButton_ = enabled;
  discardTouchBar();
}

// ---- The view box

void LibraryWindowViewController::setupViewBox() {
  QWidget* content = view();
  if (QWidget* control = dataViewStyleControl()) setTag(*control, styleControlTag);
  // Only the first of several selected rows decides what is shown. With no selection, or a row
  // that is neither entry nor collection, the view box keeps its content, but the steps after this
  // block still run.
  const std::vector<TableOfContentPath> selected = tableOfContent_->selectionPaths();
  if (!selected.empty()) {
    const QModelIndex first = tableOfContent_->indexOfPath(selected.front());
    if (TableOfContentObject* entry = tableOfContent_->entryOf(first))
      showEntry(*entry);
    else if (DataCollection* collection = tableOfContent_->collectionOf(first))
      showCollection(*collection);
  }
  if (libraryEnvironment_.invalidateRestorableState) libraryEnvironment_.invalidateRestorableState();
  discardTouchBar();
  // The source list keeps the focus while the user goes through it with the keyboard.
  if (tableOfContentView_ == nullptr || !tableOfContentView_->hasFocus()) content->setFocus(Qt::OtherFocusReason);
}

void LibraryWindowViewController::showEntry(TableOfContentObject& entry) {
  // The cast names the overload: a plain nullptr would fit the collection pointer and the shared
  // proxy alike.
  setRepresentedObject(static_cast<DataCollection*>(nullptr));
  setEnableDataViewStyleButton(false);
  LibraryListViewController* list = listViewControllerOf(entry.identifier());
  // A list already on show is not presented again. An entry without a list leaves the box as it
  // is, though its properties are still shown below.
  if (list != nullptr && dataViewBox()->presentedViewController() != list) dataViewBox()->setPresentedViewController(list);
  if (environment().mainMenuController != nullptr) environment().mainMenuController->setRepresentedObject(nullptr);
  utilityViewController().propertiesViewController().setRepresentedEntry(
      &entry, ProcessDelegateProtocol::standardXValueFormatter());
  dataViewBox()->updateAssistantInfo();
}

void LibraryWindowViewController::showCollection(DataCollection& collection) {
  // This runs again for the collection already on display, for example after a restore, and then
  // keeps its represented object instead of setting it anew.
  if (displayedDataCollection() != &collection) setRepresentedObject(&collection);
  setEnableDataViewStyleButton(true);
  // The qualified call reaches the base class; an unqualified one would come back through this
  // class's setupViewBox and never end.
  DataCollectionViewController::setupViewBox();
}

void LibraryWindowViewController::toggleStyleOfView(QObject* sender) {
  // While a library entry is shown there is no style to switch, so the action is ignored.
  if (!enableDataViewStyleButton_) return;
  DataCollectionViewController::toggleStyleOfView(sender);
}

std::optional<TouchBarItem> LibraryWindowViewController::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  // Leaves the toggle out of the bar altogether instead of showing it disabled.
  if (identifier == TouchBarIdentifiers::toggleListView && !enableDataViewStyleButton_) return std::nullopt;
  return DataCollectionViewController::touchBarMakeItemForIdentifier(bar, identifier);
}

// ---- Restorable state

LibraryWindowState LibraryWindowViewController::encodeRestorableState() const {
  LibraryWindowState state;
  const std::vector<TableOfContentPath> selected = tableOfContent_->selectionPaths();
  // Only the first path is kept. With nothing selected the field stays unset, and restoreState
  // then falls back to {0, 0}.
  if (!selected.empty()) state.selection = selected.front();
  state.styleButtonEnabled = enableDataViewStyleButton_;
  // A negative value, meaning no segment is chosen, is stored as 0, so that a saved state always
  // names a segment restoreState can accept.
  state.styleSegment = selectedStyleSegment() >= 0 ? selectedStyleSegment() : 0;
  return state;
}

void LibraryWindowViewController::restoreState(const LibraryWindowState& state) {
  view();
  // Provisional: if the restored row is an entry or a collection, setupViewBox at the end sets the
  // flag anew.
  if (state.styleButtonEnabled) setEnableDataViewStyleButton(*state.styleButtonEnabled);
  // A kept segment outside the range is ignored. With two buttons, 0 and 1 are accepted, while 2
  // or -1 leaves the present style checked.
  if (QButtonGroup* style = dataViewStyleButton(); style != nullptr && state.styleSegment >= 0 &&
                                                   state.styleSegment < static_cast<std::int64_t>(style->buttons().size())) {
    if (QAbstractButton* button = style->button(static_cast<int>(state.styleSegment))) button->setChecked(true);
  }
  const TableOfContentPath wanted = state.selection.value_or(TableOfContentPath{0, 0});
  if (!tableOfContent_->setSelectionPath(wanted)) {
    logWarning(windowsLogCategory, "The library window's kept selection names no row of its source list: the first entry is selected");
    tableOfContent_->setSelectionPath({0, 0});
  }
  // Called outright because selecting a row that is already selected emits no selectionChanged,
  // and the restored style would then not reach the view box.
  setupViewBox();
}

}  // namespace tessivane
