// EntityExchangeFamily - the chromatographic, marker and precursor entities in the exchange
// formats, all by one pattern: a ruvXML element (the generic one, or the entity's own elementWriter),
// a ruvTxt row provider that writes the entity's line and the lines of what it carries, a ruvTxt
// reader (RuvTxtEntityReader, configured or derived), a ruvXML reader (RuvXMLEntityReading), and
// the XMLExportable answers of the entities exported as documents of their own. Value objects kept
// archived in an entity (ions, marker fragments, correlated precursors) write their own lines
// (attributesAsTxt, ruvTxtRow through RuvTxtValueRowWriter) and are read as the entity reader's
// child value rows.
//
//   entity                element / row provider                   ruvTxt reader; child value rows
//   IonGroup *            generic / own                            root, ends after its "ChromatographicIon" rows
//   NormIonGroup *        as IonGroup                              own, ends after its "ChromatographicNormIon" rows
//   MolecularReference *  generic, in its group / own              contained, pushes and pops nothing
//   MolecularMarkerGroup *own / own                                root, no 159
//   MolecularMarker *     generic, in group or set / by both       contained, own pops, no 159
//   MarkerSet *           own, in its group / by its group's       contained, own pop, no 159
//   MarkerFragmentGroup * generic / own, also by marker and list   contained, own pops; "MarkerFragment" rows
//   PrecursorListGroup *  own / own                                root, extra column "chromatogram"
//   PrecursorList *       generic, in its group / by its group's   contained; "CorrelatedPrecursor" rows
//   SpectrumSingle *      own (points, model) / own                root or linked, ends after its "dataArray" rows
//   ChromatogramSpectrum *as SpectrumSingle                        linked, goes on after its "dataArray" rows
//   FragmentSpectrum *    as SpectrumSingle, with "precursors"     as SpectrumSingle; ruvXML: "PrecursorSelection" children
//   Chromatogram *        generic; its document the streamed run file (ChromatogramRuvXMLExport.h)
// (* registered here so far; the others follow in their own files.)
//
// The identification entities register here as well: search results with their protein and
// peptide identifications (SearchResultExchange.h), search groups with their joined identifications
// (DatabaseSearchJoinExchange.h), protein groups with their proteins and peptides
// (ProteinGroupExchange.h), molecular reference groups with their references
// (MolecularReferenceGroupExchange.h). Registering them routes the reading of "Tessivane XML"
// documents of these entities to their exchange readers in every program that calls this.
//
// The ruvXML start of a child element: "simple" (it carries one attribute's text) for the ion
// groups, marker fragment groups and precursor lists; "data" (it may make a child object) for the
// others.
#pragma once

namespace tessivane {

class AttributeTextSetters;
class ExchangeRegistry;
class ProcessServices;
class RuvTxtReaderRegistry;

// Registers the members built so far with the registries of services, or with the given ones.
void registerEntityExchangeFamily(const ProcessServices& services);
void registerEntityExchangeFamily(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers,
                                  AttributeTextSetters& setters);

}  // namespace tessivane
