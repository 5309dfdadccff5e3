// ImportedSpectrumCounter - what the operation that reads a whole-run ruvXML file is told of each
// spectrum and fragment spectrum whose element has been read: it counts them (atomically, for the
// readers of several byte ranges run at once) and reports its progress.
//
// The readers find it as the running importer's importOperation (XMLImporter), when that operation
// implements this interface.
#pragma once

namespace tessivane {

class ImportedSpectrumCounter {
public:
  virtual ~ImportedSpectrumCounter() = default;
  // Called from any thread, once for each spectrum element ended, also when its points could not be
  // stored.
  virtual void countImportedSpectrum() = 0;
  virtual void countImportedFragmentSpectrum() = 0;
};

}  // namespace tessivane
