// RuvTxtAttributeRows - the generic ruvTxt cells of a stored object.
#include "exchange/RuvTxtAttributeRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/store/ManagedObject.h"
#include "exchange/AttributeTextCoding.h"
#include "exchange/RuvXMLElementBuilder.h"

namespace tessivane {
namespace {

bool hasRuvTxtColumn(AttributeType type) {
  return type != AttributeType::binaryData && type != AttributeType::transformable;
}

// The attributes that get a column, by name in code-point order (UTF-8 bytes compare in that order).
std::vector<const AttributeDescription*> columnAttributes(const EntityDescription& entity) {
  std::vector<const AttributeDescription*> attributes;
  for (const AttributeDescription* attribute : entity.attributes()) {
    if (hasRuvTxtColumn(attribute->attributeType())) attributes.push_back(attribute);
  }
  std::ranges::sort(attributes, {}, &AttributeDescription::name);
  return attributes;
}

void appendSeparated(std::string& row, std::string_view cell) {
  if (!row.empty()) row += '\t';
  row += cell;
}

}  // namespace

// A cell may be a whole spectrum's worth of text: memchr finds the few separators in it far faster
// than a loop over every byte in an unoptimised build.
std::size_t appendRuvTxtCellText(std::string& cells, std::string_view text) {
  std::size_t replaced = 0;
  const std::size_t start = cells.size();
  cells += text;
  for (const char separator : {'\t', '\r'}) {
    char* at = cells.data() + start;
    char* const end = cells.data() + cells.size();
    while (at < end) {
      auto* found = static_cast<char*>(std::memchr(at, separator, static_cast<std::size_t>(end - at)));
      if (found == nullptr) break;
      *found = ' ';
      ++replaced;
      at = found + 1;
    }
  }
  return replaced;
}

void RuvTxtAttributeRows::appendCell(std::string_view name, std::string_view text) {
  // The value row may be empty while the header is not (one attribute, nil): the header decides.
  if (!headerRow.empty()) valueRow += '\t';
  appendSeparated(headerRow, name);
  replacedCharacters += appendRuvTxtCellText(valueRow, text);
}

RuvTxtAttributeRows ruvTxtAttributeRows(ManagedObject& object) {
  RuvTxtAttributeRows rows;
  rows.entityName = exchangeEntityName(object.entity());
  for (const AttributeDescription* attribute : columnAttributes(object.entity())) {
    Expected<PropertyValue> value = object.valueForKey(attribute->name());
    std::optional<std::string> text = value ? attributeText(*attribute, *value) : std::nullopt;
    rows.appendCell(attribute->name(), text ? std::string_view(*text) : std::string_view());
    ++rows.attributeCount;
  }
  return rows;
}

std::string ruvTxtHeaderRow(const EntityDescription& entity) {
  std::string header;
  for (const AttributeDescription* attribute : columnAttributes(entity)) appendSeparated(header, attribute->name());
  return header;
}

}  // namespace tessivane
