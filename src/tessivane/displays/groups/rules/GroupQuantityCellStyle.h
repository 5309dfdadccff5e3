// GroupQuantityCellStyle - how the peptide table of a protein group shows a quantity, as the shared
// colour decision of quantity cells (QuantityCellStyle) with this table's differences: a peptide
// without a quantity shows the formatted 0 in the text colour, as does a quantity whose stored value
// is exactly 0; a normalised quantity is green (its colour for normalised values) in every quantity
// column, reference columns included. Red for unacceptable quality and the negative attributes for
// negative values stay as in the shared decision.
//
// The search group's table uses the shared decision unchanged: "-" in red without a value, and the
// green of normalised values only in its plain chromatogram columns.
#pragma once

#include <optional>
#include <string>

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/common/rules/QuantityCellStyle.h"

namespace tessivane {

// facts: what the cell shows (value: the normalised value); storedValue: the quantity's own value.
QuantityCellStyle proteinGroupQuantityCellStyle(const QuantityCellFacts& facts, std::optional<double> storedValue);

// The text of a protein group quantity cell: the formatted value, the formatted 0 without one.
std::string proteinGroupQuantityCellText(const NumberFormatter& formatter, const std::optional<double>& value);

}  // namespace tessivane
