// RuvTxtAttributeRows - the generic ruvTxt cells of a stored object: a header row of its attribute
// names and a value row of their texts.
//
// Written attributes: every attribute of the entity (transient ones included) except binary data
// and transformables, ordered by name in code-point order ("Zeta" before "alpha"). A nil value
// gives an empty cell. ruvTxt has no quoting, so a tab or carriage return inside a text would split
// its cell or line: each is written as one blank and counted (a line feed stays as it is).
//
// Call on the thread of the object's context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessivane {

class EntityDescription;
class ManagedObject;

struct RuvTxtAttributeRows {
  std::string entityName;  // "NSManagedObject" for an entity without a name
  std::string headerRow;   // names joined by tabs; neither begins nor ends with a tab
  std::string valueRow;    // texts in the same order joined by tabs; may begin or end with a tab
  std::int64_t attributeCount = 0;
  std::size_t replacedCharacters = 0;  // tabs and carriage returns written as blanks

  // Appends one more cell: a row provider's extra cell after the attribute cells.
  void appendCell(std::string_view name, std::string_view text);
};

RuvTxtAttributeRows ruvTxtAttributeRows(ManagedObject& object);

// The header row alone, as ruvTxtAttributeRows gives it for an object of entity.
std::string ruvTxtHeaderRow(const EntityDescription& entity);

// Appends text to a ruvTxt cell, each tab and carriage return as a blank; answers how many there were.
std::size_t appendRuvTxtCellText(std::string& cells, std::string_view text);

}  // namespace tessivane
