// ObjectTableColumnLookup - whether a column identifier names an object table column: its URI part
// names an object of the context's store that still exists and has a name attribute. Malformed
// URIs, URIs of another store, of an unknown entity or of a deleted object name none. Runs on the
// context's queue (the main thread for tables).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

class ManagedObjectContext;

// The name of the object the column stands for ("" when its name is nil); none when the column is
// no object table column.
std::optional<std::string> objectNameOfTableColumn(ManagedObjectContext& context, std::string_view identifier);

}  // namespace tessivane
