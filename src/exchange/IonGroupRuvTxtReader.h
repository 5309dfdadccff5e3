// IonGroupRuvTxtReader - the ruvTxt reader of an ion group: the group's own line as the generic
// root reader reads it, then the lines of its ions, which directly follow it.
//
// An ion line is a line whose Object cell is the ion kind's entity name ("ChromatographicIon",
// "ChromatographicNormIon" for a normalised group); its Container and Relationship cells are not
// looked at. Its cells from column 3 on are read under their header names: a name that is not one
// of the ion kind's attributes is error 159 naming the ion's entity, a value beyond the header 160.
// Each line gives one new ion (a new id, no peptide) whose numbers are the whole cell texts (0 for
// a text that is no such number); a line of three cells gives an ion of zeros. The ions join the
// group in one addIons call once the last ion line is read, so an error on any ion line leaves the
// group without all of them. Reading the document ends after the ion lines, whatever follows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "stored/ions/ChromatographicIon.h"
#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class IonGroupRuvTxtReader final : public RuvTxtEntityReader {
public:
  // The kind of ion a group's lines hold.
  struct IonLines {
    std::string entityName;
    std::map<std::string, std::int64_t> attributeTypes;
    std::function<std::shared_ptr<ChromatographicIon>(const ChromatographicIon::RuvTxtValues&)> makeIon;
  };
  // "ChromatographicIon" lines, read into plain ions.
  static IonLines chromatographicIonLines();
  // "ChromatographicNormIon" lines, read into normalised ions.
  static IonLines normIonLines();

  explicit IonGroupRuvTxtReader(IonLines ionLines) : ionLines_(std::move(ionLines)) {}

protected:
  std::optional<std::string_view> childValueRowName() const override { return ionLines_.entityName; }
  [[nodiscard]] Expected<void> readChildValueRows(ManagedObject& object,
                                                  RuvTxtImporterProtocol& importer) const override;

private:
  IonLines ionLines_;
};

}  // namespace tessivane
