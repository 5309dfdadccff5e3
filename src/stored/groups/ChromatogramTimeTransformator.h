// ChromatogramTimeTransformator - converts retention times between two aligned chromatograms of a
// group: from the base chromatogram's own time (the one a map pane shows) to the eigen
// chromatogram's own time (one overlaid on it) and back, both ways through the group's norm time.
//
// The transformator copies the spline tables of the two chromatograms' alignments when it is made
// (enableTransformator) and reads only those copies afterwards, so its conversions may run on any
// thread. It does not follow later changes of the alignments; a copy loads them anew. An alignment
// whose transformation holds straight-line segments instead of spline tables (what the alignment
// operation stores) is converted through its segments; the table accessors then answer none.
//
// Made and enabled on the queue of the objects' context; a transformator that could not be enabled
// converts every time unchanged.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "stored/ErrorCodes.h"
#include "stored/groups/ChromatogramAxisTransformation.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;

// Why a transformator could not be enabled: the error (code 1, "Chromatogram Map alignment
// failed. "), the reasons (each ended by a carriage return) and what the user can do about it.
struct TimeTransformatorFailure {
  Error error;
  std::string failureReason;
  std::string recoverySuggestion;
};

class ChromatogramTimeTransformator {
public:
  static constexpr std::int64_t notEnabledErrorCode = StoredErrorCodes::code("timeTransformationNotEnabled");

  // Keeps the three objects and enables the transformator, ignoring whether that succeeds.
  ChromatogramTimeTransformator(ChromatogramGroup* chromatogramGroup, Chromatogram* baseChromatogram,
                                Chromatogram* eigenChromatogram);
  ChromatogramTimeTransformator(const ChromatogramTimeTransformator&) = delete;
  ChromatogramTimeTransformator& operator=(const ChromatogramTimeTransformator&) = delete;

  // A new transformator of the same three objects, enabled from the store anew.
  std::unique_ptr<ChromatogramTimeTransformator> copy() const;

  // Loads the tables of both chromatograms' alignments; false, with failure filled when given,
  // when an object is missing, the two chromatograms are one, one is not a member of the group, or
  // one has no alignment with a transformation. Tables that were loaded before a failure stay.
  bool enableTransformator(TimeTransformatorFailure* failure = nullptr);

  // Through base-to-norm and norm-to-eigen (eigen-to-norm and norm-to-base); the time unchanged
  // when either of the two is missing, or when a table cannot be evaluated at the time. Beyond a
  // table's ends the end intervals' cubics are continued. Safe from any thread.
  double convertBaseTimeToEigenTime(double baseTime) const;
  double convertEigenTimeToBaseTime(double eigenTime) const;
  // convertBaseTimeToEigenTime over a snapshot of the loaded tables, for work on other threads
  // that may outlive the transformator.
  std::function<double(double)> baseTimeToEigenTimeFunction() const;

  ChromatogramGroup* chromatogramGroup() const { return chromatogramGroup_; }
  void setChromatogramGroup(ChromatogramGroup* group) { chromatogramGroup_ = group; }
  Chromatogram* baseChromatogram() const { return baseChromatogram_; }
  void setBaseChromatogram(Chromatogram* chromatogram) { baseChromatogram_ = chromatogram; }
  Chromatogram* eigenChromatogram() const { return eigenChromatogram_; }
  void setEigenChromatogram(Chromatogram* chromatogram) { eigenChromatogram_ = chromatogram; }

  // The twelve spline tables; none when not loaded (or when the alignment holds segments).
  const std::optional<std::vector<double>>& eigenToNormTimeXValues() const { return tables_->eigenToNorm.x; }
  const std::optional<std::vector<double>>& eigenToNormTimeYValues() const { return tables_->eigenToNorm.y; }
  const std::optional<std::vector<double>>& eigenToNormTimeY2ndValues() const { return tables_->eigenToNorm.y2; }
  const std::optional<std::vector<double>>& normToEigenTimeXValues() const { return tables_->normToEigen.x; }
  const std::optional<std::vector<double>>& normToEigenTimeYValues() const { return tables_->normToEigen.y; }
  const std::optional<std::vector<double>>& normToEigenTimeY2ndValues() const { return tables_->normToEigen.y2; }
  const std::optional<std::vector<double>>& baseToNormTimeXValues() const { return tables_->baseToNorm.x; }
  const std::optional<std::vector<double>>& baseToNormTimeYValues() const { return tables_->baseToNorm.y; }
  const std::optional<std::vector<double>>& baseToNormTimeY2ndValues() const { return tables_->baseToNorm.y2; }
  const std::optional<std::vector<double>>& normToBaseTimeXValues() const { return tables_->normToBase.x; }
  const std::optional<std::vector<double>>& normToBaseTimeYValues() const { return tables_->normToBase.y; }
  const std::optional<std::vector<double>>& normToBaseTimeY2ndValues() const { return tables_->normToBase.y2; }

  // Whether the eigen chromatogram's own time converts into norm time (a table or segments).
  bool hasEigenToNormTime() const { return tables_->eigenToNorm.converts(); }

  // One direction of one alignment: a spline table, or the segments of a linear transformation.
  struct Mapping {
    std::optional<std::vector<double>> x;
    std::optional<std::vector<double>> y;
    std::optional<std::vector<double>> y2;
    std::optional<std::vector<AxisSegment>> segments;
    bool converts() const { return x.has_value() || (segments && !segments->empty()); }
    // The mapped time, or none where the table cannot be evaluated.
    std::optional<double> map(double t) const;
  };
  struct Tables {
    Mapping eigenToNorm;
    Mapping normToEigen;
    Mapping baseToNorm;
    Mapping normToBase;
  };

private:
  static double convert(const Mapping& toNorm, const Mapping& fromNorm, double t);

  ChromatogramGroup* chromatogramGroup_ = nullptr;
  Chromatogram* baseChromatogram_ = nullptr;
  Chromatogram* eigenChromatogram_ = nullptr;
  std::shared_ptr<const Tables> tables_ = std::make_shared<const Tables>();
};

}  // namespace tessivane
