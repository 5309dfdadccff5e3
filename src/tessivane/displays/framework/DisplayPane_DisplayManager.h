// DisplayPane_DisplayManager - the controller of a display pane, base of every display's manager.
// It keeps the display's links (or its link administrator's), archives the display's state as a
// typed record through the pane-kind registry, knows the data collection the display belongs to
// and marks the collection's saved panes as changed, deletes itself from its window with undo, and
// writes itself to the pasteboard as "DisplayPaneLinkage" for the linker's drag.
//
// Ownership: held by std::shared_ptr (the arrangement of its collection, undo closures, a zoom
// window); made by makeManager<T>(environment), with the environment the application lends its
// displays, so that the last owner deletes it later when it lets go inside an event. The pane is made on the first
// view() and owned by the manager; either side setting the other keeps both pointing at each other.
// "stateRelevantKeyChanged" has no storage: a subclass names the keys that affect it in keysAffectingValueForKey, and
// any change of them invalidates the display's state. Main thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/ViewLinks.h"
#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/Responder.h"

class QMimeData;

namespace tessivane {

class DataCollection;
class DisplayPane;
class DisplayPaneDelegateProtocol;
class KeyedArchiver;
class Link;
class KeyedUnarchiver;
class ManagedObject;
class ManagedObjectContext;
class PaneGridHost;
class UndoManager;

class DisplayPane_DisplayManager : public QObject,
                                   public Observable,
                                   public Responder,
                                   public std::enable_shared_from_this<DisplayPane_DisplayManager> {
public:
  static constexpr std::string_view className = "DisplayPane_DisplayManager";
  static constexpr std::string_view stateRelevantKeyChangedKey = "stateRelevantKeyChanged";
  static constexpr std::string_view linkageTypeName = "DisplayPaneLinkage";
  static constexpr std::string_view imageRepresentationKey = "imageRepresentation";
  // The view type the pane was made for, which chooses its pane class ("ChromSpectrumView").
  static constexpr std::string_view nibNameKey = "nibName";
  static constexpr std::string_view viewLinksDataKey = "viewLinksData";
  static constexpr std::string_view visibleViewsDataKey = "visibleViewsData";
  static constexpr std::string_view displayedDataBoundsKey = "displayedDataBounds";

  explicit DisplayPane_DisplayManager(std::string nibName = {});
  ~DisplayPane_DisplayManager() override;

  // ---- The pane ----
  // The pane, made by makeView() on the first call.
  DisplayPane* view();
  DisplayPane* viewIfLoaded() const;
  bool isViewLoaded() const { return !view_.isNull(); }
  // Keeps pane as the view (and tells the pane).
  void setView(DisplayPane* pane);
  const std::string& nibName() const { return nibName_; }
  // What the application lends the display, from the one that made it.
  const PaneEnvironment& environment() const;

  const RepresentedObject& representedObject() const { return representedObject_; }
  void setRepresentedObject(RepresentedObject object) { representedObject_ = std::move(object); }
  // The stored objects whose deletion takes the pane away: the represented stored object, when
  // there is one. Displays that show objects behind theirs (a spectrum's run) add them.
  virtual std::vector<ManagedObject*> dataObjects() const;
  PaneGridHost* parentViewController() const { return parent_; }
  // Managers that embed others hand the grid on to them, so that none keeps a grid that went.
  virtual void setParentViewController(PaneGridHost* parent) { parent_ = parent; }

  // ---- Links ----
  // The link administrator's links when the delegate names one, else the own.
  ViewLinks& viewLinks();
  const ViewLinks& viewLinks() const;
  void setViewLinks(ViewLinks links) { viewLinks_ = std::move(links); }
  // The list of links of a kind's name in viewLinks(), made when missing.
  LinkList& viewLinksNamed(std::string_view name);
  std::size_t numberOfLinks();
  // Whether the delegate lets a link of kind tie this display to other's pane (yes without one).
  bool allowsLink(std::int64_t kind, DisplayPane_DisplayManager& other);
  // Brings the pane controls showing this display's links up to date: the link administrator's
  // pane's when the delegate names one, else the own pane's (when loaded).
  void adjustPaneControls();
  // The restoration data of links read from an archive, kept until restoreLinks().
  const std::vector<Data>& parkedViewLinksData() const { return parkedViewLinksData_; }
  void setParkedViewLinksData(std::vector<Data> data) { parkedViewLinksData_ = std::move(data); }
  // Re-creates and registers, with their own kind and flag, the links of data (the parked data for
  // nullptr); data that name no display any more are dropped. The parked data go.
  virtual void restoreLinks(const std::vector<Data>* data);
  // Unregisters every link of the display (each list walked over a copy). With an undo manager,
  // Undo re-creates all of them, in both directions, from their restoration data.
  virtual void unlinkAllViewsWithUndo(UndoManager* undo);
  // Restoration data of the links this manager is the source of, for the archive; none without a
  // data collection.
  virtual std::vector<Data> linksRestorationData() const;

  // The data rectangle the display shows; displays linked by "XAxis" and "XYAxis" publish changes
  // of it under displayedDataBoundsKey. The base shows none (the zero rectangle).
  virtual Rect displayedDataBounds() const { return zeroRect; }
  // observed, tied to this display by link ("XAxis" or "XYAxis"), changed its displayed data
  // rectangle; a display that follows it takes the range over. The base does nothing.
  virtual void observeLinkedDisplayedDataBounds(Link& /*link*/, DisplayPane_DisplayManager& /*observed*/) {}

  // ---- State ----
  bool hasChanges() const { return hasChanges_; }
  // A manager that owns managers of its own clears theirs with its own.
  virtual void setHasChanges(bool changes) { hasChanges_ = changes; }
  bool couldNotBeRestored() const { return couldNotBeRestored_; }
  void setCouldNotBeRestored(bool failed) { couldNotBeRestored_ = failed; }
  DisplayPaneDelegateProtocol* delegate() const { return delegate_; }
  void setDelegate(DisplayPaneDelegateProtocol* delegate) { delegate_ = delegate; }
  const QImage& imageRepresentation() const { return imageRepresentation_; }
  void setImageRepresentation(QImage image) { imageRepresentation_ = std::move(image); }

  // The collection of the window showing the pane; else the represented object's own collection
  // (to-one "dataCollection", or the single member of a to-many "dataCollection" or
  // "dataCollections"); else the collection set by setDataCollection.
  DataCollection* dataCollection() const;
  // Also sets the represented object's to-one "dataCollection" when it has one.
  void setDataCollection(DataCollection* collection);
  // Marks the display's state changed and, unless the collection has changes of its own, marks the
  // collection changed so that the next save includes it.
  void invalidateState();
  // Before the main context saves: a changed display announces "visibleViewsData" of its
  // collection, so that the collection archives its displays again.
  void managedObjectContextWillSave();
  // Leaves the window: with an undo manager and a parent, Undo gives the collection back and
  // re-attaches the manager; then the collection is cleared and the manager leaves its parent.
  virtual void deleteWithUndo(UndoManager* undo);

  virtual std::string titleOfContent() const { return {}; }
  void updateViewsTitleOfContent();
  virtual bool hasMSMSChromatogramMenu() const { return false; }
  // What the content information of the pane says of the represented object.
  virtual std::string kindOfObject() const { return {}; }
  virtual std::string objectName() const { return {}; }

  // Hooks that subclasses fill; the base does nothing.
  virtual void mutateToViewController(DisplayPane_DisplayManager& /*other*/) {}
  virtual void zoomOfViewDidEnd() {}
  virtual void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& /*objects*/) {}
  virtual void setChromatogramHasWideSelection(bool /*wide*/) {}
  // The residue library was edited: panes that show sequences build their tables anew.
  virtual void residueLibraryDidChange() {}

