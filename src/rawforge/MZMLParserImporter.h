// MZMLParserImporter - turns the spectrum elements of a window of an mzML file into stored MS1
// spectra, fragment spectra and precursor selections of one chromatogram, and hands the data points
// file of every spectrum to the run's file batch.
//
// One importer serves one slice of the file, window after window: the slice sets the per-slice
// fields once and the per-window fields before each parseWindow(). Spectrum files are named
// "Spectrum-<slice>-<counter>" with a counter that runs over all windows of the slice; a name that
// is taken is passed over. What the importer reads of a spectrum element: the "ms level", spectrum
// type, polarity, scan start time (seconds become minutes), scan window, collision energy and
// precursor parameters (by name), and the m/z and intensity arrays. Each spectrum starts with
// nothing of the one before it; a spectrum whose intensity array is missing or empty is stored with
// its values and the null points of an empty spectrum. Spectra of MS level 3 and above are read and
// dropped.
//
// Works in the slice's context, on its queue, from one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/xml/XMLParserHandler.h"
#include "rawforge/ImportPhaseTimes.h"
#include "rawforge/MzMLArrayReading.h"

namespace tessivane {

class Chromatogram;
class DataFileBatch;
class ImportManager;
class ManagedObjectContext;
class Operation;
class Spectrum;

class MZMLParserImporter final : public XMLParserHandler {
public:
  // ---- per slice
  // The run's spectrum folder: library-relative, and the batch that writes into it.
  std::string relativeDataFolderPath;
  DataFileBatch* dataFiles = nullptr;
  std::int32_t threadNumber = 0;
  // Hears the time spent decoding arrays and points and inserting objects; may be null.
  ImportPhaseTimes* phaseTimes = nullptr;

  // ---- per window
  ManagedObjectContext* managedObjectContext = nullptr;
  std::optional<ManagedObjectID> chromatogramID;
  ImportManager* importManager = nullptr;
  std::optional<bool> dataIsMSCentroided;
  std::optional<bool> dataIsMSMSCentroided;
  // Asked whether to stop, at every 100th spectrum of a kind; may be null.
  const Operation* importer = nullptr;
  // The spectrum stored last, across windows (the caller fetches it again in every window).
  Spectrum* lastSpectrum = nullptr;

  // Parses whole spectrum elements as one document: "<mzML>", the window, "</mzML>". Errors:
  // malformed XML (the position within the wrapped window), an array that cannot be decoded
  // (naming the spectrum), a store failure, a cancellation. What was stored before an error stays
  // in the context.
  [[nodiscard]] Expected<void> parseWindow(std::string_view window);

  // The spectra whose files were handed to the batch in the current window, by file name.
  std::vector<std::pair<std::string, Spectrum*>>& windowFiles() { return windowFiles_; }
  std::int64_t spectrumCounter() const { return spectrumCounter_; }
  // Where in the window the last parse met malformed XML (its byte offset); none after a parse
  // that did not fail on the XML itself.
  std::optional<std::uint64_t> malformedAt() const { return malformedAt_; }
  // The time of the last parse that went to phaseTimes as decoding or store; the rest of it was
  // XML parsing.
  ImportPhaseTimes::Clock::duration measuredInWindow() const { return measuredInWindow_; }

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  struct PrecursorValues {
    std::optional<double> mz;
    std::optional<std::int32_t> charge;
    std::optional<float> intensity;
    std::optional<double> lowerOffset;
    std::optional<double> upperOffset;
  };
  // What the open spectrum element has said so far.
  struct OpenSpectrum {
    std::string identifier;
    std::optional<std::int64_t> msLevel;
    std::optional<double> startMZ;
    std::optional<double> endMZ;
    std::optional<double> retentionTime;
    std::optional<bool> polarity;
    std::optional<double> collisionEnergy;
    std::optional<bool> centroided;
    std::vector<PrecursorValues> precursors;
    bool precursorOpen = false;
    std::optional<std::vector<double>> xValues;
    std::optional<std::vector<double>> yValues;
  };

  void takeParameter(std::string_view name, const XMLAttributes& attributes);
  void takeArray(XMLParser& parser);
  [[nodiscard]] Expected<void> storeSpectrum();
  [[nodiscard]] Expected<Spectrum*> insertSpectrum(bool isFragment);
  [[nodiscard]] Expected<void> storePoints(Spectrum& spectrum, std::vector<double> xValues, std::vector<double> yValues);
  void applyValues(Spectrum& spectrum, bool isFragment);
  [[nodiscard]] Expected<void> storePrecursors(Chromatogram& chromatogram, Spectrum& fragment);
  void countSpectrum(XMLParser& parser, bool isFragment);
  void reportProgress();
  std::string nextFreeFileName();
  Expected<Chromatogram*> chromatogram();

  MzMLArrayReading arrays_;
  bool spectrumOpen_ = false;
  OpenSpectrum open_;
  std::int64_t spectrumCounter_ = 0;
  std::int64_t spectraInDocument_ = 0;
  bool fragmentSpectraWithWideSelection_ = false;
  std::int64_t numberOfUnreportedSpectra_ = 0;
  std::int64_t numberOfUnreportedFragmentSpectra_ = 0;
  Chromatogram* chromatogram_ = nullptr;
  std::vector<std::pair<std::string, Spectrum*>> windowFiles_;
  std::optional<std::uint64_t> malformedAt_;
  ImportPhaseTimes::Clock::duration measuredInWindow_{};
};

}  // namespace tessivane
