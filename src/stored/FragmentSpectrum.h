// FragmentSpectrum - a fragment (MSn) spectrum with its precursor selections and assigned identifications.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/Spectrum.h"

namespace tessivane {

class MolecularMarker;
class PeptideID;
class PrecursorSelection;

class FragmentSpectrum : public Spectrum {
public:
  struct Keys : Spectrum::Keys {
    static constexpr std::string_view collisionEnergy = "collisionEnergy";
    static constexpr std::string_view fragmentationLevel = "fragmentationLevel";
    static constexpr std::string_view time = "time";
    static constexpr std::string_view precursorSelections = "precursorSelections";
    static constexpr std::string_view peptideIDs = "peptideIDs";
    static constexpr std::string_view molecularMarkers = "molecularMarkers";
  };
  using Spectrum::Spectrum;

  std::optional<double> collisionEnergy() const;
  void setCollisionEnergy(std::optional<double> value);
  std::optional<std::int16_t> fragmentationLevel() const;
  void setFragmentationLevel(std::optional<std::int16_t> value);
  std::optional<double> time() const;
  void setTime(std::optional<double> value);

  std::vector<PrecursorSelection*> precursorSelections() const;
  RelationshipSet mutablePrecursorSelections();
  std::vector<PeptideID*> peptideIDs() const;
  RelationshipSet mutablePeptideIDs();
  std::vector<MolecularMarker*> molecularMarkers() const;
  RelationshipSet mutableMolecularMarkers();
  // ---- mzML elements (FragmentSpectrumMzML.cpp) -----------------------------------------------
  // The spectrum's mzML `spectrum` element (ms level 2) with the given attributes, and a precursor
  // list with one `precursor` element per precursor selection, each with its own copy of
  // precursorAttributes and this spectrum's collision energy.
  XMLElement mzMLElementWithAttributesPrecursorAttributes(
      const std::vector<XMLElement::Attribute>& attributes,
      const std::vector<XMLElement::Attribute>& precursorAttributes) const;
  // The same with precursor elements that carry no attributes.
  XMLElement mzMLElementWithAttributes(const std::vector<XMLElement::Attribute>& attributes) const;
  // ---- end of mzML elements --------------------------------------------------------------------
};

}  // namespace tessivane
