// ChromatogramNormalization - the intensity normalisation of one chromatogram within a chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include <vector>

#include "foundations/DataPoint.h"
#include "numerics/Splines.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class NormIonGroup;

// The factor by which quantities of the chromatogram are multiplied within the group: a constant
// total-ion-count factor times a natural cubic spline of retention time. Without a spline the
// factor is 1.0. Used on its context's thread.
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

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  std::optional<double> chromatogramIonCountNormalization() const;
  void setChromatogramIonCountNormalization(std::optional<double> value);
  std::optional<ArchivedBytes> normalizationFunctionParameters() const;
  void setNormalizationFunctionParameters(std::optional<ArchivedBytes> value);

  Chromatogram* chromatogram() const;
  // A chromatogram is normalised either by normalisations or by a molecular reference group:
  // setting one here first clears the chromatogram's molecular reference group.
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  NormIonGroup* normIonGroup() const;
  void setNormIonGroup(NormIonGroup* value);

  // The spline table of the time-dependent factor; nullopt when there is none or it cannot be read.
  std::optional<SplineData> normalizationFunction() const;
  void setNormalizationFunction(const std::optional<SplineData>& table);

  // Builds the spline through points (x retention time, y factor). An empty list deletes this
  // normalisation; an error of the spline check (fewer than two distinct times) leaves the table
  // as it was.
  [[nodiscard]] Expected<void> generateNormalizationFunctionParametersFromDataPoints(const std::vector<DataPoint>& points);
  // chromatogramIonCountNormalization (0 when unset) times the spline at time; 1.0 without a spline.
  double quantityNormalizationFactorForTime(double time) const;
  // Shows the time-dependent part of the factor in a new graph pane at position (nothing without
  // a spline table or without installed display services).
  void addDataGraphViewShowingNormalizationAtPosition(XYPoint position) const;

private:
  // The table of the present archive, read once for it; nullptr without one.
  const SplineData* readFunction() const;
  // The table read last and the archive it was read from: quantities ask for the factor once per
  // peptide, and reading the archive each time would cost most of a recalculation.
  mutable std::optional<ArchivedBytes> readArchive_;
  mutable std::optional<SplineData> readTable_;
};

}  // namespace tessivane
