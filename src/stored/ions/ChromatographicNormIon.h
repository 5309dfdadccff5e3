// ChromatographicNormIon - the ion of a normalised ion group: a chromatographic ion that also
// carries its norm quantity, the reference quantity of the ion in the normalisation of the group's
// chromatograms.
//
// Everything ChromatographicIon says holds; the group is only ever a NormIonGroup, so an ion whose
// group ID names a plain ion group has no group, quantities or specifier. Its text line carries the
// norm quantity as a fourth field, and it has a row of its own in ruvTxt documents.
#pragma once

#include <map>
#include <string>

#include "stored/ions/ChromatographicIon.h"

namespace tessivane {

class ChromatographicNormIon final : public ChromatographicIon {
public:
  static constexpr std::string_view typeName = "Tessivane.ChromatographicNormIon";
  static constexpr std::string_view entityName = "ChromatographicNormIon";
  static constexpr std::string_view containerEntityName = "NormIonGroup";
  static constexpr std::string_view relationshipName = "ions";

  // A new ion with norm quantity 0.
  ChromatographicNormIon(double mzValue, std::int64_t chargeState, double elutionTime);

  double normQuantity() const { return normQuantity_; }
  void setNormQuantity(double quantity) { normQuantity_ = quantity; }

  // The group found, only when it is a NormIonGroup.
  IonGroup* ionGroupIn(ManagedObjectContext& context) const override;
  std::shared_ptr<ChromatographicIon> copy() const override;

  std::optional<Data> pasteboardPropertyListForType(std::string_view type) const override;
  // A normalised ion read from pasted data; never fails (what cannot be read stays 0).
  static std::shared_ptr<ChromatographicNormIon> initWithPasteboardPropertyList(const Data& propertyList,
                                                                                std::string_view type);
  // The text line with the norm quantity as fourth field.
  std::string normTextLine() const;

  static std::span<const std::string_view> attributesKeys();
  static std::map<std::string, std::int64_t> attributeTypes();
  // A new ion from attribute value texts, read as initWithRuvTxtValues reads them, with the norm
  // quantity.
  static std::shared_ptr<ChromatographicNormIon> initWithAttributeValues(const RuvTxtValues& values);

  // The ion's attributes with the norm quantity, under the entity "ChromatographicNormIon".
  TextRows attributesAsTxt() const override;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

protected:
  double doubleAttribute(std::string_view name) const override;
  std::string_view ruvTxtContainerEntityName() const override { return containerEntityName; }

private:
  ChromatographicNormIon() = default;
  explicit ChromatographicNormIon(IdReadNext read) : ChromatographicIon(read) {}

  double normQuantity_ = 0;
};

}  // namespace tessivane
