// IdentificationXMLDescriptions - the element trees and document type declarations of the
// protein quantitation XML: search results, search groups, protein groups and their proteins and
// peptides describe themselves, with their quantities per chromatogram.
//
// Descriptions read the stored objects and change nothing. Absent values give empty elements.
// A joined protein identification lists and counts its joined peptides, so that a search group's
// document carries the peptides it quantified.
#include <fmt/format.h>

#include <functional>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/StoredObjectXML.h"
#include "stored/identifications/PeptideIonVolumes.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "stored/identifications/QuantifiedContainerChromatograms.h"

namespace tessivane {
namespace {

// A reference peptide counts for a peptide identification when it is at least this much heavier
// than the mass measured for the identification.
constexpr double leastReferencePeptideMassDifference = 0.2;

std::string flagText(bool flag) {
  return flag ? "YES" : "NO";
}

// A null chromatogram is expected here: a protein quantity key whose URI no longer leads to a
// chromatogram still gets an entry, with an empty name.
std::string chromatogramNameOf(const Chromatogram* chromatogram) {
  return chromatogram != nullptr ? chromatogram->chromatogramName().value_or(std::string()) : std::string();
}

// ---- peptide quantity entries

// One peptideQuantity per chromatogram of the container: the plain quantity and its flag; then,
// with a molecular reference group, the quantity relative to it; then (identifications only) the
// one relative to the reference peptide.
template <typename AnyPeptide>
XMLElement peptideQuantities(
    const AnyPeptide& peptide, const ContainerChromatograms& container,
    const std::function<void(XMLElement&, const Chromatogram&, std::optional<double>)>& addReferencePeptide) {
  // Element names are written out both here and in the declarations further down, so a change of
  // spelling has to be made in both places or documents stop matching their declarations.
  XMLElement quantities("PeptideQuanties");
  for (const Chromatogram* chromatogram : container.chromatograms) {
    // A chromatogram without an ion volume for this peptide still gets its entry, with an empty
    // absolute quantity and the normalization flag NO, so the list has one entry per chromatogram
    // of the container.
    std::shared_ptr<IonVolume> volume = peptide.ionVolumeFor(chromatogram);
    const std::optional<double> absolute = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
    XMLElement entry("peptideQuantity");
    entry.setAttribute("chromatogram", chromatogramNameOf(chromatogram));
    addNumberElement(entry, "absolutePeptideQuantity", absolute);
    entry.addChild(XMLElement("normalization", flagText(volume && volume->isNormalized())));
    if (const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup()) {
      // The volume held against the reference group is a ratio. With a plain quantity of 200 and a
      // ratio of 0.5, the entry gains a second absolutePeptideQuantity of 100, the flag YES and a
      // relativePeptideQuantity of 0.5. A missing plain quantity counts as 0, which makes the
      // product 0 while the ratio is still written. Since element names repeat within an entry,
      // readers depend on the order: plain pair first, relative values after it.
      if (std::shared_ptr<IonVolume> relative = peptide.ionVolumeFor(chromatogram, references->objectID())) {
        const double ratio = relative->normalizedValue();
        addNumberElement(entry, "absolutePeptideQuantity", std::optional<double>(ratio * absolute.value_or(0.0)));
        entry.addChild(XMLElement("normalization", flagText(true)));
        addNumberElement(entry, "relativePeptideQuantity", std::optional<double>(ratio));
        addValueElement(entry, "referenceGroup", references->name());
      }
    }
    // The callback may be empty, as it is for Peptide. It runs last, so its values follow those of
    // the molecular reference group.
    if (addReferencePeptide) addReferencePeptide(entry, *chromatogram, absolute);
    quantities.addChild(std::move(entry));
  }
  return quantities;
}

// ---- protein quantity entries

struct QuantityKey {
  // The chromatogram part of the key as text, kept because a relative entry looks up the plain
  // quantity under it.
  std::string chromatogramURI;
  // Null when the URI does not lead to a chromatogram; the entry is kept all the same.
  Chromatogram* chromatogram = nullptr;
  // Null for a plain key, and also for a relative key whose reference cannot be found.
  ManagedObject* reference = nullptr;
  // The quantity itself for a plain key, the ratio to the reference for a relative one.
  double value = 0.0;
};

// Without a context nothing can be looked up, so the keys are still split but carry null objects.
ManagedObject* objectOfURI(ManagedObjectContext* context, std::string_view uri) {
  return context != nullptr ? objectOfProteinQuantityKey(*context, uri) : nullptr;
}

// The keys of one and of two parts, each list in the dictionary's order; longer keys are left out.
void splitQuantityKeys(const ProteinQuantityMap& quantities, ManagedObjectContext* context,
                       std::vector<QuantityKey>& plain, std::vector<QuantityKey>& relative) {
  const std::string_view separator = proteinQuantityURISeparator(context);
  for (const auto& [key, value] : quantities) {
    // If the separator were "|", the key "C1" would go to plain, "C1|G7" to relative with
    // chromatogram C1 and reference G7, and "C1|G7|X" would be dropped by the second search below.
    const std::size_t first = key.find(separator);
    if (first == std::string::npos) {
      plain.push_back({key, dynamic_cast<Chromatogram*>(objectOfURI(context, key)), nullptr, value});
      continue;
    }
    // This view points into the map's key and is only used within this pass of the loop, whereas
    // the chromatogram part is copied because it is stored in the result.
    const std::string_view referenceURI = std::string_view(key).substr(first + separator.size());
    if (referenceURI.find(separator) != std::string_view::npos) continue;
    const std::string chromatogramURI = key.substr(0, first);
    ManagedObject* reference = objectOfURI(context, referenceURI);
    relative.push_back(
        {chromatogramURI, dynamic_cast<Chromatogram*>(objectOfURI(context, chromatogramURI)), reference, value});
  }
}

// What the protein quantity entries ask of the protein's class.
template <typename AnyProtein>
struct ProteinQuantityTraits;

// The traits let one set of templates serve both protein classes: they say which norm protein a
// chromatogram has for the class, what text names it, and which references get an entry.
template <>
struct ProteinQuantityTraits<ProteinID> {
  static const ProteinID* norm(const Chromatogram& chromatogram) { return chromatogram.normProteinID(); }
  static std::string normText(const ProteinID& norm) { return norm.proteinDescription().value_or(std::string()); }
  // Only molecular reference groups and protein groups are references of an identification.
  static bool takesReference(const QuantityKey& key) {
    // A dynamic_cast of a null pointer gives null, so a relative key whose reference no longer
    // exists is refused here too.
    return dynamic_cast<MolecularReferenceGroup*>(key.reference) != nullptr ||
           dynamic_cast<ProteinGroup*>(key.reference) != nullptr;
  }
  // Null for a molecular reference group, so only references that are protein groups have their
  // name written.
  static const ProteinGroup* referenceProteinGroup(const QuantityKey& key) {
    return dynamic_cast<const ProteinGroup*>(key.reference);
  }
};

// Proteins of a protein group take every relative key, even one whose reference was not found, and
// never name a reference group; accordingly their proteinQuantity declaration has no
// referenceProteinGroupName.
template <>
struct ProteinQuantityTraits<Protein> {
  static const Protein* norm(const Chromatogram& chromatogram) { return chromatogram.normProtein(); }
  static std::string normText(const Protein& norm) { return norm.info().value_or(std::string()); }
  static bool takesReference(const QuantityKey&) { return true; }
  static const ProteinGroup* referenceProteinGroup(const QuantityKey&) { return nullptr; }
};

// Reads the norm protein's own quantities under the same chromatogram and reference as the value
// being normalised, so that plain is divided by plain and ratio by ratio. No value when the norm
// protein has no such key. The quantities are decoded anew on each call.
template <typename AnyProtein>
std::optional<double> normQuantity(const AnyProtein& norm, const Chromatogram& chromatogram,
                                   const ManagedObject* reference) {
  const ProteinQuantityMap quantities = decodedProteinQuantities(norm.quantity(), norm);
  auto found = quantities.find(proteinQuantityKey(chromatogram, reference));
  return found != quantities.end() ? std::optional<double>(found->second) : std::nullopt;
}

// Adds the quantity divided by the norm protein's in the chromatogram, when that is above 0.
template <typename AnyProtein>
void addNormalizedQuantity(XMLElement& entry, std::string name, double value, const Chromatogram* chromatogram,
                           const ManagedObject* reference) {
  const AnyProtein* norm = chromatogram != nullptr ? ProteinQuantityTraits<AnyProtein>::norm(*chromatogram) : nullptr;
  if (norm == nullptr) return;
  const std::optional<double> normValue = normQuantity(*norm, *chromatogram, reference);
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values; none of them can serve as a divisor, and the element is then left out.
  if (!normValue || !(*normValue > 0)) return;
  // A value of 30 with a norm value of 120 gives 0.25. The plain format writes the shortest text
  // that reads back as the same double.
  XMLElement normalized(std::move(name), fmt::format("{}", value / *normValue));
  normalized.setAttribute("normProtein", ProteinQuantityTraits<AnyProtein>::normText(*norm));
  entry.addChild(std::move(normalized));
}

// Whether the first of the peptides that has a plain quantity in the chromatogram has a
// normalised one.
template <typename Peptides>
bool firstPeptideQuantityIsNormalized(const Peptides& peptides, const Chromatogram* chromatogram) {
  // A key without a chromatogram has no volumes to ask for; answering here keeps null from
  // reaching ionVolumeFor.
  if (chromatogram == nullptr) return false;
  // The first volume found decides, whatever later peptides say; peptides without a volume are
  // passed over.
  for (const auto* peptide : peptides)
    if (std::shared_ptr<IonVolume> volume = peptide->ionVolumeFor(chromatogram)) return volume->isNormalized();
  return false;
}

// Decodes the protein's quantities once, splits their keys, and writes all plain entries before
// the relative ones. The peptides serve only for the peptide-level flag of the plain entries.
template <typename AnyProtein, typename Peptides>
XMLElement proteinQuantities(const AnyProtein& protein, const Peptides& peptides) {
  using Traits = ProteinQuantityTraits<AnyProtein>;
  XMLElement element("ProteinQuanties");
  // Kept for the whole function, because the relative entries look up their plain counterpart in
  // it.
  const ProteinQuantityMap quantities = decodedProteinQuantities(protein.quantity(), protein);
  std::vector<QuantityKey> plain;
  std::vector<QuantityKey> relative;
  splitQuantityKeys(quantities, protein.managedObjectContext(), plain, relative);
  for (const QuantityKey& key : plain) {
    XMLElement entry("proteinQuantity");
    entry.setAttribute("chromatogram", chromatogramNameOf(key.chromatogram));
    addNumberElement(entry, "absoluteProteinQuantity", std::optional<double>(key.value));
    entry.addChild(XMLElement("peptideLevelNormalization",
                              flagText(firstPeptideQuantityIsNormalized(peptides, key.chromatogram))));
    addNormalizedQuantity<AnyProtein>(entry, "proteinNormalizedProteinQuantity", key.value, key.chromatogram, nullptr);
    element.addChild(std::move(entry));
  }
  for (const QuantityKey& key : relative) {
    // A refused reference leaves out the whole entry, not just the reference's name.
    if (!Traits::takesReference(key)) continue;
    // The ratio is turned back into a quantity through the plain value of the same chromatogram.
    // With 80 stored under the chromatogram and 0.25 under chromatogram and reference, the entry
    // shows an absolute quantity of 20 and a relative one of 0.25. Without a plain value the
    // absolute quantity is 0.
    auto absolute = quantities.find(key.chromatogramURI);
    const double ratio = key.value;
    XMLElement entry("proteinQuantity");
    entry.setAttribute("chromatogram", chromatogramNameOf(key.chromatogram));
    addNumberElement(entry, "absoluteProteinQuantity",
                     std::optional<double>(ratio * (absolute != quantities.end() ? absolute->second : 0.0)));
    entry.addChild(XMLElement("normalization", flagText(true)));
    addNumberElement(entry, "relativeProteinQuantity", std::optional<double>(ratio));
    if (const ProteinGroup* group = Traits::referenceProteinGroup(key))
      addValueElement(entry, "referenceProteinGroupName", group->name());
    // Here the ratio is divided by the norm protein's ratio to the same reference: 0.25 against
    // 0.5 gives 0.5.
    addNormalizedQuantity<AnyProtein>(entry, "proteinNormalizedRelativeProteinQuantity", ratio, key.chromatogram,
                                      key.reference);
    element.addChild(std::move(entry));
  }
  return element;
}

// The peptides a protein identification lists: the joined ones of a joined protein.
std::vector<PeptideID*> describedPeptides(const ProteinID& protein) {
  // The test is on the object's actual class, so ProteinID's description lists the joined peptides
  // even when it is called for the base part of a joined protein.
  if (const auto* joined = dynamic_cast<const ProteinIDJoined*>(&protein)) {
    std::vector<PeptideIDJoined*> peptides = joined->peptideIDsJoined();
    // A vector of derived pointers does not convert to a vector of base pointers; the range
    // constructor converts them one by one.
    return {peptides.begin(), peptides.end()};
  }
  return protein.peptideID();
}

// ---- declarations

std::string elementDeclaration(std::string_view name, std::string_view model) {
  return fmt::format("<!ELEMENT {} {}>", name, model);
}

// The declared default is empty, so a parser that reads the declarations reports an omitted
// attribute as an empty string.
std::string attributeDeclaration(std::string_view element, std::string_view attribute) {
  return fmt::format("<!ATTLIST {} {} CDATA \"\">", element, attribute);
}

// The model allows text or nothing at all, which covers the empty elements written for absent
// values.
void addTextDeclarations(std::vector<std::string>& declarations, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) declarations.push_back(elementDeclaration(name, "(#PCDATA)*"));
}

void append(std::vector<std::string>& declarations, const std::vector<std::string>& more) {
  declarations.insert(declarations.end(), more.begin(), more.end());
}

}  // namespace

