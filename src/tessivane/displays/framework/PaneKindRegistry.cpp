#include "tessivane/displays/framework/PaneKindRegistry.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

PaneKindRegistry& PaneKindRegistry::shared() {
  static PaneKindRegistry registry;
  return registry;
}

void PaneKindRegistry::add(PaneKind kind) {
  std::string tag = kind.tag;
  if (!kinds_.contains(tag)) order_.push_back(tag);
  kinds_.insert_or_assign(std::move(tag), std::move(kind));
}

const PaneKind* PaneKindRegistry::kind(std::string_view tag) const {
  auto found = kinds_.find(tag);
  return found != kinds_.end() ? &found->second : nullptr;
}

std::shared_ptr<DisplayPane_DisplayManager> PaneKindRegistry::newViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                                           const Value::Dictionary& context) const {
  for (const std::string& tag : order_) {
    const PaneKind& candidate = kinds_.at(tag);
    if (!candidate.factory) continue;
    if (auto manager = candidate.factory(dataObject, context)) return manager;
  }
  return nullptr;
}

Data PaneKindRegistry::encode(const DisplayPane_DisplayManager& manager) const {
  KeyedArchiver archiver;
  const PaneKind* known = kind(manager.archiveTag());
  archiver.encodeString(classKey, manager.archiveTag());
  archiver.encodeInteger(versionKey, known != nullptr ? known->version : 1);
  manager.encodeState(archiver);
  return archiver.encodedData();
}

namespace {

std::shared_ptr<DisplayPane_DisplayManager> notRestoredManager(const std::string& why) {
  logWarning(displaysLogCategory, "A display could not be restored: " + why);
  auto manager = makeManager<DisplayPane_DisplayManager>();
  manager->setCouldNotBeRestored(true);
  return manager;
}

}  // namespace

std::shared_ptr<DisplayPane_DisplayManager> PaneKindRegistry::decode(std::span<const std::uint8_t> archive) const {
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archive);
  if (!unarchiver) return notRestoredManager(unarchiver.error().message());
  Expected<std::string> tag = unarchiver->decodeString(classKey);
  if (!tag) return notRestoredManager(tag.error().message());
  const PaneKind* known = kind(*tag);
  if (known == nullptr || !known->makeEmpty) return notRestoredManager("unknown display class \"" + *tag + "\"");
  Expected<std::int64_t> version = unarchiver->decodeInteger(versionKey);
  if (!version) return notRestoredManager(version.error().message());
  if (*version != known->version)
    return notRestoredManager("version " + std::to_string(*version) + " of \"" + *tag + "\" is not " + std::to_string(known->version));
  std::shared_ptr<DisplayPane_DisplayManager> manager = known->makeEmpty();
  if (Expected<void> decoded = manager->decodeState(*unarchiver); !decoded) {
    std::shared_ptr<DisplayPane_DisplayManager> failed = notRestoredManager(decoded.error().message());
    return failed;
  }
  return manager;
}

}  // namespace tessivane
