/*
 * Translates between the per-run columns of the marker and fragment tables and their identifiers,
 * and settles header, position, number format, row order and colour by column kind. An identifier
 * does not tell which table it belongs to, so reading one back needs the parse function of the
 * right table. The kind found that way then selects the header and the colour. Missing values are
 * empty optionals throughout, and no state is kept between calls.
 */
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"

#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"

namespace tessivane::MarkerColumnRules {
namespace {

// Both tables share this reading; markerTable settles what the identifier alone leaves open. The
// same bare URI becomes markerQuantity in one table and fragmentQuantity in the other.
std::optional<ParsedColumn> parse(std::string_view identifier, bool markerTable) {
  const std::optional<QuantityColumnIdentifier> parsed = parseQuantityColumnIdentifier(identifier);
  if (!parsed) return std::nullopt;
  ParsedColumn column{.chromatogramURI = parsed->chromatogramURI};
  switch (parsed->kind) {
    case ChromatogramColumnKind::retentionTime:
      // The fragment table has no time column, so such an identifier is treated there like a fixed
      // column.
      if (!markerTable) return std::nullopt;
      column.kind = Kind::markerTime;
      break;
    case ChromatogramColumnKind::detection:
      column.kind = markerTable ? Kind::markerDetection : Kind::fragmentDetection;
      break;
    case ChromatogramColumnKind::quantity:
      column.kind = markerTable ? Kind::markerQuantity : Kind::fragmentQuantity;
      // The reference URI is set together with the referenceQuantity kind, so the two always
      // agree. In a fragment table a reference part is dropped and the column counts as a plain
      // fragment quantity.
      if (markerTable && parsed->referenceURI) {
        column.kind = Kind::referenceQuantity;
        column.referenceURI = parsed->referenceURI;
      }
      break;
  }
  return column;
}

}  // namespace

std::string identifierOf(Kind kind, std::string_view chromatogramURI, std::string_view referenceURI) {
  switch (kind) {
    case Kind::markerTime:
      return std::string(chromatogramURI) + std::string(retentionTimeColumnSuffix);
    case Kind::markerDetection:
    case Kind::fragmentDetection:
      return std::string(chromatogramURI) + std::string(detectionColumnSuffix);
    case Kind::referenceQuantity:
      return quantityColumnIdentifier(chromatogramURI, referenceURI);
    // Quantity columns carry the bare URI without a suffix; referenceColumnPosition relies on this
    // to find them.
    case Kind::markerQuantity:
    case Kind::fragmentQuantity:
      break;
  }
  return std::string(chromatogramURI);
}

std::optional<ParsedColumn> parseMarkerTableColumn(std::string_view identifier) { return parse(identifier, true); }
std::optional<ParsedColumn> parseFragmentTableColumn(std::string_view identifier) { return parse(identifier, false); }

std::string columnTitle(Kind kind, const std::optional<std::string>& runName, const std::optional<std::string>& referenceName) {
  // Used for the marker table's time and detection headers, where an empty name counts as no name;
  // the other kinds test runName itself and so keep an empty one.
  const bool named = runName.has_value() && !runName->empty();
  switch (kind) {
    case Kind::markerTime:
      return named ? "Retention Time (" + *runName + ")" : "Detect. Retention Time";
    case Kind::markerDetection:
      return named ? "Detection (" + *runName + ")" : "Detection";
    case Kind::fragmentDetection:
      // A name that is empty still gets its parentheses.
      return runName ? "Detection (" + *runName + ")" : "Detection";
    case Kind::referenceQuantity: {
      // Run "A" with reference "B" gives "A (B)"; a missing or empty reference name adds no
      // parentheses.
      std::string title = runName ? *runName : "Quantity";
      if (referenceName && !referenceName->empty()) title += " (" + *referenceName + ")";
      return title;
    }
    case Kind::markerQuantity:
    case Kind::fragmentQuantity:
      break;
  }
  // An empty name is the header as it is.
  return runName ? *runName : "Quantity";
}

std::size_t referenceColumnPosition(const std::vector<std::string>& identifiersInOrder, std::string_view chromatogramURI) {
  // The whole identifier must match, so the run's time, detection and reference columns are passed
  // over. For "name", "u", "v" and the run "u" the result is 2. A further reference column put at
  // this position lands before the run's earlier ones.
  for (std::size_t index = 0; index < identifiersInOrder.size(); ++index)
    if (identifiersInOrder[index] == chromatogramURI) return index + 1;
  return identifiersInOrder.size();
}

NumberFormatter timeFormatter(std::string decimalSeparator) {
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(false);
  formatter.setMinimumIntegerDigits(1);
  // This is an upper limit alone; no minimum of fraction digits is asked for here, unlike in
  // referenceFormatter.
  formatter.setMaximumFractionDigits(3);
  formatter.setDecimalSeparator(std::move(decimalSeparator));
  return formatter;
}

NumberFormatter quantityFormatter(std::string decimalSeparator) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(0);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setDecimalSeparator(std::move(decimalSeparator));
  return formatter;
}

NumberFormatter referenceFormatter(std::string decimalSeparator) {
  NumberFormatter formatter;
  formatter.setStyle(NumberFormatter::Style::scientific);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMinimumFractionDigits(1);
  formatter.setMaximumFractionDigits(3);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setDecimalSeparator(std::move(decimalSeparator));
  return formatter;
}

// Works on its own copies, so resetting a NaN leaves the caller's value alone. Left in, NaN would
// compare equal to both 1 and 2 although 1 goes before 2, and sorting needs equality to carry
// over. None against 5 gives -1, NaN against none gives 0.
int compareValues(std::optional<double> a, std::optional<double> b) {
  // A value that is no number counts as none, so that the order stays a strict weak one.
  if (a && *a != *a) a.reset();
  if (b && *b != *b) b.reset();
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int compareCorrelated(bool a, bool b) { return a == b ? 0 : (a ? 1 : -1); }

// Colour marks values backed by an ion volume, and where quality counts, red marks one that is not
// acceptable.
Colour cellColour(Kind kind, const CellFacts& facts) {
  switch (kind) {
    case Kind::markerTime:
      // Quality is left out for times: an ion volume of poor quality still gives blue here, but
      // red in a quantity column.
      return facts.hasIonVolume ? Colour::blue : Colour::text;
    case Kind::markerQuantity:
      // A marker's quantity needs the preference as well as the volume; without quantification by
      // MS it stays in the text colour even when a volume exists.
      if (!facts.quantificationByMS || !facts.hasIonVolume) return Colour::text;
      return facts.acceptableQuality ? Colour::blue : Colour::red;
    case Kind::referenceQuantity:
    case Kind::fragmentQuantity:
      if (!facts.hasIonVolume) return Colour::text;
      return facts.acceptableQuality ? Colour::blue : Colour::red;
    case Kind::markerDetection:
    case Kind::fragmentDetection:
      break;
  }
  return Colour::text;
}

}  // namespace tessivane::MarkerColumnRules
