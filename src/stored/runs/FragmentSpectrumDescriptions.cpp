// FragmentSpectrum - the name and property rows of fragment spectra for panes, tables and lists.
#include <algorithm>
#include <string>

#include "platform/text/NumberFormatter.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {
namespace {

// Gives rows.end() when no row has the name. Inserting into or appending to rows invalidates the
// iterator, so look the row up again after each change.
std::vector<PropertyDescriptor>::iterator rowNamed(std::vector<PropertyDescriptor>& rows, std::string_view name) {
  return std::find_if(rows.begin(), rows.end(), [name](const PropertyDescriptor& row) { return row.propertyName() == name; });
}

// Leaves out peptides with an absent or empty sequence and keeps duplicates. Sorting makes the
// list independent of the order in which the relationship yields its peptides.
std::vector<std::string> peptideSequences(const FragmentSpectrum& spectrum) {
  std::vector<std::string> sequences;
  for (const PeptideID* peptide : spectrum.peptideIDs())
    if (std::optional<std::string> sequence = peptide->sequence(); sequence && !sequence->empty())
      sequences.push_back(*sequence);
  std::sort(sequences.begin(), sequences.end());
  return sequences;
}

}  // namespace

std::string FragmentSpectrum::descriptiveName() const {
  // A stored name wins; the text below is composed only without one.
  if (std::optional<std::string> name = spectrumName()) return *name;
  const std::optional<bool> positive = polarity();
  std::string text = "Frag. Spec. ";
  // Three states: an absent polarity reads "(neutral)", true "(+)" and false "(-)".
  text += !positive ? "(neutral)" : *positive ? "(+)" : "(-)";
  text += " Prec. Selection: " + precursorSelection() + ", Time [min]: ";
  const NumberFormatter formatter = currentXValueFormatter();
  const std::string start = formatter.stringFromNumber(static_cast<float>(startX2().value_or(0.0)));
  const std::string end = formatter.stringFromNumber(static_cast<float>(endX2().value_or(0.0)));
  text += start;
  // Compares the formatted texts, not the numbers: if the formatter shows two decimals, 12.301 and
  // 12.304 both read 12.30 and the time appears once instead of as a range.
  if (end != start) text += " - " + end;
  return text;
}

// Rows keep a reference to the spectrum; the pane that shows them drops them before it goes.
std::vector<PropertyDescriptor> FragmentSpectrum::propertiesDescription() {
  std::vector<PropertyDescriptor> rows = Spectrum::propertiesDescription();
  // Replaces the content of the row inherited from Spectrum and keeps its place; without such a
  // row nothing changes.
  if (auto type = rowNamed(rows, "Type of Spectrum: "); type != rows.end())
    type->setAttributeContentGenerator([] { return std::any(std::string("Fragment Spectrum")); });

  PropertyDescriptor precursors(static_cast<ManagedObject*>(const_cast<FragmentSpectrum*>(this)));
  precursors.setPropertyName("Precursor Selection: ");
  precursors.setAttributeContentGenerator([this] { return std::any(precursorSelection()); });
  // Goes directly before the chromatogram row, or to the end when that row is absent, since
  // rowNamed then gives end().
  rows.insert(rowNamed(rows, "Underlying Chrom.: "), std::move(precursors));

  if (!peptideIDs().empty()) {
    PropertyDescriptor peptides(static_cast<ManagedObject*>(const_cast<FragmentSpectrum*>(this)));
    peptides.setPropertyName("Peptides: ");
    // The sequences are collected when the generator is called, not here, so the row shows the
    // peptides of that moment.
    peptides.setRelationshipContentGenerator([this] { return std::any(peptideSequences(*this)); });
    rows.push_back(std::move(peptides));
  }
  return rows;
}

}  // namespace tessivane
