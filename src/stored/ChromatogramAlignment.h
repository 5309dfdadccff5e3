// ChromatogramAlignment - the retention-time alignment of one chromatogram to the reference chromatogram of a group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/Value.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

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
};

}  // namespace tessivane
