// SpectrumWindowImporter - what the readers of the three XML formats (mzML, mzXML, mzData) share
// when they turn a window of a file into stored spectra of one chromatogram: the settings a slice
// gives them, the parse of one window as a document of its own, the naming and writing of data
// points files, and the progress reports.
//
// One importer serves one slice of the file, window after window: it is made with what the slice
// gives once (Slice), and each parseWindow() is given what the window needs (Window). Spectrum files are named
// "Spectrum-<slice>-<counter>" with a counter that runs over all windows of the slice; a name that
// is taken is passed over. Each file is handed to the slice's batch, which makes it durable before
// the window's save.
//
// Works in the slice's context, on its queue, from one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/xml/XMLParserHandler.h"
#include "rawforge/ImportPhaseTimes.h"

namespace tessivane {

class Chromatogram;
class DataFileBatch;
class ImportManager;
class ManagedObjectContext;
class Operation;
class Spectrum;

class SpectrumWindowImporter : public XMLParserHandler {
public:
  // What the slice gives its importer once.
  struct Slice {
    // The run's spectrum folder: library-relative, and the batch that writes into it.
    std::string relativeDataFolderPath;
    DataFileBatch& dataFiles;
    std::int32_t threadNumber;
    // Hears the time spent decoding arrays and points and inserting objects; may be null.
    ImportPhaseTimes* phaseTimes;
    // The code page the file declares: windows are read without the declaration.
    std::optional<std::string> documentEncoding;
  };

  // What one window is parsed with.
  struct Window {
    // The slice's context, and the chromatogram in it that the spectra go to.
    ManagedObjectContext& context;
    ManagedObjectID chromatogramID;
    // Hears the progress; may be null.
    ImportManager* importManager;
    std::optional<bool> dataIsMSCentroided;
    std::optional<bool> dataIsMSMSCentroided;
    // Asked whether to stop, at every progress report; may be null.
    const Operation* importer;
    // The spectrum stored last, in an earlier window (fetched again in this one); may be null.
    Spectrum* lastSpectrum;
  };

  // Parses the window as one document: "<root>", the window, "</root>". Errors: malformed XML (the
  // position within the window), an array that cannot be decoded (naming the spectrum), a store
  // failure, a cancellation. What was stored before an error stays in the context.
  [[nodiscard]] Expected<void> parseWindow(const Window& window, std::string_view text);
  // The same for a window of windowBytes that feed hands on in pieces, each to take (which answers
  // the parser's result); an error of feed's own (a failed read) ends the parse as it is.
  using WindowPieceTaker = std::function<Expected<void>(std::string_view piece)>;
  using WindowFeed = std::function<Expected<void>(const WindowPieceTaker& take)>;
  [[nodiscard]] Expected<void> parseWindow(const Window& window, const WindowFeed& feed, std::uint64_t windowBytes);

  // The spectrum stored last, across windows: valid in the window's context until it is reset.
  Spectrum* lastSpectrum() const { return lastSpectrum_; }
  // Lets go of the spectrum stored last, before its context is reset.
  void forgetLastSpectrum() { lastSpectrum_ = nullptr; }

  std::int64_t spectrumCounter() const { return spectrumCounter_; }
  // lastSpectrum has its end already, from a scan after it that was not stored (the slice leaves
  // it so).
  virtual bool lastSpectrumHasEnded() const { return false; }
  // The spectra of the windows parsed so far that were left out: of MS level 3 or more, and of no
  // MS level (none given, or one below 1).
  std::int64_t spectraAboveLevelTwo() const { return spectraAboveLevelTwo_; }
  std::int64_t spectraWithoutLevel() const { return spectraWithoutLevel_; }
  // The spectra stored with data points of an intensity other than 0, and those stored without.
  std::int64_t spectraWithPoints() const { return spectraWithPoints_; }
  // The spectra whose start time the file gives as unknown (isUnknownTime), stored at time 0.
  std::int64_t spectraOfUnknownTime() const { return spectraOfUnknownTime_; }
  // Whether a start time (in minutes) is the -1 s that writers put for a time they do not know.
  static bool isUnknownTime(double minutes) { return minutes == -1.0 / 60.0; }
  std::int64_t spectraWithoutPoints() const { return spectraWithoutPoints_; }
  // Where in the window the last parse met malformed XML (its byte offset); none after a parse
  // that did not fail on the XML itself.
  std::optional<std::uint64_t> malformedAt() const { return malformedAt_; }
  // The time of the last parse that went to phaseTimes as decoding or store; the rest of it was
  // XML parsing.
  ImportPhaseTimes::Clock::duration measuredInWindow() const { return measuredInWindow_; }

protected:
  // Adds the time of a part of a parse to its phase and to what the window has measured.
  class MeasuredPart {
  public:
    MeasuredPart(SpectrumWindowImporter& importer, ImportPhaseTimes::Phase phase)
        : importer_(importer), phase_(phase), start_(ImportPhaseTimes::Clock::now()) {}
    ~MeasuredPart();
    MeasuredPart(const MeasuredPart&) = delete;
    MeasuredPart& operator=(const MeasuredPart&) = delete;

