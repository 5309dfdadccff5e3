// MolecularReferenceGroup - a group of molecular references linked to chromatograms.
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

class Chromatogram;
class DataCollection;
class MolecularReference;

class MolecularReferenceGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view molecularReferences = "molecularReferences";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  std::vector<MolecularReference*> molecularReferences() const;
  RelationshipSet mutableMolecularReferences();
  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
};

}  // namespace tessivane
