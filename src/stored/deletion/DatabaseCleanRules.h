// DatabaseCleanRules - which objects of an entity the store clean-up deletes as orphans: those that
// belong to no owner any more (a data collection, a run, a search result, a group) and are not
// kept in the library's object store.
#pragma once

#include <optional>
#include <string_view>

#include "platform/store/Predicate.h"

namespace tessivane {

// The rule of exactly this entity (sub-entities have rules of their own); none for an entity the
// clean-up never touches (runs, collections, search results, ion groups, ...).
std::optional<Predicate> databaseCleanRule(std::string_view entityName);

}  // namespace tessivane
