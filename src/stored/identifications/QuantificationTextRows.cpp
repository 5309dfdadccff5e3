// QuantificationTextRows - the rows that proteins and peptides build for the quantitation text
// exports of their panes: the quantitation rows of protein identifications (joined ones too),
// protein group proteins, peptide identifications (joined ones too) and protein group peptides,
// the plain text rows of a protein group, and the protein row in the column layout of a
// MaxQuant protein-group table, which answers the columns its caller names.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "platform/text/NumberFormatting.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/PeptideIonVolumes.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "stored/identifications/QuantificationRow.h"
#include "stored/identifications/QuantifiedContainerChromatograms.h"

namespace tessivane {
namespace {

// Lays out export rows in two ways. The description methods append a fixed sequence of columns,
// most of them with a loop over the container's chromatograms in between, and the order of the
// append calls is the column order. The methods for given headers first gather a protein's values
// in one struct, then answer the caller's headers one by one. In both, a missing value becomes a
// cell without text rather than a missing column, which keeps the rows of a table aligned.
constexpr std::string_view ionNormalizedSuffix = " (ion-normalized)";
constexpr std::string_view peptideNormalizedSuffix = " (normalized)";
constexpr std::string_view proteinNormalizedSuffix = " (protein-normalized)";
constexpr std::string_view proteinNormalizationHeader = "Protein Normalization";

// The column labels of a row's chromatograms: the chromatogram's name, or "Quantity - <n>" with a
// counter that each unnamed chromatogram moves on; then the normalisation suffix when the
// chromatogram is normalised in the row's container.
class ChromatogramLabels {
public:
  ChromatogramLabels(const ContainerChromatograms& container, std::string_view normalizedSuffix)
      : container_(container), normalizedSuffix_(normalizedSuffix) {}

  // The text is made before the counter moves, so the first unnamed chromatogram is "Quantity - 0"
  // and the next "Quantity - 1". Call it once for each chromatogram, in column order, and reuse
  // the result: a second call for an unnamed one would shift the numbers after it.
  std::string label(const Chromatogram& chromatogram) {
    std::string text = labelWithCounter(chromatogram);
    if (!hasName(chromatogram)) ++unnamedCounter_;
    return text;
  }

  // The label of the protein-normalised columns: an unnamed chromatogram takes the counter's
  // present value without moving it on.
  std::string proteinNormalizedLabel(const Chromatogram& chromatogram) const {
    // Since label has already moved the counter, a first unnamed chromatogram has the columns
    // "Quantity - 0" and "Quantity - 1 (protein-normalized)". The container's own suffix, if it
    // applies, stands before this one.
    return labelWithCounter(chromatogram) + std::string(proteinNormalizedSuffix);
  }

private:
  // An empty name counts as no name, so no column gets a blank label.
  static bool hasName(const Chromatogram& chromatogram) {
    const std::optional<std::string> name = chromatogram.chromatogramName();
    return name && !name->empty();
  }

  // Leaves the counter alone, which lets both kinds of label share it; only label moves it on.
  std::string labelWithCounter(const Chromatogram& chromatogram) const {
    std::string text =
        hasName(chromatogram) ? *chromatogram.chromatogramName() : fmt::format("Quantity - {}", unnamedCounter_);
    if (isNormalizedInContainer(chromatogram, container_)) text += normalizedSuffix_;
    return text;
  }

