// FragmentSpectrum - the mzML spectrum element of a fragment spectrum with its precursor elements.
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/runs/SpectrumMzMLElement.h"

namespace tessivane {

XMLElement FragmentSpectrum::mzMLElementWithAttributesPrecursorAttributes(
    const std::vector<XMLElement::Attribute>& attributes,
    const std::vector<XMLElement::Attribute>& precursorAttributes) const {
  // The collision energy belongs to the spectrum, so it is read once and handed to each
  // selection's element; an absent energy is passed on as absent.
  const std::optional<double> energy = collisionEnergy();
  std::vector<XMLElement> precursors;
  for (const PrecursorSelection* selection : precursorSelections())
    precursors.push_back(selection->mzMLElementWithPrecursorAttributesAndCollisionEnergy(precursorAttributes, energy));
  // A spectrum without selections passes an empty precursor list.
  return mzMLFragmentSpectrumElement(mzMLSpectrumContentOf(*this), attributes, std::move(precursors));
}

// Delegates with no precursor attributes, so both forms of the element are built in one place.
XMLElement FragmentSpectrum::mzMLElementWithAttributes(const std::vector<XMLElement::Attribute>& attributes) const {
  return mzMLElementWithAttributesPrecursorAttributes(attributes, {});
}

}  // namespace tessivane
