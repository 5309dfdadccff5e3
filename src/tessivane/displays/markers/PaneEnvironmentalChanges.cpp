/*
 * Queues the registration of the observer for a later turn of the main queue and keeps the
 * resulting subscription in a slot owned by this object.
 */
#include "tessivane/displays/markers/PaneEnvironmentalChanges.h"

#include <string>

#include <QtCore/QPointer>

#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/displays/framework/DisplayPane.h"

namespace tessivane {

PaneEnvironmentalChanges::PaneEnvironmentalChanges(DisplayPane& pane, MainQueue& mainQueue)
    : subscription_(std::make_shared<Subscription>()) {
  QPointer<DisplayPane> guarded(&pane);
  std::weak_ptr<Subscription> held = subscription_;
  // The block holds the slot weakly: a strong pointer would keep it alive after the pane had gone.
  mainQueue.post([guarded, held] {
    const std::shared_ptr<Subscription> subscription = held.lock();
    if (subscription == nullptr || guarded == nullptr) return;
    *subscription = NotificationCenter::defaultCenter().addObserver(
        std::string(notification), nullptr, [guarded](const Notification&) {
          if (guarded != nullptr) guarded->regenerateSelfAfterEnvironmentalChange();
        });
  });
}

}  // namespace tessivane
