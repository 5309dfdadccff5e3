// PaneEnvironment - what the application lends every display manager: the main context whose saves
// the managers follow and in which the URIs of archives and drags resolve, the kinds of display
// from which a manager makes or reads back the displays it holds, the starter through which a pane
// runs its operations, the runner of its exports' save panels, the opener of the web addresses it
// shows, the application's export actions, its residue library window, its window services
// (the windows the panes live in and open, the panels and sheets they show), its main queue and
// the timers the panes' delayed work waits on. The pane-kind
// registry's factory hands it to each manager it makes, and a manager hands its own to the
// managers it makes itself; the application builds one when it opens its store, each test one for
// its fixture.
//
// A small value: copies name the same context and registry, which outlive every manager. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

class QUrl;

namespace tessivane {

class DelayedTaskScheduler;
class DisplayPane_DisplayManager;
class ExportActions;
class ManagedObject;
class MainQueue;
class ManagedObjectContext;
class Operation;
class PaneKindRegistry;
class PaneRequests;
class ProcessServices;
class ResidueLibraryWindowOpener;
class SavePanelWithAccessory;
class WindowServices;
struct RepresentedObject;

struct PaneEnvironment {
  using OperationStarter = std::function<void(std::shared_ptr<Operation> operation, std::shared_ptr<Operation> completion)>;
  using URLOpener = std::function<void(const QUrl& url)>;
  using SavePanelRunner = std::function<void(SavePanelWithAccessory& panel, std::function<void(bool ok)> ended)>;

  // The main context; nullptr for displays outside a store.
  ManagedObjectContext* mainContext = nullptr;
  // The kinds of display; nullptr: the application's (PaneKindRegistry::shared()).
  const PaneKindRegistry* paneKinds = nullptr;
  // Queues an operation and its completion (tests keep them); none: startOperation queues them on
  // the main queue and the program's default queue.
  OperationStarter operationStarter{};
  // Opens a web address (tests keep them); none: openURL hands it to the desktop's browser.
  URLOpener urlOpener{};
  // Runs a save panel of an export (tests answer them); none: runSavePanel opens it as a sheet.
  SavePanelRunner savePanelRunner{};
  // The application's exports of runs, search results, ion groups and spectra (each asks for its
  // file first); nullptr: the panes offer none.
  ExportActions* exportActions = nullptr;
  // The residue library window; nullptr: a pane asks along its responder chain for it.
  ResidueLibraryWindowOpener* residueLibraryWindow = nullptr;
  // The windows the panes live in and open; nullptr: panes outside the application's windows, which
  // open no windows, panels or sheets of the application.
  WindowServices* windowServices = nullptr;
  // What the panes hand their drops and gestures on to; nullptr: the store's own (StorePaneRequests).
  const PaneRequests* paneRequests = nullptr;
  // The queue of the main thread the panes' completions and next turns run on; nullptr: the
  // application's (MainQueue::shared()).
  MainQueue* mainQueue = nullptr;
  // The timers the panes' delayed work waits on (the rest of the wheel, the end of a resize, a
  // gesture's pause; tests run them when they choose); nullptr: each manager's own timers of the
  // event loop.
  DelayedTaskScheduler* delayedTasks = nullptr;

  const PaneKindRegistry& kinds() const;
  MainQueue& mainThreadQueue() const;
  const PaneRequests& requests() const;
  // Starts operation with completion after it: through operationStarter when there is one, else
  // completion on mainThreadQueue() and then operation on the default queue of services. An error
  // when the dependency cannot be added or a queue refuses (operation is then cancelled).
  Expected<void> startOperation(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                const std::shared_ptr<Operation>& completion) const;
  void openURL(const QUrl& url) const;
  // Runs panel through savePanelRunner, or opens it as a sheet on its window; ended(ok) follows.
  void runSavePanel(SavePanelWithAccessory& panel, std::function<void(bool ok)> ended) const;
  static void openSavePanelAsSheet(SavePanelWithAccessory& panel, std::function<void(bool ok)> ended);
  // The object of the main context that uri names, or nullptr (StoredObjectURI).
  ManagedObject* objectOfURI(std::string_view uri) const;
  // A manager read back from its archive, in this environment; never nullptr (PaneKindRegistry::decode).
  std::shared_ptr<DisplayPane_DisplayManager> decodePane(std::span<const std::uint8_t> archive) const;
  // A manager from the display factory for dataObject and context, in this environment, or nullptr.
  std::shared_ptr<DisplayPane_DisplayManager> newPaneForDataObject(const RepresentedObject& dataObject,
                                                                   const Value::Dictionary& context) const;
};

}  // namespace tessivane