  private:
    SpectrumWindowImporter& importer_;
    ImportPhaseTimes::Phase phase_;
    ImportPhaseTimes::Clock::time_point start_;
  };

  // spectraPerReport: a progress report goes out when either counter reaches a multiple of it.
  // arrayElement: the element of the format that holds an encoded array as its text, which the
  // parser hands on without reading it byte by byte (XMLParser::Options::plainTextElements).
  SpectrumWindowImporter(Slice slice, std::string_view rootElement, std::string_view arrayElement,
                         std::int64_t spectraPerReport);

  // The context of the window being parsed.
  ManagedObjectContext& context() const { return window_->context; }
  void setLastSpectrum(Spectrum* spectrum) { lastSpectrum_ = spectrum; }

  // The start of a window's document.
  virtual void documentStarted() {}
  // The run is fragmented in parallel (wide or several isolation windows); the chromatogram is
  // marked at the end of a document parsed without error.
  void markParallelFragmentation() { fragmentSpectraWithWideSelection_ = true; }

  // The chromatogram of the window, fetched once per window.
  [[nodiscard]] Expected<Chromatogram*> chromatogram();
  // A new MS1 or fragment spectrum of the chromatogram, permanent, with the centroided flag of its
  // kind from the settings.
  [[nodiscard]] Expected<Spectrum*> insertSpectrum(bool isFragment);
  // The spectrum starts at time (minutes; a fragment spectrum's "time" too), and the spectrum stored
  // before it ends there when it started earlier (compared in single precision). An unknown time
  // is 0 (startTimeOrZeroWhenUnknown); any other time that is not finite or negative is an error
  // naming the spectrum by identifier.
  [[nodiscard]] Expected<void> setStartTime(Spectrum& spectrum, double time, bool isFragment,
                                            std::string_view identifier);
  // The start time of a stored spectrum: 0 for an unknown time, which is counted.
  double startTimeOrZeroWhenUnknown(double time);
  // Stores the points of the spectrum in a new data points file of the slice. Errors, naming the
  // spectrum by identifier: arrays of unequal length, m/z values not finite or negative,
  // intensities not finite.
  [[nodiscard]] Expected<void> storePoints(Spectrum& spectrum, std::vector<double> xValues,
                                           std::vector<double> yValues, std::string_view identifier);
  // Counts a stored or read spectrum of a kind; reports when a multiple of spectraPerReport is
  // reached, and stops the parse then when the import is cancelled.
  void countSpectrum(XMLParser& parser, bool isFragment);
  // Sends the counts not yet reported, if any.
  void reportRemainingProgress();
  // Counts a spectrum left out for its MS level (none when it gives none).
  void countLeftOutSpectrum(std::optional<std::int64_t> level);
  // A precursor's charge as the file writes it ("2", "2+"): its leading integer, kept within 32 bits.
  static std::int32_t chargeOfText(std::string_view text);

private:
  [[nodiscard]] Expected<void> parseDocument(const WindowFeed& feed, std::uint64_t windowBytes);
  std::string nextFreeFileName();
  void reportProgress();

  const Slice slice_;
  // The window being parsed; null between parses.
  const Window* window_ = nullptr;
  Spectrum* lastSpectrum_ = nullptr;
  std::string_view rootElement_;
  std::string_view arrayElement_;
  std::int64_t spectraPerReport_;
  std::int64_t spectrumCounter_ = 0;
  std::int64_t numberOfUnreportedSpectra_ = 0;
  std::int64_t spectraAboveLevelTwo_ = 0;
  std::int64_t spectraWithoutLevel_ = 0;
  std::int64_t spectraWithPoints_ = 0;
  std::int64_t spectraWithoutPoints_ = 0;
  std::int64_t spectraOfUnknownTime_ = 0;
  std::int64_t numberOfUnreportedFragmentSpectra_ = 0;
  Chromatogram* chromatogram_ = nullptr;
  bool fragmentSpectraWithWideSelection_ = false;
  std::optional<std::uint64_t> malformedAt_;
  ImportPhaseTimes::Clock::duration measuredInWindow_{};
};

}  // namespace tessivane