// ---- search results

XMLElement DatabaseSearchResult::xmlDescriptionWithoutProteins() const {
  // Kept apart from the full description so that a search group can list its results without their
  // proteins.
  XMLElement element = namespacedElement(*this, "DatabaseSearchResult");
  addValueElement(element, "databaseSearchResultName", databaseSearchResultName());
  addValueElement(element, "rawFileName", rawFileName());
  addValueElement(element, "searchEngine", typeOfSearchEngine());
  addNumberElement(element, "numberOfProteins", numberOfProteins());
  addNumberElement(element, "numberOfPeptides", numberOfPeptides());
  addValueElement(element, "resultURLString", resultURLString());
  return element;
}

XMLElement DatabaseSearchResult::xmlDescription() const {
  XMLElement element = xmlDescriptionWithoutProteins();
  for (const ProteinID* protein : proteinID()) appendMemberElement(element, protein->xmlDescription());
  return element;
}

// Each class declares its own element and text children, then appends the declarations of the
// classes nested in it. Starting here, the chain runs through ProteinID to PeptideID, so a new
// child element needs declaring only in the class that writes it.
std::vector<std::string> DatabaseSearchResult::dtdDescription() {
  std::vector<std::string> declarations = {elementDeclaration(
      "DatabaseSearchResult",
      "(databaseSearchResultName, rawFileName, searchEngine, numberOfProteins, numberOfPeptides, resultURLString, "
      "ProteinID*)*")};
  addTextDeclarations(declarations, {"databaseSearchResultName", "rawFileName", "searchEngine", "numberOfProteins",
                                     "numberOfPeptides", "resultURLString"});
  append(declarations, ProteinID::dtdDescription());
  return declarations;
}

