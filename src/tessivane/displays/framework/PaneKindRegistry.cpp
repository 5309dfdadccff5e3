/*
 * Turns data objects and archives into display managers by looking up what was registered under a
 * manager class, nib, model type or class name. For a data object, its class lineage and view type
 * pick a row of the factory table, and that row's manager class is the tag of the kind whose
 * factory runs. An object whose classes no row names is offered to the kinds in order of
 * registration instead. Archives carry a tag and version, which decode checks before the manager
 * reads its own state. Registration has to come before lookups, which otherwise answer null, false
 * or a placeholder manager.
 */
#include "tessivane/displays/framework/PaneKindRegistry.h"

#include <algorithm>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneEnvironment.h"

namespace tessivane {

PaneKindRegistry& PaneKindRegistry::shared() {
  static PaneKindRegistry registry;
  return registry;
}

void PaneKindRegistry::add(PaneKind kind) {
  // Copied out first, because the kind itself is moved into the map under this key.
  std::string tag = kind.tag;
  // Tested before the insert, so a replaced kind keeps its first place in the order and its tag is
  // not listed twice.
  if (!kinds_.contains(tag)) order_.push_back(tag);
  kinds_.insert_or_assign(std::move(tag), std::move(kind));
}

// The pointer leads into the map, so it stays valid while further kinds are added; replacing the
// kind overwrites the object it points to.
const PaneKind* PaneKindRegistry::kind(std::string_view tag) const {
  auto found = kinds_.find(tag);
  return found != kinds_.end() ? &found->second : nullptr;
}

PaneKindRegistry::PaneKindRegistry() : rows_(PaneFactoryTable::collectionRows()) {}

void PaneKindRegistry::addRow(PaneFactoryRow row) {
  // addedRows_ marks where the added rows end: with A added before the collection's C1 and C2,
  // adding B gives A, B, C1, C2. The insert shifts or reallocates the rows, so row pointers handed
  // out earlier, by rowFor or in a MadePane, do not survive it.
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(addedRows_), std::move(row));
  ++addedRows_;
}

void PaneKindRegistry::registerModelClass(std::type_index type, std::vector<std::string> lineage) {
  modelLineages_.insert_or_assign(type, std::move(lineage));
}

void PaneKindRegistry::registerKindTest(std::string className, std::function<bool(const DisplayPane_DisplayManager&)> test) {
  kindTests_.insert_or_assign(std::move(className), std::move(test));
}

bool PaneKindRegistry::isKindOf(const DisplayPane_DisplayManager& manager, std::string_view className) const {
  auto found = kindTests_.find(className);
  // An empty function counts as no test; calling one would throw.
  return found != kindTests_.end() && found->second && found->second(manager);
}

void PaneKindRegistry::registerPaneMaker(std::string nib, PaneMaker maker) {
  paneMakers_.insert_or_assign(std::move(nib), std::move(maker));
}

const PaneKindRegistry::PaneMaker* PaneKindRegistry::paneMaker(std::string_view nib) const {
  auto found = paneMakers_.find(nib);
  // A nib registered with an empty maker answers nullptr, so a caller can call whatever it gets.
  return found != paneMakers_.end() && found->second ? &found->second : nullptr;
}

std::vector<std::string> PaneKindRegistry::classLineage(const RepresentedObject& dataObject) const {
  std::vector<std::string> lineage;
  if (const ManagedObject* object = dataObject.storedObject.get()) {
    // Walks from the object's own entity up to the root, so the most specific class comes first;
    // an entity without a class name goes by its entity name.
    for (const EntityDescription* entity = &object->entity(); entity != nullptr; entity = entity->parentEntity())
      lineage.push_back(entity->managedObjectClassName().empty() ? entity->name() : entity->managedObjectClassName());
  } else if (dataObject.model != nullptr && dataObject.modelType != nullptr) {
    // A model type that was never registered leaves the lineage empty, which makes makePane offer
    // the object to the kinds in turn.
    if (auto found = modelLineages_.find(std::type_index(*dataObject.modelType)); found != modelLineages_.end())
      lineage = found->second;
  }
  return lineage;
}

namespace {

// The result refers to the string held in context and must not outlive it. A missing key and a
// value that is not a string both count as no view type.
std::optional<std::string_view> viewTypeOf(const Value::Dictionary& context) {
  auto found = context.find(std::string(PaneKindRegistry::viewTypeKey));
  if (found == context.end() || found->second.stringValue() == nullptr) return std::nullopt;
  return std::string_view(*found->second.stringValue());
}

// A data graph pane takes its axis titles from the context, "x-Axis" and "y-Axis" when it has none.
Value::Dictionary withGraphDefaults(const PaneFactoryRow& row, Value::Dictionary context) {
  if (row.nib != PaneFactoryTable::dataGraphNib) return context;
  // try_emplace leaves a title that is already present alone, even an empty one; context is a
  // copy, so the caller's dictionary stays as it was.
  context.try_emplace(std::string(PaneFactoryTable::xAxisLabelKey), Value(std::string(PaneFactoryTable::defaultXAxisLabel)));
  context.try_emplace(std::string(PaneFactoryTable::yAxisLabelKey), Value(std::string(PaneFactoryTable::defaultYAxisLabel)));
  return context;
}

}  // namespace

const PaneFactoryRow* PaneKindRegistry::rowFor(const RepresentedObject& dataObject, const Value::Dictionary& context) const {
  return PaneFactoryTable::rowFor(classLineage(dataObject), viewTypeOf(context), rows_);
}

