// ChromatogramNormalization - the intensity normalisation of one chromatogram within a chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class NormIonGroup;

class ChromatogramNormalization : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view chromatogramIonCountNormalization = "chromatogramIonCountNormalization";
    static constexpr std::string_view normalizationFunctionParameters = "normalizationFunctionParameters";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view normIonGroup = "normIonGroup";
  };
  using StoredObject::StoredObject;

  std::optional<double> chromatogramIonCountNormalization() const;
  void setChromatogramIonCountNormalization(std::optional<double> value);
  std::optional<ArchivedBytes> normalizationFunctionParameters() const;
  void setNormalizationFunctionParameters(std::optional<ArchivedBytes> value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  NormIonGroup* normIonGroup() const;
  void setNormIonGroup(NormIonGroup* value);
};

}  // namespace tessivane