// ---- protein identifications

XMLElement ProteinID::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "ProteinID");
  addValueElement(element, "proteinAccession", proteinAccession());
  addValueElement(element, "proteinDescription", proteinDescription());
  addValueElement(element, "taxonomy", taxonomy());
  addNumberElement(element, "mass", mass());
  addNumberElement(element, "score", score());
  addNumberElement(element, "sequenceCoverage", sequenceCoverage());
  // Fetched once and used for the count, the quantity flags and the members, so the number written
  // equals the number of peptides listed.
  const std::vector<PeptideID*> peptides = describedPeptides(*this);
  addNumberElement(element, "numberOfPeptides", std::optional<std::size_t>(peptides.size()));
  element.addChild(proteinQuantities(*this, peptides));
  for (const PeptideID* peptide : peptides) appendMemberElement(element, peptide->xmlDescription());
  return element;
}

std::vector<std::string> ProteinID::dtdDescription() {
  std::vector<std::string> declarations = {elementDeclaration(
      "ProteinID",
      "(proteinAccession, proteinDescription,taxonomy,  mass,score,sequenceCoverage, numberOfPeptides, "
      "ProteinQuanties?, PeptideID*)*")};
  addTextDeclarations(declarations, {"proteinAccession", "proteinDescription", "taxonomy", "mass", "score",
                                     "sequenceCoverage", "numberOfPeptides"});
  declarations.push_back(elementDeclaration("ProteinQuanties", "(proteinQuantity*)*"));
  declarations.push_back(
      elementDeclaration("proteinQuantity",
                         "(absoluteProteinQuantity,normalization, relativeProteinQuantity?, "
                         "molecularReferenceMassShift?,referenceProteinGroupName?, proteinNormalizedProteinQuantity?, "
                         "proteinNormalizedRelativeProteinQuantity?)*"));
  declarations.push_back(attributeDeclaration("proteinQuantity", "chromatogram"));
  addTextDeclarations(declarations,
                      {"absoluteProteinQuantity", "peptideLevelNormalization", "relativeProteinQuantity",
                       "molecularReferenceMassShift", "referenceProteinGroupName", "proteinNormalizedProteinQuantity"});
  declarations.push_back(attributeDeclaration("proteinNormalizedProteinQuantity", "normProtein"));
  addTextDeclarations(declarations, {"proteinNormalizedRelativeProteinQuantity"});
  declarations.push_back(attributeDeclaration("proteinNormalizedRelativeProteinQuantity", "normProtein"));
  append(declarations, PeptideID::dtdDescription());
  return declarations;
}

