/*
 * Settles at each call whether a pane is served by what its environment names or by a default: a
 * null pointer or an empty function selects the default, so a test need set only the fields it
 * wants to replace. Resolving URIs and making managers is passed on, with the environment's own
 * context or the environment itself. Starting an operation is the one task here with an order to
 * keep.
 */
#include "tessivane/displays/framework/PaneEnvironment.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include "foundations/ProcessServices.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/StorePaneRequests.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/ui/SavePanelWithAccessory.h"

namespace tessivane {

const PaneKindRegistry& PaneEnvironment::kinds() const {
  return paneKinds != nullptr ? *paneKinds : PaneKindRegistry::shared();
}

MainQueue& PaneEnvironment::mainThreadQueue() const {
  return mainQueue != nullptr ? *mainQueue : MainQueue::shared();
}

const PaneRequests& PaneEnvironment::requests() const {
  // The store's requests keep nothing of their own: one serves every environment that names none.
  static const StorePaneRequests storeRequests;
  return paneRequests != nullptr ? *paneRequests : storeRequests;
}

Expected<void> PaneEnvironment::startOperation(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                               const std::shared_ptr<Operation>& completion) const {
  // The dependency is added before either operation is queued or handed to a starter; added later,
  // it could miss an operation that had already run, and the completion might start too early.
  if (Expected<void> depends = completion->addDependency(operation); !depends) return depends;
  if (operationStarter) {
    operationStarter(operation, completion);
    return {};
  }
  if (Expected<void> added = mainThreadQueue().addOperation(completion); !added) return added;
  if (Expected<void> added = services.defaultQueue().addOperation(operation); !added) {
    // The completion already waits on the main queue at this point, so the refused operation is
    // cancelled and not left pending ahead of it. If the completion is the one refused, the
    // operation has not been queued at all.
    operation->cancel();
    return added;
  }
  return {};
}

void PaneEnvironment::openURL(const QUrl& url) const {
  if (urlOpener) urlOpener(url);
  else QDesktopServices::openUrl(url);
}

void PaneEnvironment::runSavePanel(SavePanelWithAccessory& panel, std::function<void(bool ok)> ended) const {
  if (savePanelRunner) savePanelRunner(panel, std::move(ended));
  else openSavePanelAsSheet(panel, std::move(ended));
}

void PaneEnvironment::openSavePanelAsSheet(SavePanelWithAccessory& panel, std::function<void(bool ok)> ended) {
  // open returns at once, and ended runs later, when the panel finishes, with false for any result
  // but Accepted. ended must hold a function, since calling an empty one throws.
  QObject::connect(&panel, &QDialog::finished, &panel, [ended = std::move(ended)](int result) { ended(result == QDialog::Accepted); });
  panel.open();
}

ManagedObject* PaneEnvironment::objectOfURI(std::string_view uri) const {
  // The namespace is needed: the bare name would find this member, which takes no context, and
  // hide the free function.
  return tessivane::objectOfURI(mainContext, uri);
}

std::shared_ptr<DisplayPane_DisplayManager> PaneEnvironment::decodePane(std::span<const std::uint8_t> archive) const {
  return kinds().decode(*this, archive);
}

std::shared_ptr<DisplayPane_DisplayManager> PaneEnvironment::newPaneForDataObject(
    const RepresentedObject& dataObject, const Value::Dictionary& context) const {
  return kinds().newViewControllerForDataObject(*this, dataObject, context);
}

}  // namespace tessivane