  // Held by reference, as the suffix is by view: the container must outlive the labels, so callers
  // keep it in a local variable declared before them.
  const ContainerChromatograms& container_;
  std::string_view normalizedSuffix_;
  long unnamedCounter_ = 0;
};

// A reference without a name leaves the parentheses empty, as in "A - Reference ()", and the
// column stays.
std::string referenceHeader(const std::string& label, std::string_view kind, std::optional<std::string> name) {
  return fmt::format("{} - {} ({})", label, kind, name.value_or(std::string()));
}

std::string proteinGroupReferenceName(const ProteinGroup& group) {
  std::optional<std::string> name = group.name();
  return name && !name->empty() ? *name : std::string("ProteinGroup");
}

// An argument that is already an optional double matches this overload exactly; optionals of other
// number types go to the template below, which converts them.
std::optional<std::string> number(std::optional<double> value, int fractionDigits) {
  return quantificationNumberText(value, fractionDigits);
}

template <typename Integer>
std::optional<std::string> number(std::optional<Integer> value, int fractionDigits) {
  return value ? quantificationNumberText(static_cast<double>(*value), fractionDigits) : std::nullopt;
}

// Any existing volume gives its value; whether its quality is acceptable is not asked here.
std::optional<double> normalizedValueOf(const std::shared_ptr<IonVolume>& volume) {
  return volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
}

// The normalised read-out of a stored quantity; none where nothing is stored.
template <typename AnyProtein, typename Reference>
std::optional<double> normalizedQuantity(const AnyProtein& protein, const Chromatogram& chromatogram,
                                         const Reference* reference) {
  // The stored quantity is asked for first, so a protein without one gets an empty cell and the
  // normalised value is never requested.
  if (!protein.ionVolumeInChromatogram(&chromatogram, reference)) return std::nullopt;
  return protein.normalizedIonVolumeInChromatogram(&chromatogram, reference);
}

// ---- the MaxQuant-like protein row

std::string peptideCountText(std::size_t count) {
  // Plain digits without the grouping blank that number() inserts: 1234 stays "1234".
  return fmt::format("{}", count);
}

std::optional<std::string> integerText(std::optional<double> value) {
  // Written as a negated comparison so that NaN is refused along with negative values; the second
  // test refuses infinity.
  if (!value || !(*value >= 0) || !std::isfinite(*value)) return std::nullopt;
  // The cast drops the fraction: 12.9 gives "12".
  return fmt::format("{}", static_cast<std::uint64_t>(*value));
}

// The stored quantity under a chromatogram's own key, as "%.1f" of its 32-bit float value.
std::optional<std::string> storedQuantityText(const ProteinQuantityMap& quantities, std::string_view chromatogramURI) {
  // Only the bare chromatogram URI matches; quantities with respect to a reference have longer
  // keys and are not found here.
  auto found = quantities.find(chromatogramURI);
  if (found == quantities.end()) return std::nullopt;
  return floatFixedText(found->second, 1);
}

std::optional<std::string> massInKDaText(std::optional<double> mass) {
  if (!mass) return std::nullopt;
  // The mass is narrowed to a float before the division, which is itself done in floats; doing it
  // in doubles could change the last digit. A mass of 55432.1 gives "55.432".
  return floatFixedText(static_cast<double>(static_cast<float>(*mass) / 1000.0f), 3);
}

// What a protein gives the columns with a meaning of their own; the other columns are chromatograms.
struct MaxQuantProteinValues {
  std::optional<std::string> identifier;
  std::size_t peptideCount = 0;
  std::optional<std::string> names;
  std::optional<std::string> fastaHeader;
  std::optional<std::string> sequenceCoverage;  // none: the column is a chromatogram column
  // Tells a missing coverage from a missing column: when true, an absent coverage gives an empty
  // cell; when false, the coverage headers are looked up among the chromatograms like any unknown
  // header.
  bool hasSequenceCoverageColumns = false;
  std::optional<std::string> molecularWeight;
  std::optional<std::string> sequenceLength;
  std::optional<std::string> intensity;
  std::optional<std::string> idNumber;
};

// Headers are compared exactly, case included, and the fixed names come before the chromatograms.
// A chromatogram called "Intensity" or "id" is therefore never reached through this table.
std::optional<std::string> maxQuantCell(const std::string& header, const MaxQuantProteinValues& values,
                                        const ProteinQuantityMap& quantities,
                                        const std::map<std::string, std::string, std::less<>>& chromatogramURIs) {
  if (header == "Protein IDs" || header == "Majority protein IDs") return values.identifier;
  // One count answers all of these headers; no distinction is made between unique, razor and other
  // peptides.
  if (header == "Peptide counts (all)" || header == "Peptide counts (razor+unique)" ||
      header == "Peptide counts (unique)" || header == "Peptides" || header == "Razor + unique peptides")
    return peptideCountText(values.peptideCount);
  if (header == "Protein names") return values.names;
  if (header == "Fasta headers") return values.fastaHeader;
  // A row stands for a single protein, so the count is constant.
  if (header == "Proteins") return std::string("1");
  if (values.hasSequenceCoverageColumns &&
      (header == "Sequence coverage [%]" || header == "Unique sequence coverage [%]"))
    return values.sequenceCoverage;
  if (header == "Mol. weight [kDa]") return values.molecularWeight;
  if (header == "Sequence length" || header == "Sequence lengths") return values.sequenceLength;
  if (header == "Intensity") return values.intensity;
  if (header == "id") return values.idNumber;
  auto uri = chromatogramURIs.find(header);
  // An unknown header still gets its column, with an empty cell.
  if (uri == chromatogramURIs.end()) return std::nullopt;
  return storedQuantityText(quantities, uri->second);
}

std::optional<QuantificationRow> maxQuantRow(const std::vector<std::string>& headers,
                                             const MaxQuantProteinValues& values, const ProteinQuantityMap& quantities,
                                             const std::map<std::string, std::string, std::less<>>& chromatogramURIs) {
  // No headers means no row at all, which differs from a row whose cells are all empty.
  if (headers.empty()) return std::nullopt;
  QuantificationRow row;
  // The caller's order and repetitions are kept. The lookup uses the header as given, while append
  // stores its cleaned form.
  for (const std::string& header : headers)
    row.append(header, maxQuantCell(header, values, quantities, chromatogramURIs));
  return row;
}

// "Intensity": the stored quantity of the row's chromatogram, "0.0" when none is stored.
std::optional<std::string> intensityText(const ProteinQuantityMap& quantities, const Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return std::nullopt;
  // The fallback also covers a stored value that cannot be written as a finite float, such as
  // infinity.
  return storedQuantityText(quantities, chromatogram->objectID().uriRepresentation()).value_or("0.0");
}

}  // namespace

// ---- protein identifications

QuantificationRow ProteinID::quantificationDescription() const {
  QuantificationRow row;
  row.append("Protein Description", proteinDescription());
  row.append("Accession Number", proteinAccession());
  const ContainerChromatograms container = chromatogramsOfContainer(*this);
  ChromatogramLabels labels(container, ionNormalizedSuffix);
  const ProteinQuantityMap quantities = decodedProteinQuantities(quantity(), *this);  // read once for every column
  for (const Chromatogram* chromatogram : container.chromatograms) {
    // Taken once per pass and reused for every column below, because each call may move the
    // counter.
    const std::string label = labels.label(*chromatogram);
    const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup();
    const ProteinGroup* referenceProteins = chromatogram->referenceProteinGroup();
    // The protein's own quantity is written as a whole number, while quantities with respect to a
    // reference keep up to four fraction digits.
    row.append(label, number(storedProteinQuantity(quantities, chromatogram, nullptr), 0));
    if (references != nullptr)
      row.append(referenceHeader(label, "Reference", references->name()),
                 number(storedProteinQuantity(quantities, chromatogram, references), 4));
    if (referenceProteins != nullptr)
      row.append(referenceHeader(label, "Reference", proteinGroupReferenceName(*referenceProteins)),
                 number(storedProteinQuantity(quantities, chromatogram, referenceProteins), 4));
    const ProteinID* norm = chromatogram->normProteinID();
    // Leaves out the normalised columns of this chromatogram only. A column appended further down
    // in the loop would be missing wherever there is no norm protein.
    if (norm == nullptr) continue;
    row.append(std::string(proteinNormalizationHeader), norm->proteinDescription().value_or(std::string()));
    const std::string normalizedLabel = labels.proteinNormalizedLabel(*chromatogram);
    // The template arguments are spelled out because a reference type cannot be deduced from
    // nullptr; both kinds of reference are passed as ManagedObject.
    row.append(normalizedLabel, number(normalizedQuantity<ProteinID, ManagedObject>(*this, *chromatogram, nullptr), 4));
    if (references != nullptr)
      row.append(referenceHeader(normalizedLabel, "Reference", references->name()),
                 number(normalizedQuantity<ProteinID, ManagedObject>(*this, *chromatogram, references), 4));
    if (referenceProteins != nullptr)
      row.append(referenceHeader(normalizedLabel, "Reference", proteinGroupReferenceName(*referenceProteins)),
                 number(normalizedQuantity<ProteinID, ManagedObject>(*this, *chromatogram, referenceProteins), 4));
  }
  row.append("Taxonomy", taxonomy());
  row.append("Score", number(score(), 0));
  const std::optional<std::string> coverage = number(sequenceCoverage(), 1);
  // The percent sign is added only to an existing number, so an absent coverage stays empty
  // instead of becoming a lone "%".
  row.append("Coverage", coverage ? std::optional<std::string>(*coverage + "%") : std::nullopt);
  row.append("Mass", number(mass(), 0));
  return row;
}

std::optional<QuantificationRow> ProteinID::proteinDescriptionForHeaders(
    const std::vector<std::string>& headers,
    const std::map<std::string, std::string, std::less<>>& chromatogramURIs) const {
  const ProteinQuantityMap quantities = decodedProteinQuantities(quantity(), *this);
  const auto* joined = dynamic_cast<const ProteinIDJoined*>(this);
  // A joined identification is not asked for a search result, so its "Intensity" cell stays empty,
  // as it does for a plain one without a chromatogram.
  const DatabaseSearchResult* result = joined == nullptr ? databaseSearchResult() : nullptr;
  // Designated initialisers must follow the order of the struct's fields, so moving a field there
  // means moving it here and in Protein's counterpart.
  MaxQuantProteinValues values{
      .identifier = proteinIDName(),
      .peptideCount = static_cast<std::size_t>(numberOfPeptides()),
      .names = proteinDescription(),
      .fastaHeader = proteinAccession(),
      .sequenceCoverage = floatFixedText(sequenceCoverage(), 1),
      .hasSequenceCoverageColumns = true,
      .molecularWeight = massInKDaText(mass()),
      .sequenceLength = integerText(sequenceLength() ? std::optional<double>(*sequenceLength()) : std::nullopt),
      .intensity = intensityText(quantities, result != nullptr ? result->chromatogram() : nullptr),
      .idNumber = integerText(idNumber() ? std::optional<double>(static_cast<double>(*idNumber())) : std::nullopt),
  };
  return maxQuantRow(headers, values, quantities, chromatogramURIs);
}

// ---- protein group proteins

QuantificationRow Protein::quantificationDescription() const {
  QuantificationRow row;
  row.append("Protein", name());
  row.append("Info", info());
  const ContainerChromatograms container = chromatogramsOfContainer(*this);
  ChromatogramLabels labels(container, ionNormalizedSuffix);
  const ProteinQuantityMap quantities = decodedProteinQuantities(quantity(), *this);  // read once for every column
  for (const Chromatogram* chromatogram : container.chromatograms) {
    const std::string label = labels.label(*chromatogram);
    // Only molecular reference groups give columns here; the reference protein group that
    // ProteinID also writes is not consulted.
    const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup();
    row.append(label, number(storedProteinQuantity(quantities, chromatogram, nullptr), 0));
    if (references != nullptr)
      row.append(referenceHeader(label, "Reference", references->name()),
                 number(storedProteinQuantity(quantities, chromatogram, references), 4));
    const Protein* norm = chromatogram->normProtein();
    // Nothing but the protein-normalised columns may follow this line within the loop.
    if (norm == nullptr) continue;
    row.append(std::string(proteinNormalizationHeader), norm->name().value_or(std::string()));
    const std::string normalizedLabel = labels.proteinNormalizedLabel(*chromatogram);
    row.append(normalizedLabel,
               number(normalizedQuantity<Protein, MolecularReferenceGroup>(*this, *chromatogram, nullptr), 4));
    if (references != nullptr)
      row.append(referenceHeader(normalizedLabel, "Reference", references->name()),
                 number(normalizedQuantity<Protein, MolecularReferenceGroup>(*this, *chromatogram, references), 4));
  }
  return row;
}

QuantificationRow Protein::txtDescription() const {
  // Needs neither the container nor the quantity archive, so these two columns are the same for
  // every protein whatever its chromatograms.
  QuantificationRow row;
  row.append("Protein Name", name());
  row.append("Protein Info", info());
  return row;
}

std::optional<QuantificationRow> Protein::proteinDescriptionForHeaders(
    const std::vector<std::string>& headers,
    const std::map<std::string, std::string, std::less<>>& chromatogramURIs) const {
  const ProteinQuantityMap quantities = decodedProteinQuantities(quantity(), *this);
  const ProteinGroup* group = proteinGroup();
  const Chromatogram* chromatogram = group != nullptr ? group->chromatogram() : nullptr;
  // The name serves as both identifier and Fasta header. Without a group or its chromatogram
  // "Intensity" reads "0.0", where a protein identification leaves the cell empty. The coverage
  // headers are switched off, so a chromatogram may bear their names.
  MaxQuantProteinValues values{
      .identifier = name(),
      .peptideCount = peptides().size(),
      .names = info(),
      .fastaHeader = name(),
      .sequenceCoverage = std::nullopt,
      .hasSequenceCoverageColumns = false,
      .molecularWeight = massInKDaText(mass()),
      .sequenceLength = integerText(sequenceLength()),
      .intensity = chromatogram != nullptr ? intensityText(quantities, chromatogram) : std::string("0.0"),
      .idNumber = integerText(idNumber() ? std::optional<double>(static_cast<double>(*idNumber())) : std::nullopt),
  };
  return maxQuantRow(headers, values, quantities, chromatogramURIs);
}

// ---- peptide identifications

QuantificationRow PeptideID::quantificationDescription() const {
  QuantificationRow row;
  row.append("Sequence", sequenceWithoutModifiedAA());
  const ContainerChromatograms container = chromatogramsOfContainer(*this);
  ChromatogramLabels labels(container, peptideNormalizedSuffix);
  const Peptide* reference = referencePeptide();
  // Looked up once before the loop, since the reference peptide and its protein do not depend on
  // the chromatogram.
  const Protein* referenceProtein = reference != nullptr ? reference->protein() : nullptr;
  for (const Chromatogram* chromatogram : container.chromatograms) {
    const std::string label = labels.label(*chromatogram);
    // Volumes are asked for one by one here, as peptides have no decoded quantity map to read
    // from.
    row.append(label, number(normalizedValueOf(ionVolumeFor(chromatogram)), 2));
    if (const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup())
      row.append(referenceHeader(label, "Reference Group", references->name()),
                 number(normalizedValueOf(ionVolumeFor(chromatogram, references->objectID())), 4));
    const ProteinGroup* referenceProteins = chromatogram->referenceProteinGroup();
    if (referenceProteins == nullptr) continue;
    // The column depends only on the chromatogram, its value also on this peptide: a reference
    // peptide from another group, or none, leaves the cell empty. A true flag also implies that
    // reference is not null, which the call below relies on.
    const bool referenceInGroup = referenceProtein != nullptr && referenceProtein->proteinGroup() == referenceProteins;
    row.append(referenceHeader(label, "Reference", proteinGroupReferenceName(*referenceProteins)),
               referenceInGroup ? number(normalizedValueOf(ionVolumeFor(chromatogram, reference->objectID())), 4)
                                : std::nullopt);
  }
  row.append("Observered m/z", number(mzValue(), 3));
  row.append("Retention Time", number(elutionTime(), 3));
  // Two digits are only the upper limit: a charge of 2 is written "2".
  row.append("Charge", number(charge(), 2));
  row.append("Variable Modification", variableModification());
  row.append("Score", number(score(), 2));
  row.append("Delta Score", number(deltaScore(), 3));
  row.append("Rank", number(rank(), 2));
  row.append("Mass Deviation", number(massDeviation(), 3));
  // Small values would vanish with a few fixed digits: 1.5e-7 would round to "0" at three digits,
  // but is written "1.500e-07" here.
  row.append("Expectation Value", floatScientificText(expectationValue()));
  return row;
}

QuantificationRow PeptideIDJoined::quantificationDescription() const {
  // The base row comes first and unchanged, so joined and plain identifications share their column
  // positions and the file name is the last column.
  QuantificationRow row = PeptideID::quantificationDescription();
  row.append("rawFileName", rawFileName());
  return row;
}

// ---- protein group peptides

QuantificationRow Peptide::quantificationDescription() {
  QuantificationRow row;
  row.append("Sequence", sequence());
  const ContainerChromatograms container = chromatogramsOfContainer(*this);
  ChromatogramLabels labels(container, peptideNormalizedSuffix);
  for (const Chromatogram* chromatogram : container.chromatograms) {
    const std::string label = labels.label(*chromatogram);
    row.append(label, number(normalizedValueOf(ionVolumeFor(chromatogram)), 2));
    // A peptide of a protein group gets no column for the chromatogram's reference protein group,
    // unlike PeptideID.
    if (const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup())
      row.append(referenceHeader(label, "Reference Group", references->name()),
                 number(normalizedValueOf(ionVolumeFor(chromatogram, references->objectID())), 4));
  }
  row.append("Monoisotopic Mass", number(std::optional<double>(monoisotopicMass()), 3));
  row.append("Retention Time", number(elutionTime(), 3));
  // Formatted directly as an integer, so neither grouping nor the user's decimal separator plays a
  // part.
  row.append("Charge State",
             chargeState() ? std::optional<std::string>(fmt::format("{}", *chargeState())) : std::nullopt);
  row.append("Info", info());
  return row;
}

QuantificationRow Peptide::txtDescription() const {
  QuantificationRow row;
  row.append("Sequence", sequence());
  row.append("Peptide Info", info());
  row.append("Charge State",
             chargeState() ? std::optional<std::string>(fmt::format("{}", *chargeState())) : std::nullopt);
  const double time = retentionTime();
  // A time of zero or below counts as unknown and leaves the cell empty. The three digits are
  // fixed, so 12.5 gives "12.500" here, while the quantitation row drops trailing zeros and uses
  // the user's decimal separator.
  row.append("Retention Time", time > 0 ? std::optional<std::string>(formatFixed(time, 3)) : std::nullopt);
  return row;
}

}  // namespace tessivane
