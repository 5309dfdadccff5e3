// MolecularReferenceExchange - a molecular reference's ruvTxt line and the two cells of its own.
//
// The line ("MolecularReference", "MolecularReferenceGroup", "molecularReferences") holds the
// reference's generic attribute cells, then two columns of its own: "residueBasedUpon", the code of
// the residue it is based upon, and "color", the red, green, blue and alpha of its colour joined by
// "," without blanks, each in the shortest text that reads back as the same double, with a point
// ("1.0,0.5,0.0,1.0"). Both cells are always written, empty when there is no residue, or when the
// colour has no fixed components (a named colour of the user interface) or cannot be read, so that
// a colour travels also without a residue.
//
// In ruvXML a reference is its generic element inside its group's; the residue and the colour
// travel as their archives there. Read back by MolecularReferenceRuvTxtReader and
// MolecularReferenceRuvXMLReader. Call on the thread of the object's context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/Color.h"
#include "exchange/ExchangeEntity.h"

namespace tessivane {

class MolecularReference;
class Residue;

inline constexpr std::string_view molecularReferenceResidueColumn = "residueBasedUpon";
inline constexpr std::string_view molecularReferenceColorColumn = "color";

// ruvTxtRows of a reference: its one line, which names its group as container, whatever the caller's.
void appendMolecularReferenceRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

// The residue the reference is based upon, decoded from its archive as a residue or modified residue
// only; nullptr when it has none or the archive is no such residue.
std::shared_ptr<Residue> molecularReferenceResidue(const MolecularReference& reference);

// The text of the "color" cell; empty for a colour without fixed components.
std::string molecularReferenceColorText(const Color& color);
// The colour a "color" cell gives: exactly four numbers separated by ",", each as a whole a finite
// decimal number without blanks, read in single precision; nullopt for anything else.
std::optional<Color> molecularReferenceColorFromText(std::string_view text);

}  // namespace tessivane
