// MolecularReferenceExchange - a molecular reference's ruvTxt line.
#include "exchange/MolecularReferenceExchange.h"

#include <array>
#include <charconv>
#include <cmath>

#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/Residue.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/text/NumberFormatting.h"
#include "stored/MolecularReference.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvTxtBlocks.h"

namespace tessivane {
namespace {

// Writes a molecular reference as one ruvTxt line and converts its residue and colour between
// stored form and cell text. The generic attribute rows come first, then the residue code and the
// colour are appended as two more columns. The colour functions are a pair: what one joins with
// commas, the other splits and checks.
constexpr std::string_view referenceContainerEntity = "MolecularReferenceGroup";
constexpr std::string_view referenceRelationship = "molecularReferences";

// A residue is a few named values; a modified residue nests the residue it is based upon.
constexpr DecodeLimits referenceResidueLimits{.maxBytes = std::size_t{1} << 20, .maxDepth = 16, .maxElements = 4096};

// The number must fill the whole piece: "0.5x" stops early and " 0.5" does not start as a number,
// so both are refused. The finite check is needed because from_chars also accepts "inf" and "nan".
std::optional<float> referenceColorComponent(std::string_view text) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

void appendMolecularReferenceRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  RuvTxtAttributeRows rows = ruvTxtAttributeRows(object);
  std::string residueCode;
  std::string colorText;
  if (auto* reference = dynamic_cast<MolecularReference*>(&object)) {
    if (std::shared_ptr<Residue> residue = molecularReferenceResidue(*reference))
      residueCode = residue->code().value_or(std::string());
    colorText = molecularReferenceColorText(reference->color());
  }
  // Appended outside the cast, so that header and values gain the same two columns whatever was
  // found.
  rows.appendCell(molecularReferenceResidueColumn, residueCode);
  rows.appendCell(molecularReferenceColorColumn, colorText);
  blocks.appendLine(rows.entityName, referenceContainerEntity, referenceRelationship, rows.entityName, rows.headerRow,
                    std::move(rows.valueRow));
}

std::shared_ptr<Residue> molecularReferenceResidue(const MolecularReference& reference) {
  std::optional<ArchivedBytes> archived = reference.residueBasedUpon();
  if (!archived) return nullptr;
  // The archive types must be registered before the shared registry is used for decoding. A failed
  // decode ends as nullptr, just like a missing archive.
  registerChemistryArchiveTypes();
  Expected<std::shared_ptr<Residue>> residue =
      KeyedUnarchiver::unarchivedObject<Residue>(archived->bytes, {Residue::typeName, ModifiedResidue::typeName},
                                                 ArchiveRegistry::shared(), referenceResidueLimits);
  return residue ? *residue : nullptr;
}

std::string molecularReferenceColorText(const Color& color) {
  std::optional<ColorComponents> components = color.components();
  if (!components) return {};
  std::string text;
  for (double component : {components->red, components->green, components->blue, components->alpha}) {
    if (!text.empty()) text += ',';
    text += formatShortestWithPoint(component);
  }
  return text;
}

// For "1.0,0.5,0.0,1.0" the pieces start at 0, 4, 8 and 12, and the fourth finds no comma and ends
// the loop. A trailing comma yields an empty piece, which is refused.
std::optional<Color> molecularReferenceColorFromText(std::string_view text) {
  std::array<float, 4> components{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::optional<float> component = referenceColorComponent(piece);
    // The count is checked before storing, so a fifth number returns here instead of writing past
    // the array.
    if (!component || count == components.size()) return std::nullopt;
    components[count++] = *component;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count != components.size()) return std::nullopt;
  return Color::sRGB(components[0], components[1], components[2], components[3]);
}

}  // namespace tessivane
