// ChromatogramAlignment - the retention-time alignment of one chromatogram to the reference chromatogram of a group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "foundations/PropertyDescriptor.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/groups/AlignmentAnchor.h"
#include "stored/groups/AlignmentFits.h"
#include "stored/groups/ChromatogramAxisTransformation.h"
#include "stored/groups/ChromatogramRunData.h"
#include "stored/groups/GroupDisplayServices.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;

class ChromatogramAlignment : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view alignmentPointsArray = "alignmentPointsArray";
    static constexpr std::string_view chromatogramAxisTransformation = "chromatogramAxisTransformation";
    static constexpr std::string_view alignedChromatogram = "alignedChromatogram";
    static constexpr std::string_view referenceChromatogram = "referenceChromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<Data> alignmentPointsArray() const;
  void setAlignmentPointsArray(std::optional<Data> value);
  std::optional<ArchivedBytes> chromatogramAxisTransformation() const;
  void setChromatogramAxisTransformation(std::optional<ArchivedBytes> value);

  Chromatogram* alignedChromatogram() const;
  void setAlignedChromatogram(Chromatogram* value);
  Chromatogram* referenceChromatogram() const;
  void setReferenceChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);

  // The anchor points in stored order; setting an empty list stores none.
  std::vector<AlignmentAnchor> alignmentPoints() const;
  void setAlignmentPoints(const std::vector<AlignmentAnchor>& anchors);
  // The stored transformation; nullopt when there is none or it cannot be read (logged).
  std::optional<ChromatogramAxisTransformation> axisTransformation() const;
  void setAxisTransformation(const std::optional<ChromatogramAxisTransformation>& transformation);

  // The transformation fitted to the anchors (the linear fit). A failed fit answers its error and
  // leaves the transformation as it was, except that a linear fit without any fittable window
  // removes it.
  [[nodiscard]] Expected<void> calculateAxistransformation();
  [[nodiscard]] Expected<void> calculateLinearAxistransformation();
  [[nodiscard]] Expected<void> calculateSplineAxisTransformation();
  // The anchors as (norm time of the reference time, aligned time).
  AnchorSeries anchorSeries() const;

  // What the alignment pane draws: the anchors (reference time, aligned time) and the
  // transformation over the aligned run's time span in 31 points; empty without anchors or
  // without a transformation.
  std::vector<GraphSeries> dataGraphObjectsForAlignmentGraph(
      const ChromatogramRunData& runData = storedChromatogramRunData()) const;

  std::string kindOfObject() const override { return "Chromatogram Alignment"; }
  // "<aligned name> - <reference name>"; the name cannot be set.
  std::string objectName() const override;
  void setObjectName(std::string) override {}
  // "Chrom. Group: <group's name>" and "(<group's name>)", empty without a named group. Once read,
  // observers of these keys also hear renames of the group (its "objectName").
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  // "Aligned Chrom: ", "Reference Chrom: ", "No. of Anchor Points: ", "Chrom. Group: "; the
  // generators answer nothing once the alignment is no longer registered.
  std::vector<PropertyDescriptor> propertiesDescription() override;

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
  void didChangeRelationship(std::string_view key) override;
  void didTurnIntoFault() override;

private:
  // Follows the name of the current group, announcing the descriptions' change with it.
  void watchGroupName() const;

  mutable Subscription groupNameWatch_;
  mutable const ChromatogramGroup* watchedGroup_ = nullptr;
  mutable bool followsGroupName_ = false;  // set once a description was read
};

}  // namespace tessivane
