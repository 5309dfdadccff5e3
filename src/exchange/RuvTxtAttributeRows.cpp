// RuvTxtAttributeRows - the generic ruvTxt cells of a stored object.
#include "exchange/RuvTxtAttributeRows.h"

#include <algorithm>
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

std::size_t appendRuvTxtCellText(std::string& cells, std::string_view text) {
  std::size_t replaced = 0;
  std::size_t start = cells.size();
  cells += text;
  for (std::size_t i = start; i < cells.size(); ++i) {
    if (cells[i] == '\t' || cells[i] == '\r') {
      cells[i] = ' ';
      ++replaced;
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
