// Peptide - a peptide of a protein of a protein group.
//
// Typed accessors over the model description (TessivaneModel), the formatted sequence and the
// masses derived from it, the m/z arithmetic, the editing of the sequence's residue codes and the
// copy. Objects belong to their context and are used on its queue.
//
// The formatted sequence and the two masses are derived from the sequence with the process
// delegate's residue library (its snapshot) on first use after every insertion, fetch, refresh and
// sequence change, and stored; the stored values are the last derived ones. Deriving writes a value
// only where it differs from the stored one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/Predicate.h"
#include "platform/store/RelationshipSet.h"
#include "platform/text/AttributedText.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"
#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class IonVolume;
class PeptideID;
class Protein;

class Peptide : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view sequence = "sequence";
    static constexpr std::string_view formattedSequence = "formattedSequence";
    static constexpr std::string_view chargeState = "chargeState";
    static constexpr std::string_view elutionTime = "elutionTime";
    static constexpr std::string_view elutionTimeMeasured = "elutionTimeMeasured";
    static constexpr std::string_view monoisotopicMass = "monoisotopicMass";
    static constexpr std::string_view averageMass = "averageMass";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view protein = "protein";
    static constexpr std::string_view peptideIDs = "peptideIDs";
  };
  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  static constexpr std::string_view entityName = "Peptide";
  static FetchRequest fetchRequest();

  std::optional<std::string> sequence() const;
  // Stores the sequence; the formatted sequence and the masses are to be derived again.
  void setSequence(std::optional<std::string> value);
  // The sequence as text in which the codes the residue library does not know are red; derived
  // (with the masses and massTextColor) when required, else the stored value. An empty sequence
  // gives empty text and leaves the masses as they are.
  AttributedText formattedSequence();
  // Stores text; when its plain string differs from the sequence, the sequence becomes that string.
  void setFormattedSequence(std::optional<AttributedText> value);
  std::optional<std::int32_t> chargeState() const;
  void setChargeState(std::optional<std::int32_t> value);
  std::optional<double> elutionTime() const;
  void setElutionTime(std::optional<double> value);
  std::optional<double> elutionTimeMeasured() const;
  void setElutionTimeMeasured(std::optional<double> value);
  // The masses of the known residues of the sequence plus water (0 when none is known); derived
  // first when required.
  double monoisotopicMass();
  void setMonoisotopicMass(std::optional<double> value);
  double averageMass();
  void setAverageMass(std::optional<double> value);
  std::optional<std::string> info() const;
  void setInfo(std::optional<std::string> value);

  // In memory: whether the formatted sequence and the masses are to be derived again (true after
  // insertion and fetching), and the colour in which the masses are shown (none: the text colour;
  // red when the sequence has unknown codes).
  bool requiresFormatting() const { return requiresFormatting_; }
  void setRequiresFormatting(bool value) { requiresFormatting_ = value; }
  const std::optional<TextColor>& massTextColor() const { return massTextColor_; }
  void setMassTextColor(std::optional<TextColor> value) { massTextColor_ = value; }

  // monoisotopicMass / chargeState + proton mass; 0 unless the charge state is above 0.
  double mzValue();
  // monoisotopicMass minus the identification's mass from its m/z value.
  double deltaMassToPeptide(const PeptideID& identification);
  // The 18O labelling degree of the protein group of the peptide's protein; 0 without either.
  double o18LabellingDegree() const;

  // Sequence editing, as PeptideID's (the masses are derived again on next use).
  [[nodiscard]] Expected<void> replaceCodeInSequencesByCode(std::string_view code, std::string_view replacement);
  void addCodeToNTerminiOfSequences(std::string_view code);
  void addCodeToCTerminiOfSequences(std::string_view code);
  std::string sequenceWithoutModifiedAA() const;

  // Rows of the text exports (identifications/QuantificationTextRows.cpp): the quantitation row
  // ("Sequence", the normalised quantities in each chromatogram of the protein group, plain and
  // for the molecular reference group, "Monoisotopic Mass", "Retention Time", "Charge State",
  // "Info") and the plain row ("Sequence", "Peptide Info", "Charge State", "Retention Time" when
  // above 0).
  QuantificationRow quantificationDescription();
  QuantificationRow txtDescription() const;
  // The element of the protein quantitation XML and its declarations
  // (identifications/IdentificationXMLDescriptions.cpp).
  XMLElement xmlDescription();
  static std::vector<std::string> dtdDescription();

  // A new peptide in the same context with this one's attributes, in no protein and related to no
  // identification.
  [[nodiscard]] Expected<Peptide*> objectStoreCopy();

  // Quantities (identifications/PeptideQuantities.cpp), as PeptideID's; the container is the
  // protein group of the peptide's protein.
  std::shared_ptr<IonVolume> ionVolumeFor(const Chromatogram* chromatogram,
                                          const std::optional<ManagedObjectID>& referenceObjectID = std::nullopt) const;
  [[nodiscard]] Expected<std::shared_ptr<IonVolume>> setIonVolumeValue(
      std::optional<double> value, std::uint64_t typeOfQuantification, Chromatogram& chromatogram,
      const std::optional<ManagedObjectID>& referenceObjectID = std::nullopt);
  std::shared_ptr<const Predicate> ionVolumeSearchPredicate();

  // Retention times (identifications/PeptideRetentionTimes.cpp), as PeptideID's with these
  // differences: retentionTime is elutionTimeMeasured above 0, else elutionTime; setting it sets
  // elutionTime and clears elutionTimeMeasured; the m/z is monoisotopicMass / chargeState + proton
  // mass, and a charge state of 0 leaves times unrefined; staticRetentionTime clears
  // elutionTimeMeasured first, always; in another chromatogram a refined 0 gives the carried time.
  double retentionTime() const;
  void setRetentionTime(double time);
  std::optional<double> staticRetentionTime();
  double retentionTimeInChromatogram(Chromatogram* chromatogram, bool keepStatic);
  // As PeptideID's, at the peptide's mzValue and chargeState.
  std::vector<double> isotopeRatiosAtTime(std::optional<double> time, Chromatogram* chromatogram);
  // The protein group's chromatogram and its group (none without protein group).
  Chromatogram* ownChromatogram() const;
  ChromatogramGroup* ownChromatogramGroup() const;

  Protein* protein() const;
  void setProtein(Protein* value);
  std::vector<PeptideID*> peptideIDs() const;
  RelationshipSet mutablePeptideIDs();

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void didTurnIntoFault() override;

private:
  // Derives the formatted sequence (and, for a sequence that is not empty, the masses and the
  // mass colour), stores it and answers it.
  AttributedText deriveFormattedSequence();
  bool needsFormatting() const { return isFault() || requiresFormatting_; }
  // Sets the attribute only when value differs from what it holds, so that deriving what is
  // already stored leaves the object unchanged.
  template <typename T> void storeIfDifferent(std::string_view key, const T& value);

  bool requiresFormatting_ = true;
  std::optional<TextColor> massTextColor_;
  std::shared_ptr<const Predicate> ionVolumeSearchPredicate_;
};

}  // namespace tessivane
