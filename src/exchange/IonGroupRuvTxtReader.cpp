// IonGroupRuvTxtReader - an ion group's line and its ion lines.
#include "exchange/IonGroupRuvTxtReader.h"

#include "stored/IonGroup.h"
#include "stored/ions/ChromatographicNormIon.h"

namespace tessivane {

// Reads the ion lines that follow an ion group's line and adds the ions to the group. One reader
// serves both kinds of group: an IonLines value supplies the entity name that marks a line as an
// ion's, the attributes it may have, and the function that makes the ion. The loop stops on the
// first line that is not such an ion's and leaves the importer there.
IonGroupRuvTxtReader::IonLines IonGroupRuvTxtReader::chromatographicIonLines() {
  return {std::string(ChromatographicIon::entityName), ChromatographicIon::attributeTypes(),
          &ChromatographicIon::initWithRuvTxtValues};
}

IonGroupRuvTxtReader::IonLines IonGroupRuvTxtReader::normIonLines() {
  return {std::string(ChromatographicNormIon::entityName), ChromatographicNormIon::attributeTypes(),
          [](const ChromatographicIon::RuvTxtValues& values) -> std::shared_ptr<ChromatographicIon> {
            return ChromatographicNormIon::initWithAttributeValues(values);
          }};
}

Expected<void> IonGroupRuvTxtReader::readChildValueRows(ManagedObject& object, RuvTxtImporterProtocol& importer) const {
  Expected<RuvTxtCells> first = currentCells(importer);
  if (!first) return unexpected(first.error());
  const auto isIonAttribute = [this](std::string_view name) {
    return ionLines_.attributeTypes.contains(std::string(name));
  };
  ChromatographicIonSet ions;
  // Past the last line moveToNextLine answers no cells, which ends the ion lines as an empty line does.
  for (RuvTxtCells cells = std::move(*first); !cells.empty() && cells[0] == ionLines_.entityName;
       cells = moveToNextLine(importer)) {
    Expected<std::vector<AttributeText>> texts =
        attributeTexts(cells, importer.headerComponents(), isIonAttribute, ionLines_.entityName, false);
    if (!texts) return unexpected(texts.error());
    ChromatographicIon::RuvTxtValues values;
    // If an attribute occurs twice in a line, the later text wins.
    for (const AttributeText& text : *texts) values.insert_or_assign(std::string(text.name), std::string(text.text));
    ions.push_back(ionLines_.makeIon(values));
  }
  // Ions are added only after the last line was read, so a line that fails leaves the group
  // without any of them.
  if (auto* group = dynamic_cast<IonGroup*>(&object)) group->addIons(ions);
  return {};
}

}  // namespace tessivane