XMLElement ProteinIDJoined::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "ProteinIDJoined");
  // The qualified call is essential: an unqualified one would call this method again without end.
  // The base description picks the joined peptides through describedPeptides.
  appendMemberElement(element, ProteinID::xmlDescription());
  return element;
}

std::vector<std::string> ProteinIDJoined::dtdDescription() {
  std::vector<std::string> declarations = {elementDeclaration("ProteinIDJoined", "(PeptideIDJoined*)*")};
  append(declarations, PeptideIDJoined::dtdDescription());
  append(declarations, ProteinID::dtdDescription());
  return declarations;
}

// ---- peptide identifications

XMLElement PeptideID::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "PeptideID");
  addNumberElement(element, "mzValue", mzValue());
  addNumberElement(element, "charge", charge());
  addNumberElement(element, "calculatedMass", calculatedMass());
  addNumberElement(element, "retentionTime", elutionTime());
  addValueElement(element, "sequence", sequenceWithoutModifiedAA());
  addValueElement(element, "variableModification", variableModification());
  addNumberElement(element, "calculatedMassMeasuredMassDeviation", massDeviation());
  addNumberElement(element, "score", score());
  addNumberElement(element, "rank", rank());
  addNumberElement(element, "expectationValue", expectationValue());
  addNumberElement(element, "homologyThreshold", homologyThreshold());
  addNumberElement(element, "identityThreshold", identityThreshold());
  // Looked up once for all chromatograms. The lambda keeps bare pointers, which is sound because
  // peptideQuantities calls it only while it runs and does not store it.
  Peptide* reference = referencePeptide();
  auto addReferencePeptide = [this, reference](XMLElement& entry, const Chromatogram& chromatogram,
                                               std::optional<double> absolute) {
    // Two conditions must hold before mass is considered: the chromatogram works with a reference
    // protein group, and this identification has a reference peptide.
    if (chromatogram.referenceProteinGroup() == nullptr || reference == nullptr) return;
    // A difference of 0.1 is turned away and one of 8.0 passes. The negated comparison also turns
    // away NaN, which a plain less-than test would let through.
    if (!(reference->deltaMassToPeptide(*this) >= leastReferencePeptideMassDifference)) return;
    std::shared_ptr<IonVolume> relative = ionVolumeFor(&chromatogram, reference->objectID());
    // No volume against the reference peptide means no further values; the entry keeps those
    // already written.
    if (!relative) return;
    const double ratio = relative->normalizedValue();
    // Worked out as for the molecular reference group: a plain quantity of 50 and a ratio of 2
    // give 100, and a missing plain quantity counts as 0.
    addNumberElement(entry, "absolutePeptideQuantity", std::optional<double>(ratio * absolute.value_or(0.0)));
    entry.addChild(XMLElement("normalization", flagText(true)));
    addNumberElement(entry, "relativePeptideQuantity", std::optional<double>(ratio));
    addValueElement(entry, "referencePeptideSequence", reference->sequence());
  };
  element.addChild(peptideQuantities(*this, chromatogramsOfContainer(*this), addReferencePeptide));
  return element;
}

