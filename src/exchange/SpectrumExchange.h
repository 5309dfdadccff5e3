// SpectrumExchange - spectra and chromatogram traces in the exchange formats, as documents of their
// own (a spectrum pane's export) and inside other documents.
//
// ruvXML: the spectrum's generic element ("SpectrumSingle", "Spectrum", "FragmentSpectrum" or
// "ChromatogramSpectrum") with two children of its own: "dataFileRelativePath", always empty (the
// path into this library does not travel), and "dataArray", the decoded points (16 bytes each,
// SpectrumExchangePoints.h) in Base64. "mySpectrumModelData" carries the archive of the model the
// points lie on: the spectrum's own model, else for a trace, and for the spectrum of a run that is
// a document's only object, the model the spectrum answers (its run's), so that the points come
// back on their grid. Read back by SpectrumRuvXMLReader.
//
// ruvTxt: the spectrum's line (its attributes under its entity's columns), then one line per point:
// "dataArray", the entity's name, "", the m/z (or time) and the intensity under the columns "m/z"
// and "intensity" (which the header holds also without points), in the shortest number form. Read
// back by SpectrumRuvTxtReader.
//
// Both are documents of their own (XMLExportable): named by spectrumName, of the spectrum's kind.
#pragma once

#include "exchange/ExchangeEntity.h"
#include "platform/xml/XMLElement.h"

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;
class SpectrumSingle;

// Registers the spectrum entities' exchange and ruvTxt readers.
void registerSpectrumExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

// The exchange of the spectrum entities, for the sub-entities that add to it. A run's MS1 and
// fragment spectra are read by AcquiredSpectrumRuvXMLReader, all others by SpectrumRuvXMLReader.
ExchangeEntity spectrumExchangeEntity();

// asXML of a spectrum (a fragment spectrum's with its "precursors", FragmentSpectrumExchange.h);
// documentObject: the spectrum is the document's only object.
XMLElement spectrumXMLElement(SpectrumSingle& spectrum, bool documentObject);

// ruvTxtRows of a spectrum: its line, then its data lines.
void appendSpectrumRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

}  // namespace tessivane
