// RuvTxtRowProvider - ruvTxtRows: appends the ruvTxt lines of a stored object and of the objects
// its entity carries along to a document's record.
//
// The generic provider writes the object's own line (its attribute cells and its entry's extra
// cells under its entity's columns), then for each relationship of its entry the lines of the
// members, each member's line naming the object's entity as its container and the relationship.
//
// Call on the thread of the object's context.
#pragma once

#include <string_view>

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class ManagedObject;
class RuvTxtBlocks;

// The lines of object by its entity's registered row provider, else by the generic one.
void appendRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

// The generic provider; entry may be nullptr (the object's line alone).
void appendGenericRuvTxtRows(ManagedObject& object, const ExchangeEntity* entry, RuvTxtContainment containment,
                             RuvTxtBlocks& blocks);

// The object's own line: its attribute rows with the extra cells of entry (may be nullptr). Tabs
// and carriage returns replaced in its texts are counted in one log line for the object.
void appendRuvTxtObjectLine(ManagedObject& object, const ExchangeEntity* entry, RuvTxtContainment containment,
                            RuvTxtBlocks& blocks);

// The lines of the members of one to-many relationship of object, in the set's order. The first
// member's header row is merged before any member's lines are made, so that the members' columns
// follow those known so far, ahead of the columns of whatever lies below the members.
void appendRuvTxtMembers(ManagedObject& object, std::string_view relationship, RuvTxtBlocks& blocks);

}  // namespace tessivane
