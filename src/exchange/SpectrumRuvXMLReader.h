// SpectrumRuvXMLReader - the ruvXML reader of a spectrum read on its own from a document
// ("SpectrumSingle", "Spectrum", "FragmentSpectrum" or "ChromatogramSpectrum"): the generic reader,
// whose attribute elements restore the spectrum's attributes and collect its points (the Base64
// "dataArray" child), and which at the end of the spectrum's own element stores the points.
//
// At that end the spectrum gets a new data folder and data points file named by its descriptive
// name (made a safe path component), is marked permanent and, when it came without a name, takes
// its descriptive name as its name. Points the file does not keep (zero intensities of a spectrum)
// are dropped there. Failures are logged ("Error when importing points into the imported
// spectrum") and the parse goes on: without a new folder the spectrum stays as restored, without
// points (a missing or too short "dataArray", a failed write) it is still named and permanent and
// has no data file. A "dataFileRelativePath" of the document is never taken over. A spectrum whose
// times, m/z range or points are not finite or negative stops the document (checkDocumentValues).
#pragma once

#include <vector>

#include "numerics/XYValues.h"
#include "platform/core/Error.h"
#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class SpectrumSingle;

class SpectrumRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

  // The end of a lone spectrum's element, as above, with the points the document gave it
  // (takeDocumentPointValues).
  static void storeImportedSpectrum(SpectrumSingle& spectrum, const XYValues& values);

  // The points of the document's "dataArray" child, which the attribute elements left in the
  // spectrum's transient attribute, with their x and y values apart; the attribute is emptied, so
  // that the next read of the points decodes the spectrum's new file.
  static XYValues takeDocumentPointValues(SpectrumSingle& spectrum);
  // Logs "Error when importing points into the imported spectrum" with the reason.
  static void logPointsImportFailure(const Error& reason);
  // What every reader checks of a spectrum before it is stored (SpectrumValueChecks): its times, its
  // m/z range and its points' m/z values finite and not negative, its intensities finite. The error
  // names the spectrum; the reader then stops the document, of which nothing is kept.
  [[nodiscard]] static Expected<void> checkDocumentValues(const SpectrumSingle& spectrum, const XYValues& values);

protected:
  void endOwnElement(XMLParser& parser) override;
};

}  // namespace tessivane
