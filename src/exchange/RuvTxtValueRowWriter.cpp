// RuvTxtValueRowWriter - the lines of value objects that write their own ruvTxt rows.
#include "exchange/RuvTxtValueRowWriter.h"

#include "exchange/RuvTxtBlocks.h"

namespace tessivane {

void RuvTxtValueRowWriter::registerHeaderRow(std::string_view headerRow, std::string_view entityName) {
  // Values of one kind register the same row each time; merging it again would change nothing.
  if (headerRow == headerRow_ && entityName == entityName_) return;
  headerRow_ = headerRow;
  entityName_ = entityName;
  blocks_.mergeHeaderRow(headerRow, entityName);
}

void RuvTxtValueRowWriter::appendSectionLines(std::string_view objectEntityName, std::string_view containerEntityName,
                                              std::string_view relationshipName) {
  if (objectEntityName != object_) object_ = objectEntityName;
  if (containerEntityName != container_) container_ = containerEntityName;
  if (relationshipName != relationship_) relationship_ = relationshipName;
}

void RuvTxtValueRowWriter::appendValueRow(std::string_view valueRow) {
  if (!valueRow.empty() && valueRow.back() == '\r') valueRow.remove_suffix(1);
  blocks_.appendLine(object_, container_, relationship_, entityName_, headerRow_, std::string(valueRow));
}

}  // namespace tessivane
