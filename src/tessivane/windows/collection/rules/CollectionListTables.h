// CollectionListTables - what the two tables of a collection's list show and accept: their column
// identifiers, the drag types each registers for drops onto its rows, the kinds of rows that can be
// dragged out and the pasteboard types they write, the help of the tables, the tool tip of the
// "Add View" column, which clicked row a button click concerns, and what deleting a row does.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/DeleteRule.h"
#include "tessivane/ui/rules/AssistantEntry.h"

namespace tessivane {
class ManagedObject;
}

namespace tessivane::CollectionListTables {

inline constexpr std::string_view nameColumn = "objectName";
inline constexpr std::string_view kindColumn = "kindOfObject";
inline constexpr std::string_view descriptionColumn = "objectDescription";
inline constexpr std::string_view displayButtonColumn = "displayButton";
inline constexpr std::string_view acquisitionColumn = "dataIndependentAcquisition";

inline constexpr std::string_view addViewTitle = "Add View";
inline constexpr std::string_view addViewToolTip = "Adds a view to the graphic display of the data collection";
inline constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";
inline constexpr std::string_view postponeDeleteOperationsKey = "postPoneDeleteOperations";
inline constexpr std::string_view libraryDataObjectsTypeName = "LibraryDataObjects";
inline constexpr std::string_view objectStoreObjectsTypeName = "ObjectStoreObjects";

// The pasteboard type names whose drags the library table (objects of the library) and the
// collection table (objects made in the collection) accept onto their rows, in registration order.
std::span<const std::string_view> libraryTableDropTypeNames();
std::span<const std::string_view> collectionTableDropTypeNames();

// The classes whose rows can be dragged out (an object of a subclass drags as its class's kind).
std::span<const std::string_view> draggableClassNames();
// The pasteboard type names a dragged row of class className writes: the library type and its class
// name, and the object store type for the kinds the object store keeps.
std::vector<std::string> dragTypeNamesOfClass(std::string_view className);
// The types of object on the drag pasteboard: those of the first draggable class of its entity or
// an entity it derives from; none for another object.
std::vector<std::string> dragTypeNamesOfObject(const ManagedObject& object);

// The help of both tables, in display order.
std::vector<AssistantEntry> tableAssistantInfo();

// The tool tip of a cell of the column identifier: the "Add View" column's while tool tips are on,
// else none (empty).
std::string toolTipForColumn(std::string_view identifier, bool displayInfoMessages);

// The row a click concerns: clickedRow when it is one of rowCount rows, else none.
std::optional<std::size_t> clickedRowWithin(long long clickedRow, std::size_t rowCount);

// What deleting the row of an object does to the object, given the delete rules of the collection's
// relationships whose destination is the object's entity. The collection owns the object when there
// is at least one such relationship and each cascades: then a search group, which can be large, is
// marked for the deletion program, and anything else is deleted at once. An object the collection
// does not own stays in the store.
enum class Disposal { keep, markForDeletionProgram, deleteNow };
Disposal disposalOfObject(std::span<const DeleteRule> rulesTowardsObject, bool isSearchGroup);

// What follows a delete that marked objects for the deletion program: with the user default
// "postPoneDeleteOperations" the program runs when the application ends, which must then not end
// suddenly; without it the program is launched now. Nothing when nothing was marked.
enum class DeletionProgramStep { none, keepProcessFromEndingSuddenly, launchNow };
DeletionProgramStep deletionProgramStep(bool anyMarked, bool postponeDeleteOperations);

}  // namespace tessivane::CollectionListTables
