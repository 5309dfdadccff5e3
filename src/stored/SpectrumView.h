// SpectrumView - a stored view of one spectrum in a data collection, with the sequences drawn against it.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class DataCollection;
class Sequence;
class SpectrumSingle;

class SpectrumView : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view spectrum = "spectrum";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view sequences = "sequences";
  };
  using StoredObject::StoredObject;

  SpectrumSingle* spectrum() const;
  void setSpectrum(SpectrumSingle* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<Sequence*> sequences() const;
  RelationshipSet mutableSequences();
};

}  // namespace tessivane
