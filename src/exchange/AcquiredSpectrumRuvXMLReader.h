// AcquiredSpectrumRuvXMLReader - the ruvXML reader of a run's MS1 spectrum ("Spectrum") or fragment
// spectrum ("FragmentSpectrum"): the generic reader (attribute elements, and for a fragment spectrum
// its "PrecursorSelection" children), which at the end of the spectrum's own element stores the
// points in the run's "acquired" folder.
//
// The run is the spectrum's chromatogramNative (an MS1 spectrum) or precursorChromatogram (a
// fragment spectrum), set by whoever made the spectrum at its start tag. The points file is named
// after the start time (AcquiredSpectrumFileName.h) and reserved exclusively; a run without a data
// folder gets one first, recorded on it. While a range of a whole-run file is imported, the files go
// through the range's AcquiredSpectrumFileBatch instead, durable before the window is saved. The spectrum keeps the name and isPermanent its element
// carried. A failure to store the points is logged ("Error when importing points into the imported
// spectrum"), the spectrum stays without points and the parse goes on. Either way the importer's
// operation, when it is an ImportedSpectrumCounter, counts the spectrum.
//
// A spectrum without a run (a document of its own) is stored as SpectrumRuvXMLReader stores one.
// A spectrum whose times, m/z range or points are not finite or negative stops the parse with an
// error naming it (SpectrumRuvXMLReader::checkDocumentValues): a whole-run import then keeps
// nothing of the run.
#pragma once

#include "exchange/RuvXMLEntityReader.h"
#include "numerics/XYValues.h"

namespace tessivane {

class AcquiredSpectrumFileBatch;
class Chromatogram;
class ManagedObject;
class Spectrum;

class AcquiredSpectrumRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

  // Whether object is of the entities this reader reads: "Spectrum" or "FragmentSpectrum" exactly.
  static bool readsObject(const ManagedObject& object);

protected:
  void endOwnElement(XMLParser& parser) override;

private:
  // Stores the points of spectrum, a spectrum of run, in the run's acquired folder.
  static void storeAcquiredSpectrum(Spectrum& spectrum, Chromatogram& run, const XYValues& values);
  // The same through the batch of the range being imported, which makes the file durable.
  static void storeAcquiredSpectrumInBatch(Spectrum& spectrum, AcquiredSpectrumFileBatch& batch,
                                           const XYValues& values);
  void countSpectrum(bool fragment) const;
};

}  // namespace tessivane
