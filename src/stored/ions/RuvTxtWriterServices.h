// RuvTxtWriterServices - what a value writing its own ruvTxt line asks of the writer's state: the
// registration of its header row and one line in each of the writer's three text blocks (object,
// container, container-object relationship). The exchange formats implement it.
#pragma once

#include <string_view>

namespace tessivane {

class RuvTxtWriterServices {
public:
  virtual ~RuvTxtWriterServices() = default;
  // Makes the writer's column header carry the columns of headerRow (split at tabs) for the entity;
  // nothing when either is empty.
  virtual void registerHeaderRow(std::string_view headerRow, std::string_view entityName) = 0;
  // Appends one line, ended by a carriage return, to each of the three text blocks.
  virtual void appendSectionLines(std::string_view objectEntityName, std::string_view containerEntityName,
                                  std::string_view relationshipName) = 0;
};

}  // namespace tessivane