std::vector<std::string> PeptideID::dtdDescription() {
  std::vector<std::string> declarations = {
      elementDeclaration("PeptideID",
                         "(mzValue, charge, calculatedMass, retentionTime, sequence,variableModification, "
                         "calculatedMassMeasuredMassDeviation, score, rank, expectationValue, homologyThreshold, "
                         "identityThreshold,PeptideQuanties?)*")};
  addTextDeclarations(declarations, {"mzValue", "charge", "calculatedMass", "retentionTime", "sequence",
                                     "variableModification", "calculatedMassMeasuredMassDeviation", "score", "rank",
                                     "expectationValue", "homologyThreshold", "identityThreshold"});
  declarations.push_back(elementDeclaration("PeptideQuanties", "(peptideQuantity*)*"));
  declarations.push_back(
      elementDeclaration("peptideQuantity",
                         "(absolutePeptideQuantity, normalization, relativePeptideQuantity?, referenceGroup?, "
                         "referencePeptideSequence?)*"));
  declarations.push_back(attributeDeclaration("peptideQuantity", "chromatogram"));
  addTextDeclarations(declarations, {"absolutePeptideQuantity", "relativePeptideQuantity", "referencePeptideSequence"});
  return declarations;
}

XMLElement PeptideIDJoined::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "PeptideIDJoined");
  addValueElement(element, "rawFileName", rawFileName());
  // Qualified for the same reason as in ProteinIDJoined. The wrapper adds the raw file name, and
  // the peptide's own values sit one level deeper in a nested PeptideID element.
  appendMemberElement(element, PeptideID::xmlDescription());
  return element;
}

