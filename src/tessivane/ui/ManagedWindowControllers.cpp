/*
 * Two independent maps keep controllers and owners, so one key may have an entry in both.
 * Controllers are only watched through QPointer and must be owned elsewhere, whereas an owner
 * shares in the lifetime of its object.
 */
#include "tessivane/ui/ManagedWindowControllers.h"

namespace tessivane {

void ManagedWindowControllers::setController(std::string_view key, QObject* controller) {
  if (controller == nullptr) {
    if (auto kept = controllers_.find(key); kept != controllers_.end()) controllers_.erase(kept);
    return;
  }
  controllers_.insert_or_assign(std::string(key), QPointer<QObject>(controller));
}

QObject* ManagedWindowControllers::controller(std::string_view key) const {
  auto kept = controllers_.find(key);
  return kept != controllers_.end() ? kept->second.data() : nullptr;
}

void ManagedWindowControllers::setOwner(std::string_view key, std::shared_ptr<void> owner) {
  if (owner == nullptr) {
    if (auto kept = owners_.find(key); kept != owners_.end()) owners_.erase(kept);
    return;
  }
  // Replacing an entry releases the previous owner, which destroys it if this was the last
  // reference.
  owners_.insert_or_assign(std::string(key), std::move(owner));
}

std::shared_ptr<void> ManagedWindowControllers::owner(std::string_view key) const {
  auto kept = owners_.find(key);
  return kept != owners_.end() ? kept->second : nullptr;
}

}  // namespace tessivane
