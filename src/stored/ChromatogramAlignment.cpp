// ChromatogramAlignment - the retention-time alignment of one chromatogram to the reference chromatogram of a group.
#include "stored/ChromatogramAlignment.h"

#include <any>
#include <functional>

#include <fmt/format.h>

#include "foundations/CharacterStrings.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberFormatter.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"
#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {

// Keeps the result of fitting one chromatogram's times to a reference: the anchor points and the
// fitted transformation, both stored in encoded form, with links to the two chromatograms and
// their group. Typed methods decode and encode these values. A fit takes the anchors through
// anchorSeries(), which maps reference times to the group's norm time, and stores a transformation
// that the group's time conversion later reads back. The graph series and the texts are built from
// the same stored values. Reading a description also starts a subscription to the group's name,
// whose state lives in mutable fields.
std::optional<Data> ChromatogramAlignment::alignmentPointsArray() const {
  return primitiveValue<std::optional<Data>>(Keys::alignmentPointsArray);
}
void ChromatogramAlignment::setAlignmentPointsArray(std::optional<Data> value) {
  setPrimitiveValue(Keys::alignmentPointsArray, std::move(value));
}
std::optional<ArchivedBytes> ChromatogramAlignment::chromatogramAxisTransformation() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::chromatogramAxisTransformation);
}
void ChromatogramAlignment::setChromatogramAxisTransformation(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::chromatogramAxisTransformation, std::move(value));
}

Chromatogram* ChromatogramAlignment::alignedChromatogram() const {
  return toOneValue<Chromatogram>(Keys::alignedChromatogram);
}
void ChromatogramAlignment::setAlignedChromatogram(Chromatogram* value) {
  setToOneValue(Keys::alignedChromatogram, value);
}
Chromatogram* ChromatogramAlignment::referenceChromatogram() const {
  return toOneValue<Chromatogram>(Keys::referenceChromatogram);
}
void ChromatogramAlignment::setReferenceChromatogram(Chromatogram* value) {
  setToOneValue(Keys::referenceChromatogram, value);
}
ChromatogramGroup* ChromatogramAlignment::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ChromatogramAlignment::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
DataCollection* ChromatogramAlignment::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ChromatogramAlignment::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

// Anchors and transformation

std::vector<AlignmentAnchor> ChromatogramAlignment::alignmentPoints() const {
  std::optional<Data> bytes = alignmentPointsArray();
  // An absent value and an empty list look the same to callers, which matches the setter storing
  // nothing for an empty list.
  if (!bytes) return {};
  return unpackAlignmentAnchors(*bytes);
}

void ChromatogramAlignment::setAlignmentPoints(const std::vector<AlignmentAnchor>& anchors) {
  if (anchors.empty()) return setAlignmentPointsArray(std::nullopt);
  setAlignmentPointsArray(packAlignmentAnchors(anchors));
}

std::optional<ChromatogramAxisTransformation> ChromatogramAlignment::axisTransformation() const {
  // The archive is decoded anew on each call, so callers that need the transformation repeatedly
  // should keep the result.
  std::optional<ArchivedBytes> archive = chromatogramAxisTransformation();
  if (!archive) return std::nullopt;
  Expected<ChromatogramAxisTransformation> transformation = ChromatogramAxisTransformation::fromArchive(*archive);
  // An unreadable archive is logged and then treated like a missing one. The stored bytes stay as
  // they are.
  if (!transformation) {
    logError(storedLogCategory, fmt::format("The axis transformation of {} cannot be read: {}",
                                            objectID().uriRepresentation(), transformation.error().message()));
    return std::nullopt;
  }
  return std::move(*transformation);
}

void ChromatogramAlignment::setAxisTransformation(const std::optional<ChromatogramAxisTransformation>& transformation) {
  if (!transformation) return setChromatogramAxisTransformation(std::nullopt);
  setChromatogramAxisTransformation(transformation->archived());
}

AnchorSeries ChromatogramAlignment::anchorSeries() const {
  // The two vectors run in parallel: entry i of both comes from anchor i, so they must be filled
  // together.
  AnchorSeries series;
  ChromatogramGroup* group = chromatogramGroup();
  Chromatogram* reference = referenceChromatogram();
  for (const AlignmentAnchor& anchor : alignmentPoints()) {
    // The reference may have a transformation of its own in the group, so its time goes through
    // the group first. Without a group the time is used directly with negatives raised to 0, the
    // same rule the group applies to a chromatogram without a transformation: -0.5 becomes 0 and
    // 12.5 stays 12.5.
    const double normTime = group != nullptr ? group->normTimeForEigenTimeOfChromatogram(anchor.referenceTime, reference)
                                             : (anchor.referenceTime < 0 ? 0 : anchor.referenceTime);
    series.normTimes.push_back(normTime);
    series.alignedTimes.push_back(anchor.alignedTime);
  }
  return series;
}