std::vector<std::string> PeptideIDJoined::dtdDescription() {
  std::vector<std::string> declarations = {elementDeclaration("PeptideIDJoined", "(rawFileName)*")};
  addTextDeclarations(declarations, {"rawFileName"});
  append(declarations, PeptideID::dtdDescription());
  return declarations;
}

// ---- search groups

XMLElement DatabaseSearchJoin::xmlDescriptionWithoutProteins() const {
  XMLElement element = namespacedElement(*this, "DatabaseSearchResultGroup");
  addValueElement(element, "groupName", name());
  // The stored counts are written as they are; they are not compared with the joined proteins that
  // follow in the full description.
  addNumberElement(element, "numberOfProteins", storedNumberOfProteins());
  addNumberElement(element, "numberOfPeptides", storedNumberOfPeptides());
  // The results come without their proteins, because the full description gives the group's
  // proteins in joined form.
  for (const DatabaseSearchResult* result : databaseSearchResults())
    appendMemberElement(element, result->xmlDescriptionWithoutProteins());
  return element;
}

XMLElement DatabaseSearchJoin::xmlDescription() const {
  XMLElement element = xmlDescriptionWithoutProteins();
  for (const ProteinIDJoined* protein : proteinIDsJoined()) appendMemberElement(element, protein->xmlDescription());
  return element;
}

std::vector<std::string> DatabaseSearchJoin::dtdDescription() {
  std::vector<std::string> declarations = {
      elementDeclaration("DatabaseSearchResultGroup",
                         "(groupName, numberOfProteins, numberOfPeptides, DatabaseSearchResult*, ProteinIDJoined*)*")};
  addTextDeclarations(declarations, {"groupName", "numberOfProteins", "numberOfPeptides", "resultURLString"});
  // Needed because results are nested in the group's element, even though they are written there
  // without proteins.
  append(declarations, DatabaseSearchResult::dtdDescription());
  append(declarations, ProteinIDJoined::dtdDescription());
  return declarations;
}

// ---- protein groups

XMLElement ProteinGroup::xmlDescriptionWithoutProteins() const {
  XMLElement element = namespacedElement(*this, "ProteinGroup");
  addValueElement(element, "name", name());
  // An absent count is treated like a stored 0, and both fall back to counting the members. A
  // stored 40 is written as 40 whatever the group holds, while a stored 0 with 12 proteins gives
  // 12. The fallback is only written to the document, not back to the object.
  const std::int64_t storedProteins = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfProteins).value_or(0);
  const std::int64_t storedPeptides = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfPeptides).value_or(0);
  addNumberElement(
      element, "numberOfProteins",
      std::optional<std::int64_t>(storedProteins != 0 ? storedProteins : static_cast<std::int64_t>(proteins().size())));
  addNumberElement(
      element, "numberOfPeptides",
      std::optional<std::int64_t>(storedPeptides != 0 ? storedPeptides : static_cast<std::int64_t>(peptides().size())));
  return element;
}

