// ChromatogramRuvXMLReader - the ruvXML reader of a run's element ("Chromatogram"), in two modes
// told apart by the running importer (XMLImporter::readsSpectrumRange):
//
// Sequential mode (an ordinary parse of a ruvXML document): the run's attribute elements are
// restored, but never "dataFolderRelativePath" (the folder of another library); at the end of
// "chromatogramName" the run gets a new data folder of this library, named after it. At the first
// spectrum element the parse stops (without an error: ignoreNextError) and the whole file is handed
// to a ChromatogramImportOperation, which reads every spectrum element in byte ranges at once and
// commits the spectra straight to the store (the run's context and its ancestors are saved first,
// so that the run is there); this reader waits for it (importSpectra). A run element without spectra is read to its end, where its
// spectra are linked in time and the context saved.
//
// Range mode (a window of spectrum elements wrapped in "<ruvXML>"): each "Spectrum" element becomes
// an MS1 spectrum of the run, each "FragmentSpectrum" a fragment spectrum of it, read by their own
// readers (AcquiredSpectrumRuvXMLReader.h), which store the points in the run's folder.
//
// After the hand-over: a run whose import was cancelled or met any error is deleted with its data
// folder and the spectra already committed (batch-deleted from the store; nothing half-imported
// stays) and the user is told (the errors under "importing a
// chromatogram", or "The chromatogram import was cancelled."); a complete one is announced
// ("dataLibraryChanged"). The owner of the run's context saves it on to the store.
#pragma once

#include <filesystem>

#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class Chromatogram;
class ChromatogramImportOperation;

class ChromatogramRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  // What importSpectra() does after the operation has finished (the completion), on the run's
  // context queue. Answers whether the run was kept.
  static bool finishSpectraImport(const ChromatogramImportOperation& operation, Chromatogram& chromatogram);
  // Range mode, before a window's save: when the run has changed only in its lists of spectra (which
  // the spectra's own rows hold), it goes back to a fault, so that the save does not write the run's
  // row (its map data included) again for every window of every range.
  static void releaseRunBeforeWindowSave(Chromatogram& chromatogram);

protected:
  void endOwnElement(XMLParser& parser) override;

private:
  Chromatogram* chromatogram() const;
  // Saves the run's context and its ancestors, imports the spectra of file by a ChromatogramImportOperation on the
  // default queue and waits for it, then finishes.
  void importSpectra(const std::filesystem::path& file);
  void startSpectrum(XMLParser& parser, std::string_view name, const XMLAttributes& attributes);
};

// Gives the run a new data folder named after it ("Chromatogram" without a name), recorded on it.
// The library's error when it cannot make one (or when the program whose store holds the run has
// no library open).
[[nodiscard]] Expected<void> makeRunDataFolder(Chromatogram& chromatogram);

}  // namespace tessivane