  // ---- Archives and the pasteboard ----
  // The class name under which the pane-kind registry knows the manager.
  virtual std::string_view archiveTag() const { return className; }
  // Writes the display's typed state: the base writes the picture as PNG and the links' data.
  virtual void encodeState(KeyedArchiver& archiver) const;
  // Reads it back; an error leaves the manager marked as not restored by the caller.
  virtual Expected<void> decodeState(KeyedUnarchiver& unarchiver);
  // A copy through the manager's archive with a copy of the represented object and its own empty
  // links; added to the same parent. nullptr when the archive cannot be read back.
  std::shared_ptr<DisplayPane_DisplayManager> copy() const;
  // Mime data promising linkageType() with pasteboardData(), made only when asked for; no format
  // when the display offers no type.
  std::unique_ptr<QMimeData> pasteboardWriter() const;
  // The type the linker's drag carries; subclasses write their own linkage type, empty for none.
  virtual std::string_view linkageType() const { return linkageTypeName; }
  // What the drag carries under that type: the base carries the manager's archive.
  virtual Data pasteboardData() const;

  // ---- Responder ----
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}
  Responder* nextResponder() const override;

protected:
  // Makes the pane; the base makes a plain DisplayPane.
  virtual DisplayPane* makeView();
  // Subscribes to the own "stateRelevantKeyChanged" and the main context's will-save; called by
  // makeManager once the manager is owned.
  void startObserving();
  // Called by makeManager once the manager has its environment, before it starts observing: a
  // display that holds displays of its own from the start, or follows the main context itself,
  // sets them up here. The base does nothing.
  virtual void awakeInEnvironment() {}
  // For decoding, before the pane is made.
  void setNibName(std::string nib) { nibName_ = std::move(nib); }

