// RuvTxtRowProvider - ruvTxtRows: the ruvTxt lines of a stored object and of those below it.
#include "exchange/RuvTxtRowProvider.h"

#include <fmt/core.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObject.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvXMLElementBuilder.h"

namespace tessivane {

// Turns an object and what hangs below it into lines by recursion. Each object goes to its
// entity's registered provider or to the generic one, which writes the object's own line and then
// its members' lines. Each member comes back in through appendRuvTxtRows, so providers can be
// mixed at any depth. All calls add to the same blocks, which makes the order of the calls matter.
void appendRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks) {
  const ExchangeEntity* entry = ExchangeRegistry::of(object.managedObjectContext()).entry(object.entity());
  if (entry != nullptr && entry->rowProvider) entry->rowProvider(object, containment, blocks);
  else appendGenericRuvTxtRows(object, entry, containment, blocks);
}

void appendGenericRuvTxtRows(ManagedObject& object, const ExchangeEntity* entry, RuvTxtContainment containment,
                             RuvTxtBlocks& blocks) {
  appendRuvTxtObjectLine(object, entry, containment, blocks);
  // Without an entry no relationships are known, so the walk ends at this object.
  if (entry == nullptr) return;
  for (const std::string& relationship : entry->ruvTxtRelationships) appendRuvTxtMembers(object, relationship, blocks);
}

void appendRuvTxtObjectLine(ManagedObject& object, const ExchangeEntity* entry, RuvTxtContainment containment,
                            RuvTxtBlocks& blocks) {
  RuvTxtAttributeRows rows = ruvTxtAttributeRows(object);
  // The extra cells are added before the count is tested and the line appended, so that whatever
  // they change in rows reaches both.
  if (entry != nullptr && entry->extraRuvTxtCells) entry->extraRuvTxtCells(object, rows);
  if (rows.replacedCharacters > 0) {
    logWarning(exchangeLogCategory,
               fmt::format("{}: {} tabs or carriage returns in its texts are written to ruvTxt as blanks",
                           object.objectID().uriRepresentation(), rows.replacedCharacters));
  }
  blocks.appendLine(rows.entityName, containment.container, containment.relationship, rows.entityName, rows.headerRow,
                    std::move(rows.valueRow));
}

void appendRuvTxtMembers(ManagedObject& object, std::string_view relationship, RuvTxtBlocks& blocks) {
  Expected<PropertyValue> members = object.valueForKey(relationship);
  // The pointer is null both for a failed read and for a value of another kind; the warning below
  // tells the two apart. Otherwise it leads into members, which must live until the loop is done.
  const ObjectList* list = members ? std::get_if<ObjectList>(&*members) : nullptr;
  if (list == nullptr) {
    // A registration that names no to-many relationship of the entity, or members that cannot be read.
    logWarning(
        exchangeLogCategory,
        fmt::format("{}: the relationship \"{}\" is not written: {}", object.objectID().uriRepresentation(),
                    relationship, members ? std::string("it is no to-many relationship") : members.error().message()));
    // Only this relationship is skipped: the object's own line stands, and the caller goes on with
    // the next relationship.
    return;
  }
  // front() below needs at least one member; an empty relationship adds neither lines nor columns.
  if (list->empty()) return;
  const EntityDescription& firstEntity = list->front()->entity();
  blocks.mergeHeaderRow(ruvTxtHeaderRow(firstEntity), exchangeEntityName(firstEntity));
  // One containment serves all the members: it names this object's entity, not the object itself.
  RuvTxtContainment containment{exchangeEntityName(object.entity()), relationship};
  // For members B1 and B2 that each carry a C, the calls run B1, its C, B2, its C, so each
  // member's subtree is finished before the next member starts.
  for (ManagedObject* member : *list) appendRuvTxtRows(*member, containment, blocks);
}

}  // namespace tessivane
