// Sequence - a stored amino acid sequence.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class DataCollection;
class SpectrumView;

class Sequence : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view sequenceName = "sequenceName";
    static constexpr std::string_view value = "value";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view spectrumViews = "spectrumViews";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> sequenceName() const;
  void setSequenceName(std::optional<std::string> value);
  std::optional<std::string> value() const;
  void setValue(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<SpectrumView*> spectrumViews() const;
  RelationshipSet mutableSpectrumViews();
};

}  // namespace tessivane
