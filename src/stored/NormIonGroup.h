// NormIonGroup - an ion group whose ions are the norm values of the normalisation of a chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// Its ions are ChromatographicNormIons, each with its norm quantity; the normalisations made from
// it point back to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/IonGroup.h"

namespace tessivane {

class ChromatogramGroup;
class ChromatogramNormalization;
class DataCollection;

class NormIonGroup : public IonGroup {
public:
  struct Keys : IonGroup::Keys {
    static constexpr std::string_view normTotalIonCount = "normTotalIonCount";
    static constexpr std::string_view totalIonCountNormalization = "totalIonCountNormalization";
    static constexpr std::string_view chromatogramNormalizations = "chromatogramNormalizations";
    static constexpr std::string_view myDataCollections = "myDataCollections";
    static constexpr std::string_view normalizedChromatogramGroup = "normalizedChromatogramGroup";
  };
  using IonGroup::IonGroup;

  std::optional<double> normTotalIonCount() const;
  void setNormTotalIonCount(std::optional<double> value);
  std::optional<bool> totalIonCountNormalization() const;
  void setTotalIonCountNormalization(std::optional<bool> value);

  std::vector<ChromatogramNormalization*> chromatogramNormalizations() const;
  RelationshipSet mutableChromatogramNormalizations();
  std::vector<DataCollection*> myDataCollections() const;
  RelationshipSet mutableMyDataCollections();
  ChromatogramGroup* normalizedChromatogramGroup() const;
  void setNormalizedChromatogramGroup(ChromatogramGroup* value);

  // The data collections that contain the group.
  std::vector<DataCollection*> dataCollections() const { return myDataCollections(); }
  // One of the group's normalisations of chromatogram within group; nullptr for none (also for a
  // normalisation of the chromatogram in another group).
  ChromatogramNormalization* chromatogramNormalizationForChromatogram(const Chromatogram* chromatogram,
                                                                    const ChromatogramGroup* group) const;

  std::string kindOfObject() const override { return "Normalization Ion Group"; }
  std::vector<PropertyDescriptor> propertiesDescription() override;

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "NormIonGroup"}; }

protected:
  bool presentsQuantificationErrorsAsOne() const override { return true; }
};

}  // namespace tessivane
