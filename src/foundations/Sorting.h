// Sorting - orderings of stored objects by their object IDs and by the row numbers in their URIs.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace tessivane {

class ManagedObject;

// The first run of decimal digits in the last path component of the object's URI ("p42" gives
// 42); 0 when there is none.
std::int64_t sqlRowNumber(const ManagedObject& object);
// Orders by the object IDs: store, entity name, then primary key. The same objects come in the same
// order in every run (an ID's hash depends on where its entity lies in memory, so it cannot order).
std::strong_ordering compareObjectID(const ManagedObject& object, const ManagedObject& other);
// Orders by sqlRowNumber, compared as unsigned numbers.
std::strong_ordering compareSQLRowNumber(const ManagedObject& object, const ManagedObject& other);

// The row number of a URI text, for IDs that travel as text.
std::int64_t sqlRowNumberOfURI(std::string_view uri);

}  // namespace tessivane