MadePane PaneKindRegistry::makePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                    const Value::Dictionary& context) const {
  if (dataObject.isNil()) return {};
  const std::vector<std::string> lineage = classLineage(dataObject);
  // Tells a class the table does not name from one it names without a fitting row. The first goes
  // on to the loop over the kinds, while the second gives no display, so no other kind can show an
  // object the table has declined.
  const bool tableKnowsTheClass = std::any_of(lineage.begin(), lineage.end(), [this](const std::string& className) {
    return PaneFactoryTable::namesClass(rows_, className);
  });
  if (tableKnowsTheClass) {
    const PaneFactoryRow* row = PaneFactoryTable::rowFor(lineage, viewTypeOf(context), rows_);
    const PaneKind* maker = row != nullptr ? kind(row->managerClass) : nullptr;
    if (maker == nullptr || !maker->factory) return {};
    // The factory gets the context with the row's defaults filled in; the loop below passes the
    // caller's context unchanged.
    auto manager = maker->factory(environment, dataObject, withGraphDefaults(*row, context));
    return manager != nullptr ? MadePane{std::move(manager), row} : MadePane{};
  }
  // The first factory to return a manager wins, so registration order decides between kinds that
  // could show the same object. Looking up with at() cannot fail, since add puts each tag in both
  // containers and nothing removes one.
  for (const std::string& tag : order_) {
    const PaneKind& candidate = kinds_.at(tag);
    if (!candidate.factory) continue;
    if (auto manager = candidate.factory(environment, dataObject, context))
      return MadePane{std::move(manager), nullptr};
  }
  return {};
}

std::shared_ptr<DisplayPane_DisplayManager> PaneKindRegistry::newViewControllerForDataObject(
    const PaneEnvironment& environment, const RepresentedObject& dataObject, const Value::Dictionary& context) const {
  return makePane(environment, dataObject, context).manager;
}

std::shared_ptr<DisplayPane_DisplayManager> PaneKindRegistry::recoveredPane(const PaneEnvironment& environment,
                                                                            std::string_view managerClass,
                                                                            std::string_view nib,
                                                                            const RepresentedObject& member) const {
  const PaneKind* maker = kind(managerClass);
  if (maker == nullptr) return nullptr;
  // A recover function has the last word: when it returns nullptr, the factory is not asked as
  // well.
  if (maker->recover) return maker->recover(environment, member, nib);
  if (!maker->factory) return nullptr;
  // The empty context names no view type, and nib is not passed on, so the factory chooses by the
  // member alone.
  return maker->factory(environment, member, Value::Dictionary{});
}

Data PaneKindRegistry::encode(const DisplayPane_DisplayManager& manager) const {
  KeyedArchiver archiver;
  const PaneKind* known = kind(manager.archiveTag());
  archiver.encodeString(classKey, manager.archiveTag());
  // A manager whose tag is not registered is written as version 1.
  archiver.encodeInteger(versionKey, known != nullptr ? known->version : 1);
  // The state goes into the same archiver as the tag and version, so encodeState must keep off the
  // keys "class" and "version".
  manager.encodeState(archiver);
  return archiver.encodedData();
}

namespace {

// Shared ending of decode's failures: the reason goes to the log, and the caller gets a marked
// plain manager in place of an error.
std::shared_ptr<DisplayPane_DisplayManager> notRestoredManager(const PaneEnvironment& environment,
                                                               const std::string& why) {
  logWarning(displaysLogCategory, "A display could not be restored: " + why);
  auto manager = makeManager<DisplayPane_DisplayManager>(environment);
  manager->setCouldNotBeRestored(true);
  return manager;
}

}  // namespace

std::shared_ptr<DisplayPane_DisplayManager> PaneKindRegistry::decode(const PaneEnvironment& environment,
                                                                     std::span<const std::uint8_t> archive) const {
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archive);
  if (!unarchiver) return notRestoredManager(environment, unarchiver.error().message());
  Expected<std::string> tag = unarchiver->decodeString(classKey);
  if (!tag) return notRestoredManager(environment, tag.error().message());
  const PaneKind* known = kind(*tag);
  // A kind that is registered but cannot make an empty manager is treated like an unknown one, as
  // there is nothing to decode into.
  if (known == nullptr || !known->makeEmpty)
    return notRestoredManager(environment, "unknown display class \"" + *tag + "\"");
  Expected<std::int64_t> version = unarchiver->decodeInteger(versionKey);
  if (!version) return notRestoredManager(environment, version.error().message());
  // Only an exact match is read: a kind at version 2 refuses archives of version 1 and of version
  // 3. Raising a kind's version therefore turns its existing archives into placeholders.
  if (*version != known->version)
    return notRestoredManager(environment, "version " + std::to_string(*version) + " of \"" + *tag + "\" is not " +
                                               std::to_string(known->version));
  std::shared_ptr<DisplayPane_DisplayManager> manager = known->makeEmpty(environment);
  if (Expected<void> decoded = manager->decodeState(*unarchiver); !decoded) {
    // decodeState may have filled part of the manager before failing, so that one is dropped and a
    // fresh placeholder returned.
    std::shared_ptr<DisplayPane_DisplayManager> failed = notRestoredManager(environment, decoded.error().message());
    return failed;
  }
  return manager;
}

}  // namespace tessivane