XMLElement ProteinGroup::xmlDescription() const {
  XMLElement element = xmlDescriptionWithoutProteins();
  for (const Protein* protein : proteins()) appendMemberElement(element, protein->xmlDescription());
  return element;
}

std::vector<std::string> ProteinGroup::dtdDescription() {
  std::vector<std::string> declarations = {
      elementDeclaration("ProteinGroup", "(name, numberOfProteins, numberOfPeptides, Protein*)*")};
  addTextDeclarations(declarations, {"name", "numberOfProteins", "numberOfPeptides"});
  append(declarations, Protein::dtdDescription());
  return declarations;
}

XMLElement Protein::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "Protein");
  addValueElement(element, "proteinAccession", name());
  addValueElement(element, "proteinDescription", info());
  // As for protein identifications, one list feeds the count, the quantities and the members,
  // which keeps them in step.
  const std::vector<Peptide*> members = peptides();
  addNumberElement(element, "numberOfPeptides", std::optional<std::size_t>(members.size()));
  element.addChild(proteinQuantities(*this, members));
  for (Peptide* peptide : members) appendMemberElement(element, peptide->xmlDescription());
  return element;
}

std::vector<std::string> Protein::dtdDescription() {
  std::vector<std::string> declarations = {elementDeclaration(
      "Protein", "(proteinAccession, proteinDescription,numberOfPeptides, ProteinQuanties?, Peptide*)*")};
  addTextDeclarations(declarations, {"proteinAccession", "proteinDescription", "numberOfPeptides"});
  // ProteinID declares elements of the same names with another content model. The two do not meet
  // in one list: protein groups lead only to Protein and Peptide, search results and search groups
  // only to the identification classes.
  declarations.push_back(elementDeclaration("ProteinQuanties", "(proteinQuantity*)*"));
  declarations.push_back(elementDeclaration(
      "proteinQuantity",
      "(absoluteProteinQuantity,normalization, relativeProteinQuantity?, molecularReferenceMassShift?, "
      "proteinNormalizedProteinQuantity?, proteinNormalizedRelativeProteinQuantity?)*"));
  declarations.push_back(attributeDeclaration("proteinQuantity", "chromatogram"));
  addTextDeclarations(declarations, {"absoluteProteinQuantity", "peptideLevelNormalization", "relativeProteinQuantity",
                                     "molecularReferenceMassShift", "proteinNormalizedProteinQuantity"});
  declarations.push_back(attributeDeclaration("proteinNormalizedProteinQuantity", "normProtein"));
  addTextDeclarations(declarations, {"proteinNormalizedRelativeProteinQuantity"});
  declarations.push_back(attributeDeclaration("proteinNormalizedRelativeProteinQuantity", "normProtein"));
  append(declarations, Peptide::dtdDescription());
  return declarations;
}

XMLElement Peptide::xmlDescription() {
  XMLElement element = namespacedElement(*this, "Peptide");
  addNumberElement(element, "monoisotopicMass", std::optional<double>(monoisotopicMass()));
  addNumberElement(element, "averageMass", std::optional<double>(averageMass()));
  addNumberElement(element, "chargeState", chargeState());
  addNumberElement(element, "retentionTime", elutionTime());
  addValueElement(element, "sequence", sequence());
  addValueElement(element, "info", info());
  // The empty callback leaves out the values relative to a reference peptide, which only
  // identifications have; the declaration of peptideQuantity below therefore has no
  // referencePeptideSequence.
  element.addChild(peptideQuantities(*this, chromatogramsOfContainer(*this), {}));
  return element;
}

std::vector<std::string> Peptide::dtdDescription() {
  std::vector<std::string> declarations = {elementDeclaration(
      "Peptide", "(monoisotopicMass, averageMass, chargeState, retentionTime, sequence,info, PeptideQuanties?)*")};
  addTextDeclarations(declarations,
                      {"monoisotopicMass", "averageMass", "chargeState", "retentionTime", "sequence", "info"});
  declarations.push_back(elementDeclaration("PeptideQuanties", "(peptideQuantity*)*"));
  declarations.push_back(elementDeclaration(
      "peptideQuantity", "(absolutePeptideQuantity, normalization, relativePeptideQuantity?, referenceGroup?)*"));
  declarations.push_back(attributeDeclaration("peptideQuantity", "chromatogram"));
  addTextDeclarations(declarations, {"absolutePeptideQuantity", "relativePeptideQuantity"});
  return declarations;
}

}  // namespace tessivane