Expected<void> ChromatogramAlignment::calculateAxistransformation() { return calculateLinearAxistransformation(); }

Expected<void> ChromatogramAlignment::calculateLinearAxistransformation() {
  // This check comes before anything is stored, so with 0, 1 or 2 anchors an existing
  // transformation survives. The reference alignment made by the group has just two anchors and
  // therefore keeps its identity transformation here.
  if (alignmentPoints().size() < 3) return unexpected(tooFewAnchorPointsError());
  Expected<ChromatogramAxisTransformation> transformation = linearAxisTransformation(anchorSeries());
  if (!transformation) {
    // From three anchors on, a failed fit clears the old transformation, so time conversion falls
    // back to unaligned times instead of using a fit that no longer belongs to the anchors.
    setAxisTransformation(std::nullopt);
    return unexpected(transformation.error());
  }
  setAxisTransformation(*transformation);
  return {};
}

Expected<void> ChromatogramAlignment::calculateSplineAxisTransformation() {
  Expected<ChromatogramAxisTransformation> transformation = splineAxisTransformation(anchorSeries());
  // Unlike the linear fit, a failure here leaves the stored transformation in place, and there is
  // no anchor count check in this method: whatever splineAxisTransformation() reports is passed
  // on.
  if (!transformation) return unexpected(transformation.error());
  setAxisTransformation(*transformation);
  return {};
}

// Graph

std::vector<GraphSeries> ChromatogramAlignment::dataGraphObjectsForAlignmentGraph(const ChromatogramRunData& runData) const {
  std::vector<AlignmentAnchor> anchors = alignmentPoints();
  std::optional<ChromatogramAxisTransformation> transformation = axisTransformation();
  // The transformation read here only decides whether there is something to draw. The curve below
  // gets its values through the group's conversion.
  if (anchors.empty() || !transformation || transformation->isEmpty()) return {};

  GraphSeries anchorSeries{.pointStyle = 2, .connected = false};
  for (const AlignmentAnchor& anchor : anchors) anchorSeries.points.push_back({anchor.referenceTime, anchor.alignedTime});

  GraphSeries curve{.pointStyle = 0, .connected = true};
  Chromatogram* aligned = alignedChromatogram();
  ChromatogramGroup* group = chromatogramGroup();
  // Without an aligned chromatogram or a group the curve is still returned, but with no points,
  // label or link. A non-empty result therefore has two series, anchors first.
  if (aligned != nullptr && group != nullptr) {
    const Interval span = runData.timeSpan(*aligned);
    for (int i = 0; i <= 30; ++i) {
      // Both ends are included: a span starting at 10 with length 60 gives x = 10, 12, 14 and so
      // on up to 70. Each x is taken as a time of the reference and converted to the aligned
      // chromatogram, which matches the axes of the anchor points.
      const double x = span.location + i * span.length / 30.0;
      curve.points.push_back({x, group->convertTimeFromChromatogramToChromatogram(x, referenceChromatogram(), aligned)});
    }
    std::string name = aligned->chromatogramName().value_or("");
    curve.label = shortVersionWithLength(name, 15);
    curve.linkURI = aligned->objectID().uriRepresentation();
  }
  return {std::move(anchorSeries), std::move(curve)};
}

// Texts

std::string ChromatogramAlignment::objectName() const {
  // A missing chromatogram and an unnamed one both give an empty string, so the separator is kept
  // even when a side is blank.
  auto nameOf = [](Chromatogram* chromatogram) {
    return chromatogram != nullptr ? chromatogram->chromatogramName().value_or("") : std::string();
  };
  return fmt::format("{} - {}", nameOf(alignedChromatogram()), nameOf(referenceChromatogram()));
}

std::string ChromatogramAlignment::objectDescription() const {
  // The watch starts before the name is read, so a reader of this text is also told of later
  // renames.
  watchGroupName();
  ChromatogramGroup* group = chromatogramGroup();
  std::string name = group != nullptr ? group->objectName() : std::string();
  return name.empty() ? std::string() : fmt::format("Chrom. Group: {}", name);
}

std::string ChromatogramAlignment::shortObjectDescription() const {
  watchGroupName();
  ChromatogramGroup* group = chromatogramGroup();
  std::string name = group != nullptr ? group->objectName() : std::string();
  return name.empty() ? std::string() : fmt::format("({})", name);
}

std::span<const std::string_view> ChromatogramAlignment::keysAffectingValueForKey(std::string_view key) const {
  // The returned span points into this array, so it has to be static to outlive the call.
  static constexpr std::string_view group[] = {Keys::chromatogramGroup};
  if (key == "objectDescription" || key == "shortObjectDescription") return group;
  return StoredObject::keysAffectingValueForKey(key);
}

