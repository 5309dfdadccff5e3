/*
 * Keeps one display's pane, links, data collection and changed state together, and carries that
 * state through archives, copies, undo and the pasteboard. The pane is made on demand, while links
 * read from an archive wait as parked data until restoreLinks registers them. Link methods go
 * through viewLinks(), so a link administrator named by the delegate replaces the manager's own
 * set everywhere. A state change sets hasChanges_ and marks the collection, and the main context's
 * next save makes the collection's pane data count as changed before the flag is cleared. The
 * subscriptions start only after the manager has its environment.
 */
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

#include <QtCore/QCoreApplication>
#include <utility>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPaneDelegateProtocol.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/drawing/PngEncoding.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

namespace {

// The collection a stored object names itself: its to-one "dataCollection", or the single member of
// a to-many "dataCollection" or "dataCollections".
DataCollection* ownCollectionOf(ManagedObject& object) {
  const EntityDescription& entity = object.entity();
  // A to-one relationship without a value does not end the search; the lists below are still
  // tried.
  if (const RelationshipDescription* toOne = entity.relationship("dataCollection"); toOne != nullptr && !toOne->isToMany()) {
    Expected<PropertyValue> value = object.valueForKey(toOne->name());
    if (value)
      if (auto* const* member = std::get_if<ManagedObject*>(&*value))
        if (auto* collection = dynamic_cast<DataCollection*>(*member)) return collection;
  }
  for (std::string_view key : {std::string_view("dataCollection"), std::string_view("dataCollections")}) {
    const RelationshipDescription* toMany = entity.relationship(key);
    if (toMany == nullptr || !toMany->isToMany()) continue;
    Expected<PropertyValue> value = object.valueForKey(key);
    const ObjectList* members = value ? std::get_if<ObjectList>(&*value) : nullptr;
    // The first to-many relationship found settles the answer. A list of two collections is
    // ambiguous and gives nullptr, without a look at the second key.
    if (members != nullptr && members->size() == 1) return dynamic_cast<DataCollection*>(members->front());
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void deleteDisplayManager(DisplayPane_DisplayManager* manager) {
  if (manager == nullptr) return;
  // deleteLater needs a running event loop to be carried out. Outside one, for example at
  // shutdown, the manager is deleted directly.
  if (QCoreApplication::instance() != nullptr && QThread::currentThread()->loopLevel() > 0) {
    manager->deleteLater();
  } else {
    delete manager;
  }
}

DisplayPane_DisplayManager::DisplayPane_DisplayManager(std::string nibName) : nibName_(std::move(nibName)) {}

DisplayPane_DisplayManager::~DisplayPane_DisplayManager() {
  if (view_ != nullptr && parent_ != nullptr) parent_->undoManager().removeAllActionsWithTarget(this);
  // The subscriptions go first, since their callbacks hold a bare this and must not run while the
  // links are taken apart. No undo manager is passed on, as a manager being destroyed could not
  // restore its links.
  stateObservation_.cancel();
  willSaveObservation_.cancel();
  unlinkAllViewsWithUndo(nullptr);
  if (view_ != nullptr) {
    DisplayPane* pane = view_;
    // view_ is emptied before the pane is told, so a setView(nullptr) coming back from the pane
    // finds nothing to change.
    view_ = nullptr;
    pane->setDisplayManager(nullptr);
    delete pane;
  }
}

const PaneEnvironment& DisplayPane_DisplayManager::environment() const {
  // A constructor has no environment yet: what needs it belongs in awakeInEnvironment.
  if (!hasEnvironment_) fatalError("a display manager's environment was asked for before makeManager gave it");
  return environment_;
}

// Both callbacks capture this without owning it, which is why the destructor cancels them. Without
// a main context only the state is observed.
void DisplayPane_DisplayManager::startObserving() {
  stateObservation_ = observe(std::string(stateRelevantKeyChangedKey), [this](const Change&) { invalidateState(); });
  ManagedObjectContext* context = environment_.mainContext;
  if (context == nullptr) return;
  willSaveObservation_ = NotificationCenter::defaultCenter().addObserver(
      std::string(ManagedObjectContext::willSaveNotification), context, [this](const Notification&) { managedObjectContextWillSave(); });
}

// ---- The pane

DisplayPane* DisplayPane_DisplayManager::view() {
  if (view_ == nullptr) setView(makeView());
  return view_;
}

// Unlike view(), this never makes a pane. It also gives nullptr once the pane has been deleted
// elsewhere, because view_ is a QPointer.
DisplayPane* DisplayPane_DisplayManager::viewIfLoaded() const { return view_; }

DisplayPane* DisplayPane_DisplayManager::makeView() { return new DisplayPane(); }

void DisplayPane_DisplayManager::setView(DisplayPane* pane) {
  // Manager and pane set each other, and this check ends that exchange. view_ is therefore
  // assigned before the pane is told.
  if (pane == view_) return;
  view_ = pane;
  if (pane == nullptr) return;
  pane->setDisplayManager(this);
  // Links restored before the pane was made show in its controls.
  adjustPaneControls();
}

Responder* DisplayPane_DisplayManager::nextResponder() const { return parent_; }

// ---- Links

ViewLinks& DisplayPane_DisplayManager::viewLinks() {
  // An administrator is asked through its own viewLinks(). The comparison with this keeps a
  // manager that is its own administrator from calling itself without end.
  if (delegate_ != nullptr)
    if (DisplayPane_DisplayManager* administrator = delegate_->linkAdminstrator(); administrator != nullptr && administrator != this)
      return administrator->viewLinks();
  return viewLinks_;
}

const ViewLinks& DisplayPane_DisplayManager::viewLinks() const { return const_cast<DisplayPane_DisplayManager*>(this)->viewLinks(); }

LinkList& DisplayPane_DisplayManager::viewLinksNamed(std::string_view name) {
  ViewLinks& links = viewLinks();
  auto found = links.find(name);
  // Asking for an unknown name adds an empty list, which leaves numberOfLinks() unchanged.
  if (found == links.end()) found = links.emplace(std::string(name), LinkList{}).first;
  return found->second;
}

std::size_t DisplayPane_DisplayManager::numberOfLinks() {
  std::size_t count = 0;
  for (const auto& [kind, links] : viewLinks()) count += links.size();
  return count;
}

bool DisplayPane_DisplayManager::allowsLink(std::int64_t kind, DisplayPane_DisplayManager& other) {
  // With a delegate, other.view() makes the other display's pane if it is not loaded yet; without
  // one it is not touched.
  return delegate_ == nullptr || delegate_->allowLinkToView(kind, other.view());
}

void DisplayPane_DisplayManager::adjustPaneControls() {
  DisplayPane* pane = view_;
  // An administrator whose pane is not loaded leaves pane null, and nothing is updated; the own
  // pane does not step in.
  if (delegate_ != nullptr)
    if (DisplayPane_DisplayManager* administrator = delegate_->linkAdminstrator()) pane = administrator->viewIfLoaded();
  if (pane != nullptr && pane->paneControls().drawingSource() != nullptr) pane->paneControls().drawingSource()->adjustControlElements();
}

// By what the pane shows: a spectrum view stands for its spectrum's run (or the spectrum), a map
// for its chromatogram, an alignment for both of its chromatograms; a text of the collection
// itself for nothing that can be deleted from it.
std::vector<ManagedObject*> DisplayPane_DisplayManager::dataObjects() const {
  ManagedObject* object = representedObject_.storedObject.get();
  if (object == nullptr || dynamic_cast<DataCollection*>(object) != nullptr) return {};
  // The represented object comes first, and missing relatives are skipped. A spectrum view whose
  // spectrum belongs to a run gives the view and the run, but not the spectrum.
  std::vector<ManagedObject*> objects{object};
  const auto add = [&objects](ManagedObject* also) {
    if (also != nullptr) objects.push_back(also);
  };
  if (auto* view = dynamic_cast<SpectrumView*>(object)) {
    if (SpectrumSingle* spectrum = view->spectrum()) {
      if (Chromatogram* run = spectrum->chromatogram()) add(run);
      else add(spectrum);
    }
  } else if (auto* map = dynamic_cast<ChromatogramMap*>(object)) {
    add(map->chromatogram());
  } else if (auto* alignment = dynamic_cast<ChromatogramAlignment*>(object)) {
    add(alignment->alignedChromatogram());
    add(alignment->referenceChromatogram());
  }
  return objects;
}

void DisplayPane_DisplayManager::restoreLinks(const std::vector<Data>* data) {
  // The loop walks a copy, so registering links cannot disturb it. The parked data are cleared
  // afterwards even when other data were passed in, so they cannot be restored a second time.
  const std::vector<Data> restored = data != nullptr ? *data : parkedViewLinksData_;
  for (const Data& item : restored)
    if (std::shared_ptr<Link> link = Link::makeForRestoration(item, environment_.mainContext))
      link->registerForLink(link->typeOfLink(), link->bilateral());
  parkedViewLinksData_.clear();
}

void DisplayPane_DisplayManager::unlinkAllViewsWithUndo(UndoManager* undo) {
  // Unregistering changes the lists, so all links are gathered before the first one goes. The
  // shared pointers also keep each link alive until its turn.
  LinkList snapshot;
  for (const auto& [kind, links] : viewLinks()) snapshot.insert(snapshot.end(), links.begin(), links.end());
  if (undo != nullptr) {
    std::vector<Data> restorationData;
    DataCollection* collection = dataCollection();
    for (const std::shared_ptr<Link>& link : snapshot)
      if (Data data = link->encodeForRestorationInDataCollection(collection); !data.empty()) restorationData.push_back(std::move(data));
    if (!restorationData.empty()) {
      // The closure holds the manager weakly: Undo does nothing once it is gone. The restoration
      // data are encoded above, while the links are still registered.
      std::weak_ptr<DisplayPane_DisplayManager> weak = weak_from_this();
      undo->registerUndo(this, [weak, restorationData] {
        if (std::shared_ptr<DisplayPane_DisplayManager> manager = weak.lock()) manager->restoreLinks(&restorationData);
      });
    }
  }
  for (const std::shared_ptr<Link>& link : snapshot) link->unregister();
}

std::vector<Data> DisplayPane_DisplayManager::linksRestorationData() const {
  std::vector<Data> restorationData;
  DataCollection* collection = dataCollection();
  if (collection == nullptr) return restorationData;
  for (const auto& [kind, links] : viewLinks())
    for (const std::shared_ptr<Link>& link : links)
      if (link->sourceOfLinkManager() == this)
        if (Data data = link->encodeForRestorationInDataCollection(collection); !data.empty()) restorationData.push_back(std::move(data));
  return restorationData;
}

// ---- Data collection and state

DataCollection* DisplayPane_DisplayManager::dataCollection() const {
  // The window and the object's own relationship are consulted only for a represented stored
  // object. A display of a model goes straight to the collection set by hand, which is also the
  // last resort for the others.
  if (ManagedObject* represented = representedObject_.storedObject.get()) {
    // A manager being made (its state told while it is built) has no environment yet.
    WindowServices* services = hasEnvironment_ ? environment_.windowServices : nullptr;
    if (view_ != nullptr && services != nullptr)
      if (PaneWindow* window = services->paneWindowOf(view_->window()))
        if (DataCollection* shown = window->displayedDataCollection()) return shown;
    if (DataCollection* own = ownCollectionOf(*represented)) return own;
  }
  return dataCollection_.as<DataCollection>();
}

void DisplayPane_DisplayManager::setDataCollection(DataCollection* collection) {
  // Passing nullptr clears only the manager's handle and leaves the stored object in its
  // collection. If recording on the object fails, the error is logged and the handle is still set.
  if (collection != nullptr)
    if (ManagedObject* represented = representedObject_.storedObject.get()) {
      const RelationshipDescription* toOne = represented->entity().relationship("dataCollection");
      if (toOne != nullptr && !toOne->isToMany())
        if (Expected<void> set = represented->setValueForKey(toOne->name(), PropertyValue(static_cast<ManagedObject*>(collection)));
            !set)
          logError(displaysLogCategory, "The display's data collection could not be recorded on the object it shows: " +
                                            set.error().description());
    }
  dataCollection_ = ManagedObjectHandle(collection);
}

void DisplayPane_DisplayManager::invalidateState() {
  hasChanges_ = true;
  DataCollection* collection = dataCollection();
  if (collection == nullptr || collection->hasChanges()) return;
  // The saved data end up as they were. Going through an empty value makes it a real change, so
  // the collection counts as changed and the context has something to save.
  std::optional<Data> saved = collection->visibleViewsData();
  collection->setVisibleViewsData(std::nullopt);
  collection->setVisibleViewsData(std::move(saved));
}

void DisplayPane_DisplayManager::managedObjectContextWillSave() {
  if (!hasChanges_) return;
  DataCollection* collection = dataCollection();
  // A collection with changes of its own needs no announcement. The flag is cleared in either
  // case, so a second save without new changes does nothing here.
  if (collection != nullptr && !collection->hasChanges()) {
    collection->willChangeValueForKey(visibleViewsDataKey);
    collection->didChangeValueForKey(visibleViewsDataKey);
  }
  hasChanges_ = false;
}

void DisplayPane_DisplayManager::deleteWithUndo(UndoManager* undo) {
  PaneGridHost* parent = parent_;
  if (undo != nullptr && parent != nullptr) {
    // The closures own the manager, which keeps it alive for Undo after the arrangement has let it
    // go. Location and collection are read now, before the steps below clear them.
    std::shared_ptr<DisplayPane_DisplayManager> self = shared_from_this();
    PaneArrangement* arrangement = &parent->arrangement();
    const Point location = arrangement->viewControllerLocation(this);
    undo->registerUndo(this, [arrangement, self, location] { arrangement->insertViewControllerAtLocation(self, location); });
    // Undo runs the later registration first, so the manager has its collection again before it is
    // put back into the arrangement.
    undo->registerUndo(this, [self, collection = dataCollection()] { self->setDataCollection(collection); });
  }
  setDataCollection(nullptr);
  dataCollection_ = ManagedObjectHandle();
  // This comes last because the arrangement may hold the last reference when no undo was
  // registered; no member may be used after it.
  if (parent != nullptr) parent->arrangement().removeViewController(*this);
}

void DisplayPane_DisplayManager::updateViewsTitleOfContent() {
  if (view_ != nullptr) view_->displayTitleOfContent();
}

// ---- Archives and the pasteboard

void DisplayPane_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  if (!nibName_.empty()) archiver.encodeString(nibNameKey, nibName_);
  if (!imageRepresentation_.isNull()) {
    archiver.encodeData(imageRepresentationKey, pngDataOfImage(imageRepresentation_));
  }
  std::vector<Data> links = linksRestorationData();
  // A display saved before restoreLinks has run has no live links yet. Writing the parked data
  // back keeps them from being lost in that save.
  if (links.empty()) links = parkedViewLinksData_;
  if (links.empty()) return;
  ArchiveValue::Array array;
  for (Data& data : links) array.emplace_back(std::move(data));
  archiver.encodeValue(viewLinksDataKey, ArchiveValue(std::move(array)));
}

// Every key is optional, and a missing one keeps the present value, except that the parked links
// are emptied. An error returns at once, with the fields read before it already replaced.
Expected<void> DisplayPane_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  // Panes archived without their view type keep the one their kind makes them with.
  if (unarchiver.containsValueForKey(nibNameKey)) {
    Expected<std::string> nib = unarchiver.decodeString(nibNameKey);
    if (!nib) return unexpected(nib.error());
    setNibName(std::move(*nib));
  }
  if (unarchiver.containsValueForKey(imageRepresentationKey)) {
    Expected<Data> png = unarchiver.decodeData(imageRepresentationKey);
    if (!png) return unexpected(png.error());
    QImage image;
    // The picture is read into a local image, so unreadable data leave the current one in place.
    if (!image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"))
      return unexpected(Error::invalidArgument("the picture of the display is not a PNG image"));
    imageRepresentation_ = std::move(image);
  }
  parkedViewLinksData_.clear();
  if (unarchiver.containsValueForKey(viewLinksDataKey)) {
    Expected<ArchiveValue> links = unarchiver.decodeValue(viewLinksDataKey, AllowedTypes{});
    if (!links) return unexpected(links.error());
    const ArchiveValue::Array* array = links->arrayValue();
    if (array == nullptr) return unexpected(Error::invalidArgument("the links of the display are not a list"));
    for (const ArchiveValue& item : *array) {
      const Data* data = item.dataValue();
      if (data == nullptr) return unexpected(Error::invalidArgument("a link of the display is not data"));
      parkedViewLinksData_.push_back(*data);
    }
  }
  // The state now matches its archive, so there is nothing new to save.
  hasChanges_ = false;
  couldNotBeRestored_ = false;
  return {};
}

std::shared_ptr<DisplayPane_DisplayManager> DisplayPane_DisplayManager::copy() const {
  const PaneKindRegistry& registry = environment_.kinds();
  std::shared_ptr<DisplayPane_DisplayManager> copied = registry.decode(environment_, registry.encode(*this));
  if (copied == nullptr || copied->couldNotBeRestored()) return nullptr;
  // The represented object and the collection are not part of the base's archive, so they are
  // handed over here.
  copied->representedObject_ = representedObject_;
  // Otherwise a later restoreLinks(nullptr) would give the copy the original's links as well.
  copied->parkedViewLinksData_.clear();  // the copy starts with links of its own, none yet
  copied->parent_ = parent_;
  copied->dataCollection_ = dataCollection_;
  return copied;
}

Data DisplayPane_DisplayManager::pasteboardData() const {
  return environment_.kinds().encode(*this);
}

std::unique_ptr<QMimeData> DisplayPane_DisplayManager::pasteboardWriter() const {
  auto data = std::make_unique<PromisedMimeData>();
  // Without a linkage type the caller still gets a mime object, only an empty one.
  if (linkageType().empty()) return data;
  // A drag does not keep the display alive. If it is gone when the data are asked for, the answer
  // is empty; otherwise the archive shows the state at that moment, not at the start of the drag.
  std::weak_ptr<const DisplayPane_DisplayManager> weak = weak_from_this();
  data->promise(pasteboardType(linkageType()), [weak]() -> QByteArray {
    std::shared_ptr<const DisplayPane_DisplayManager> manager = weak.lock();
    if (manager == nullptr) return {};
    const Data archive = manager->pasteboardData();
    return QByteArray(reinterpret_cast<const char*>(archive.data()), static_cast<qsizetype>(archive.size()));
  });
  return data;
}

}  // namespace tessivane
