// ProteinMassSheets - the two sheets of the protein mass commands of a spectrum pane, each built anew
// for its request: the typed mass to project ("ProteinMassSheet": the mass field, OK, Cancel) and
// the mass range of a protein spectrum ("ProteinMassReconstructionSheet": the lower and upper mass
// fields, Cancel, OK; the lower field starts at, and refuses values below, the lowest mass the
// selected range can show). OK ends a sheet with executeCode, Cancel with cancelCode. Main thread only.
#pragma once

#include <optional>

class QDialog;

namespace tessivane {

namespace ProteinMassSheets {

constexpr int cancelCode = 0;
constexpr int executeCode = 1;
constexpr double sheetOpacity = 0.9;

// The typed mass sheet's tags.
constexpr int massTag = 1;
constexpr int okMassTag = 2;
constexpr int cancelMassTag = 3;
// The mass range sheet's.
constexpr int lowerMassTag = 1;
constexpr int upperMassTag = 2;
constexpr int cancelRangeTag = 3;
constexpr int okRangeTag = 4;

// showsToolTips: "displayInfoMessages".
QDialog* makeProteinMassSheet(bool showsToolTips);
QDialog* makeReconstructionSheet(double lowestMass, bool showsToolTips);

// The number in the field of tag, read in single precision; none for a missing field or a field that
// holds no number.
std::optional<double> fieldNumber(const QDialog& sheet, int tag);

}  // namespace ProteinMassSheets
}  // namespace tessivane
