// ChromatogramTimeTransformator - retention times between two aligned chromatograms of a group.
#include "stored/groups/ChromatogramTimeTransformator.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundations/ErrorDomains.h"
#include "numerics/Splines.h"
#include "platform/core/ResultIntent.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"

namespace tessivane {
namespace {

// Converts a retention time of one chromatogram into that of another by going through the group's
// norm time. Enabling checks the three objects, finds an alignment for each chromatogram and
// copies its mappings into a fresh set of tables; each conversion then reads those tables and no
// longer touches the stored objects. A conversion chains two mappings, own time to norm time and
// norm time to the other's time, and gives back the input when either step fails. Changing one of
// the objects has no effect on conversions until the transformator is enabled again.
constexpr std::string_view notAlignedReason = "The chromatograms of the chromatogram group are not aligned.\r";
constexpr std::string_view alignSuggestion = "Align the chromatograms in the group and try again. ";

// The transformation of the first alignment of chromatogram in the group that has one.
std::optional<ChromatogramAxisTransformation> transformationOfChromatogram(const ChromatogramGroup& group,
                                                                           const Chromatogram* chromatogram) {
  for (ChromatogramAlignment* alignment : group.alignmentsForChromatogram(chromatogram)) {
    if (!alignment->chromatogramAxisTransformation()) continue;
    std::optional<ChromatogramAxisTransformation> transformation = alignment->axisTransformation();
    // An alignment whose transformation holds no direction is passed over too, so a later one can
    // still supply the mapping.
    if (transformation && !transformation->isEmpty()) return transformation;
  }
  return std::nullopt;
}

// The tables of an alignment as the transformator keeps them: toNorm from own time to norm time,
// fromNorm back.
void copyMappings(const ChromatogramAxisTransformation& transformation, ChromatogramTimeTransformator::Mapping& toNorm,
                  ChromatogramTimeTransformator::Mapping& fromNorm) {
  const auto copyTable = [](const std::optional<SplineData>& table, ChromatogramTimeTransformator::Mapping& mapping) {
    // Clearing first makes sure that no values or segments of an earlier mapping remain when there
    // is no table.
    mapping = {};
    if (!table) return;
    mapping.x = table->xValues;
    mapping.y = table->yValues;
    mapping.y2 = table->secondDerivative;
  };
  copyTable(transformation.toNormTime, toNorm);
  copyTable(transformation.toEigenTime, fromNorm);
  // Each direction chooses for itself: its spline table wins, and segments are kept for a
  // direction without one.
  if (!toNorm.x) toNorm.segments = transformation.eigenToNormTimeLinear;
  if (!fromNorm.x) fromNorm.segments = transformation.normToEigenTimeLinear;
}

}  // namespace

std::optional<double> ChromatogramTimeTransformator::Mapping::map(double t) const {
  if (x) {
    // The shorter length is used so that x and y reach splint with the same number of points.
    const std::size_t n = std::min(x->size(), y ? y->size() : std::size_t{0});
    const std::span<const double> secondDerivatives = y2 ? std::span<const double>(*y2) : std::span<const double>();
    Expected<double> value = splint(std::span<const double>(*x).first(n),
                                    std::span<const double>(*y).first(n), secondDerivatives, t);
    // A failed table does not fall back to segments; the caller gets none and keeps its time.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value;
  }
  if (segments && !segments->empty()) {
    const AxisSegment& segment = segmentForInput(*segments, t);
    // With slope 1.02 and abcissa -0.3, a time of 10 maps to 10.2 - 0.3 = 9.9.
    const double value = segment.slope * t + segment.abcissa;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

ChromatogramTimeTransformator::ChromatogramTimeTransformator(ChromatogramGroup* chromatogramGroup,
                                                             Chromatogram* baseChromatogram,
                                                             Chromatogram* eigenChromatogram)
    : chromatogramGroup_(chromatogramGroup), baseChromatogram_(baseChromatogram), eigenChromatogram_(eigenChromatogram) {
  // On failure tables_ still points to a set of tables, so the accessors and conversions work
  // without a null check.
  ignoreResult(enableTransformator(), "an unusable alignment leaves times unchanged, which is what callers expect");
}

std::unique_ptr<ChromatogramTimeTransformator> ChromatogramTimeTransformator::copy() const {
  // The constructor looks the alignments up again, so the copy can hold other tables than this
  // object, and it must be made where the stored objects may be read.
  return std::make_unique<ChromatogramTimeTransformator>(chromatogramGroup_, baseChromatogram_, eigenChromatogram_);
}

bool ChromatogramTimeTransformator::enableTransformator(TimeTransformatorFailure* failure) {
  std::string reasons;
  std::string suggestion;
  if (baseChromatogram_ == nullptr) reasons += "baseChromatogram of ChromatogramTimeTransformator was not defined.\r";
  if (eigenChromatogram_ == nullptr) reasons += "eigenChromatogram of ChromatogramTimeTransformator was not defined.\r";
  // Reasons add up instead of stopping at the first: two null chromatograms give both "not
  // defined" lines and this one, since null equals null.
  if (baseChromatogram_ == eigenChromatogram_)
    reasons += "eigenChromatogram and baseChromatogram should be different chromatograms.\r";
  if (chromatogramGroup_ == nullptr) reasons += "chromatogramGroup of ChromatogramTimeTransformator was not defined.\r";

  // The membership test reads the group, so it has to wait until the null checks have passed.
  if (reasons.empty()) {
    const std::vector<Chromatogram*> members = chromatogramGroup_->chromatograms();
    if (std::ranges::find(members, baseChromatogram_) == members.end())
      reasons += "baseChromatogram of ChromatogramTimeTransformator is not part of its chromatogramGroup.\r";
    if (std::ranges::find(members, eigenChromatogram_) == members.end())
      reasons += "eigenChromatogram of ChromatogramTimeTransformator is not part of its chromatogramGroup.\r";
  }

  // A new set is filled and then swapped in, so functions handed out earlier keep the tables they
  // captured.
  auto tables = std::make_shared<Tables>();
  if (reasons.empty()) {
    std::optional<ChromatogramAxisTransformation> eigen =
        transformationOfChromatogram(*chromatogramGroup_, eigenChromatogram_);
    if (eigen) copyMappings(*eigen, tables->eigenToNorm, tables->normToEigen);
    // A base chromatogram without an alignment of its own is not aligned: borrowing the eigen
    // chromatogram's tables would map eigen time onto itself.
    std::optional<ChromatogramAxisTransformation> base =
        eigen ? transformationOfChromatogram(*chromatogramGroup_, baseChromatogram_) : std::nullopt;
    if (base) copyMappings(*base, tables->baseToNorm, tables->normToBase);
    if (!eigen || !base) {
      reasons += notAlignedReason;
      suggestion += alignSuggestion;
    }
  }
  // The swap happens on failure too, replacing what an earlier success loaded. If just the base
  // chromatogram lacks an alignment, the eigen mappings are present but conversions return their
  // input.
  tables_ = std::move(tables);
  if (reasons.empty()) return true;
  // A caller's failure object is left untouched on success.
  if (failure != nullptr)
    *failure = {Error(std::string(tessivaneErrorDomain), notEnabledErrorCode, "Chromatogram Map alignment failed. "),
                std::move(reasons), std::move(suggestion)};
  return false;
}

double ChromatogramTimeTransformator::convert(const Mapping& toNorm, const Mapping& fromNorm, double t) {
  // Both steps must exist before the first is taken, or a norm time could pass for a time of the
  // target chromatogram.
  if (!toNorm.converts() || !fromNorm.converts()) return t;
  const std::optional<double> normTime = toNorm.map(t);
  if (!normTime) return t;
  // The fallback is t and not the norm time, which belongs to another axis. If 10 maps to norm
  // time 9.9 and that to 10.4, the result is 10.4; if the second step fails, it is 10.
  return fromNorm.map(*normTime).value_or(t);
}

double ChromatogramTimeTransformator::convertBaseTimeToEigenTime(double baseTime) const {
  return convert(tables_->baseToNorm, tables_->normToEigen, baseTime);
}

double ChromatogramTimeTransformator::convertEigenTimeToBaseTime(double eigenTime) const {
  // This direction has its own two mappings and does not invert the other, so converting there and
  // back need not give exactly the starting time.
  return convert(tables_->eigenToNorm, tables_->normToBase, eigenTime);
}

std::function<double(double)> ChromatogramTimeTransformator::baseTimeToEigenTimeFunction() const {
  // The function holds the tables themselves and not this object, so it stays usable after the
  // transformator is destroyed or enabled again.
  return [tables = std::shared_ptr<const Tables>(tables_)](double baseTime) {
    return convert(tables->baseToNorm, tables->normToEigen, baseTime);
  };
}

}  // namespace tessivane
