// RuvTxtValueRowWriter - the writer's state as a value object sees it when it writes its own
// ruvTxt line (ChromatographicIon::ruvTxtRow and the like): the value registers its header row
// and its three section cells, answers its value row, and the line goes to the document's record.
//
// Used on the thread of the document's writer, for one document.
#pragma once

#include <string>
#include <string_view>

#include "stored/ions/RuvTxtWriterServices.h"

namespace tessivane {

class RuvTxtBlocks;

class RuvTxtValueRowWriter final : public RuvTxtWriterServices {
public:
  explicit RuvTxtValueRowWriter(RuvTxtBlocks& blocks) : blocks_(blocks) {}

  void registerHeaderRow(std::string_view headerRow, std::string_view entityName) override;
  void appendSectionLines(std::string_view objectEntityName, std::string_view containerEntityName,
                          std::string_view relationshipName) override;

  // Appends the line of the value that registered last: its section cells and valueRow (a final
  // carriage return dropped) under the columns of its header row.
  void appendValueRow(std::string_view valueRow);

private:
  RuvTxtBlocks& blocks_;
  std::string entityName_;
  std::string headerRow_;
  std::string object_;
  std::string container_;
  std::string relationship_;
};

}  // namespace tessivane
