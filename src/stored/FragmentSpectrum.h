// FragmentSpectrum - a fragment (MSn) spectrum with its precursor selections and assigned identifications.
//
// A fragment spectrum belongs to the run that acquired it as precursorChromatogram (copies and
// partial spectra as chromatogramDerived) and is described by its own model or, without one, by
// the run's fragment spectrum model. Objects belong to their context and are used on its thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "platform/text/AttributedText.h"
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

  static constexpr std::string_view entityName = "FragmentSpectrum";
  // The colour of precursor m/z values of identified spectra.
  static constexpr TextColor systemBlue{0.0, 0.478, 1.0, 1.0};

  static FetchRequest fetchRequest();
  // Orders fragment spectra by the lowest m/z of their precursor selections (0 without any).
  static std::function<bool(const FragmentSpectrum*, const FragmentSpectrum*)> precursorComparator();

  // precursorChromatogram, else chromatogramDerived.
  Chromatogram* chromatogram() const override;
  // The spectrum's own model, else the run's fragment spectrum model.
  std::shared_ptr<const SpectrumModel> describingSpectrumModel() const override;
  // describingSpectrumModel, else (logged) a default one.
  std::shared_ptr<const SpectrumModel> spectrumModel() const override;
  // With a run, its fragment spectra characterise the peak shape together; without one this
  // spectrum alone does.
  [[nodiscard]] Expected<void> analyzePeaks() override;
  // The stored time; when missing or 0, the middle of the acquisition time (in single precision),
  // answered without being stored: the stored time stays what the import wrote (exports read it).
  double acquisitionTime() const;
  // The run's parallel (all-ion) fragmentation; false without a run.
  bool parallelFragmentation() const override;
  // The descriptions of the precursor selections in ascending m/z, joined by "; ".
  std::string precursorSelection() const;
  // The largest intensity of the precursor selections; 0 without any.
  double maxIntensityOfPrecursors() const;
  // System blue for a spectrum with peptide identifications; nullopt (the text colour) otherwise.
  std::optional<TextColor> colorOfPrecursorMZ() const;
  // For exactly one precursor selection: whether threshold exceeds the intensity summed from its
  // m/z + 2.0 to endX. False for no or several selections.
  bool intensityBeyondPrecursorIsSmallerThan(double threshold) const;
  bool intensityBeyondPrecursorIsEqualOrLargerThan(double threshold) const {
    return !intensityBeyondPrecursorIsSmallerThan(threshold);
  }
  // The model's extension of the peak with its maximum at x, centroided or not.
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override;
  // Adds (removes) an identification; nothing happens for null or an identification already in
  // (not in) the set.
  void addPeptideIDsObject(PeptideID* peptideID);
  void removePeptideIDsObject(PeptideID* peptideID);

  std::string kindOfObject() const override { return "Fragment Spectrum"; }
  std::string descriptiveName() const override;
  std::vector<PropertyDescriptor> propertiesDescription() override;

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
  // ---- Chromatographic peak match (quantification/SpectrumPeakMatch.cpp) ----------------------
  // As for a spectrum, with the traces of the run's fragment spectra and the peak windows of the
  // model (analysed on demand); a run without parallel fragmentation (or no run) is the error
  // missingParallelFragmentationErrorCode.
  ChromatographicPeakMatchAnswer chromatographicPeakMatchValueForData(std::span<const XYPoint> reference) override;
  // ---- end of chromatographic peak match --------------------------------------------------------
  // ---- mzML elements (runs/FragmentSpectrumMzML.cpp) ------------------------------------------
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
