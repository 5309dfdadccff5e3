// PrecursorListGroupExchange - precursor list groups in the exchange formats: the stored result of
// one fragment-precursor correlation travels as one document with the marker fragment group the run
// started from and the precursor lists with their candidates.
//
// ruvXML: the group's generic element ("PrecursorListGroup"), holding the generic element of its
// marker fragment group (with its archived fragments, read by MarkerFragmentGroupRuvXMLReader) and
// then, when it has lists, "precursorLists" with one "PrecursorList" element per list
// (PrecursorListExchange.h). The chromatogram does not travel in ruvXML. The end of the group's
// element lists it in the library.
//
// ruvTxt: the group's line, its attribute columns followed by "chromatogram" (the URI of the
// chromatogram's object ID, when it has one); then the marker fragment group's line and its
// fragments' lines; then each list's line with its candidates' lines. The fragments come first
// because the candidates are matched to them by m/z when they are read. Read back by
// PrecursorListGroupRuvTxtReader.
//
// Exported alone (XMLExportable): named by the group's name ("Precursor List Group" without one),
// of the kind "Precursor List Group".
#pragma once

#include <string_view>

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class AttributeTextSetters;
class ExchangeRegistry;
class RuvTxtReaderRegistry;

inline constexpr std::string_view precursorListGroupChromatogramColumn = "chromatogram";

// Registers the group's exchange and ruvTxt reader, with those of its lists and fragment group.
void registerPrecursorListGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers,
                                        AttributeTextSetters& setters);

}  // namespace tessivane