private:
  template <typename T, typename... Arguments>
  friend std::shared_ptr<T> makeManager(const PaneEnvironment& environment, Arguments&&... arguments);
  template <typename T, typename... Arguments>
  friend std::shared_ptr<T> makePartManager(const DisplayPane_DisplayManager& owner, Arguments&&... arguments);

  PaneEnvironment environment_;
  bool hasEnvironment_ = false;
  std::string nibName_;
  RepresentedObject representedObject_;
  QPointer<DisplayPane> view_;
  PaneGridHost* parent_ = nullptr;
  ViewLinks viewLinks_;
  std::vector<Data> parkedViewLinksData_;
  bool hasChanges_ = false;
  bool couldNotBeRestored_ = false;
  DisplayPaneDelegateProtocol* delegate_ = nullptr;
  ManagedObjectHandle dataCollection_;
  QImage imageRepresentation_;
  Subscription stateObservation_;
  Subscription willSaveObservation_;
};

// Deletes a manager at once, or later when its last owner lets go inside an event (a deletion in
// the middle of a signal or an event handler of its own pane).
void deleteDisplayManager(DisplayPane_DisplayManager* manager);

template <typename T, typename... Arguments>
std::shared_ptr<T> makeManager(const PaneEnvironment& environment, Arguments&&... arguments) {
  std::shared_ptr<T> manager(new T(std::forward<Arguments>(arguments)...),
                             [](T* made) { deleteDisplayManager(made); });
  manager->environment_ = environment;
  manager->hasEnvironment_ = true;
  static_cast<DisplayPane_DisplayManager&>(*manager).awakeInEnvironment();
  manager->startObserving();
  return manager;
}

// A manager that is a part of owner's display (a curve laid over a spectrum): owner's environment,
// and no observation of its own state or of the context's saves, which owner archives.
template <typename T, typename... Arguments>
std::shared_ptr<T> makePartManager(const DisplayPane_DisplayManager& owner, Arguments&&... arguments) {
  auto manager = std::make_shared<T>(std::forward<Arguments>(arguments)...);
  manager->environment_ = owner.environment();
  manager->hasEnvironment_ = true;
  return manager;
}

}  // namespace tessivane
