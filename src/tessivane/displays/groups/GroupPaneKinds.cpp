/*
 * Registers how a stored search join or protein group gets its pane manager. Each of the four
 * factories checks the object's exact class and the view type in the context, and returns null
 * when the request is not its own. For each class the two view tests are opposites: the peptide
 * view goes to one manager and everything else to the other. No request is therefore claimed by
 * two of these factories, and their order among themselves doesn't decide the result.
 */
#include "tessivane/displays/groups/GroupPaneKinds.h"

#include <string>
#include <string_view>
#include <typeinfo>

#include "stored/DatabaseSearchJoin.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"

namespace tessivane {
namespace {

bool asksForView(const Value::Dictionary& context, std::string_view viewType) {
  // A missing key, a value that is not a string and a different view type all give false. The
  // string pointer is tested before it is read.
  const auto found = context.find(std::string(PaneKindRegistry::viewTypeKey));
  return found != context.end() && found->second.stringValue() != nullptr && *found->second.stringValue() == viewType;
}

// The object itself when it is exactly of class Group (not of a subclass).
template <typename Group>
Group* exactly(const RepresentedObject& dataObject) {
  auto* group = dataObject.storedObject.as<Group>();
  // typeid gives the object's real class here, so a subclass is turned down although the cast
  // accepts it. The null test must come first, because typeid on a dereferenced null pointer
  // throws.
  return group != nullptr && typeid(*group) == typeid(Group) ? group : nullptr;
}

}  // namespace

void registerGroupPaneKinds(PaneKindRegistry& registry) {
  // The join's peptide pane leaves the join out of the collection's search groups.
  registerManagerKind<DatabaseSearchJoinPeptide_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& context) -> PaneKind::Manager {
        DatabaseSearchJoin* join = exactly<DatabaseSearchJoin>(dataObject);
        // The view must be asked for by name. A context without a view type fails here and is
        // taken by the next factory.
        if (join == nullptr || !asksForView(context, DatabaseSearchJoinPeptide_DisplayManager::peptideViewNib))
          return nullptr;
        return makeManager<DatabaseSearchJoinPeptide_DisplayManager>(environment, join);
      }});
  // Any other view of a join is the pane of its searches and proteins over its peptides.
  registerManagerKind<DatabaseSearchJoin_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& context) -> PaneKind::Manager {
        DatabaseSearchJoin* join = exactly<DatabaseSearchJoin>(dataObject);
        // This is the reverse of the test above and must name the same view. If they differed, a
        // view could be claimed by both factories or by neither.
        if (join == nullptr || asksForView(context, DatabaseSearchJoinPeptide_DisplayManager::peptideViewNib))
          return nullptr;
        return makeManager<DatabaseSearchJoin_DisplayManager>(environment, join);
      }});
  registerManagerKind<ProteinGroupPeptide_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& context) -> PaneKind::Manager {
        ProteinGroup* group = exactly<ProteinGroup>(dataObject);
        if (group == nullptr || !asksForView(context, ProteinGroupPeptide_DisplayManager::peptideViewNib))
          return nullptr;
        return makeManager<ProteinGroupPeptide_DisplayManager>(environment, group);
      }});
  // Any other view of a protein group is the pane of its proteins over its peptides.
  registerManagerKind<ProteinGroup_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& context) -> PaneKind::Manager {
        ProteinGroup* group = exactly<ProteinGroup>(dataObject);
        // A protein group opened without a view type ends up here, since asksForView() is then
        // false.
        if (group == nullptr || asksForView(context, ProteinGroupPeptide_DisplayManager::peptideViewNib))
          return nullptr;
        return makeManager<ProteinGroup_DisplayManager>(environment, group);
      }});
}

}  // namespace tessivane