// The descriptions depend on the group's name, a key of another object, which the observation of
// this object cannot follow by itself: the change is passed on as the descriptions' own (without
// marking the alignment changed, since nothing of it is stored).
void ChromatogramAlignment::watchGroupName() const {
  // Set even when there is no group yet, so that didChangeRelationship() subscribes as soon as one
  // is assigned.
  followsGroupName_ = true;
  const ChromatogramGroup* group = chromatogramGroup();
  // Descriptions may be read often, so an active watch on the same group is kept. If the watch has
  // ended although the group is unchanged, a new one is made.
  if (group == watchedGroup_ && (group == nullptr || groupNameWatch_.isActive())) return;
  groupNameWatch_.cancel();
  watchedGroup_ = group;
  if (group == nullptr) return;
  auto* self = const_cast<ChromatogramAlignment*>(this);
  // The callback holds a bare pointer to this object, so the subscription must not outlive it.
  // Prior and final changes are forwarded as a matching will/did pair for both description keys.
  groupNameWatch_ = const_cast<ChromatogramGroup*>(group)->observe(
      "objectName",
      [self](const Change& change) {
        for (std::string_view key : {std::string_view("objectDescription"), std::string_view("shortObjectDescription")}) {
          if (change.isPrior) self->Observable::willChangeValueForKey(key);
          else self->Observable::didChangeValueForKey(key);
        }
      },
      true);
}

void ChromatogramAlignment::didChangeRelationship(std::string_view key) {
  StoredObject::didChangeRelationship(key);
  // The watch moves to the new group only if a description was read before. Otherwise the
  // alignment stays unsubscribed and a group change costs nothing extra.
  if (key == Keys::chromatogramGroup && followsGroupName_) watchGroupName();
}

void ChromatogramAlignment::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  // All three fields are reset together: the stored group pointer must not be compared after the
  // object's values are dropped, and following starts again with the next description read.
  groupNameWatch_.cancel();
  watchedGroup_ = nullptr;
  followsGroupName_ = false;
}

namespace {

std::string nameOf(Chromatogram* chromatogram) {
  return chromatogram != nullptr ? chromatogram->chromatogramName().value_or("") : std::string();
}

std::string anchorCountText(std::size_t count) {
  NumberFormatter formatter = currentXValueFormatter();
  // A count is a whole number, so decimals are switched off whatever the x value format uses.
  formatter.setMaximumFractionDigits(0);
  return formatter.stringFromNumber(static_cast<double>(count));
}

}  // namespace

std::vector<PropertyDescriptor> ChromatogramAlignment::propertiesDescription() {
  ManagedObjectContext* context = managedObjectContext();
  const ManagedObjectID id = objectID();
  // Generators run later than this method, so they keep the context and the object ID instead of
  // this object and look the alignment up on each call. An unregistered alignment gives an empty
  // std::any, while a registered one with a missing name gives an empty string.
  auto generator = [context, id](std::function<std::string(ChromatogramAlignment&)> text) {
    return [context, id, text = std::move(text)]() -> std::any {
      auto* alignment = context != nullptr ? dynamic_cast<ChromatogramAlignment*>(context->objectRegisteredForID(id)) : nullptr;
      return alignment != nullptr ? std::any(text(*alignment)) : std::any();
    };
  };
  std::pair<const char*, std::function<std::string(ChromatogramAlignment&)>> rows[] = {
      {"Aligned Chrom: ", [](ChromatogramAlignment& a) { return nameOf(a.alignedChromatogram()); }},
      {"Reference Chrom: ", [](ChromatogramAlignment& a) { return nameOf(a.referenceChromatogram()); }},
      {"No. of Anchor Points: ", [](ChromatogramAlignment& a) { return anchorCountText(a.alignmentPoints().size()); }},
      {"Chrom. Group: ",
       [](ChromatogramAlignment& a) {
         // The stored group name is read directly, so showing this row does not start the name
         // watch that the descriptions start.
         return a.chromatogramGroup() != nullptr ? a.chromatogramGroup()->chromatogramGroupName().value_or("")
                                                 : std::string();
       }},
  };
  std::vector<PropertyDescriptor> descriptors;
  for (auto& [title, text] : rows) {
    PropertyDescriptor descriptor{static_cast<ManagedObject*>(this)};
    descriptor.setPropertyName(title);
    // The text function is moved out of its row, so each row can be used only once.
    descriptor.setAttributeContentGenerator(generator(std::move(text)));
    descriptors.push_back(std::move(descriptor));
  }
  return descriptors;
}

}  // namespace tessivane
