// SpectrumRuvTxtReader - a spectrum's line and its data lines.
#include "exchange/SpectrumRuvTxtReader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "numerics/spectrum/XAxisFunctions.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/SpectrumDataBaseName.h"
#include "exchange/SpectrumExchangePoints.h"
#include "exchange/SpectrumModelChooser.h"

namespace tessivane {
namespace {

// Turns one spectrum's line and the run of data lines below it into a stored spectrum. The
// importer's current line is the state the steps share: the spectrum's own line is used up first
// (attributes, model question, link), then the importer moves on, and reading the data leaves it
// on the first line that is not data. The points are stored before the spectrum is named and
// marked permanent, so a failed store leaves it unmarked. Both kinds take this path and part ways
// at the flags of kind_.
constexpr std::string_view spectrumPointsNotStoredMessage = "Error when importing data points for a spectrum.";

// Wraps the errors that arise in this reader; those handed up by the inherited helpers are passed
// on as they come.
std::unexpected<Error> spectrumReaderError(Error error) {
  return unexpected(RuvTxtImporterError::readerError(std::move(error)));
}

// Wraps twice: the reason goes into an error with this reader's own code and message, and that
// into a reader error.
std::unexpected<Error> pointsNotStoredError(const Error& reason) {
  return spectrumReaderError(customErrorWithDomainCodeErrorMessage(reason, std::string(tessivaneErrorDomain),
                                                                   SpectrumRuvTxtReader::pointsNotStoredCode,
                                                                   std::string(spectrumPointsNotStoredMessage)));
}

// A value of a data line: the whole cell as a finite number.
std::optional<double> dataCellValue(std::string_view cell) {
  std::optional<double> value = parseExchangeNumber(cell);
  // An infinite value or NaN counts as no number, so it cannot reach the axis or the points file.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A linear time grid from the first time in steps of the smallest time step: each time keeps a grid
// point of its own, at most half a step from it. (The m/z axis determination would anchor the grid
// where early times all fall on its first point.)
void setTraceTimeGrid(SpectrumModel& model, const std::vector<double>& times) {
  // Infinity stands for "no rising step seen yet".
  double step = HUGE_VAL;
  // Equal or falling neighbours are passed over, as they would give a step of zero or less. Times
  // 0.5, 0.7, 1.0 differ by 0.2 and 0.3, so the step is 0.2 and the coefficients become 0.5 and
  // 0.2.
  for (std::size_t i = 1; i < times.size(); ++i)
    if (const double difference = times[i] - times[i - 1]; difference > 0.0) step = std::min(step, difference);
  // Reached when no time is later than the one before it, for example when all are equal.
  if (!std::isfinite(step)) step = 0.001;
  mustSucceed(model.setXForIndexSelector(xAxisFunctionNames::xForIndexLinear));
  mustSucceed(model.setIndexForXSelector(xAxisFunctionNames::indexForXLinear));
  // Needs at least one time; storePoints calls this with two or more.
  model.setXAxisModelCoefficients({times.front(), step});
}

}  // namespace

SpectrumRuvTxtReader::Kind SpectrumRuvTxtReader::spectra() {
  return Kind{.baseNamePrefix = "spectrum-", .namePrefix = "Spectrum ", .asksForModelWhenCentroided = true};
}

SpectrumRuvTxtReader::Kind SpectrumRuvTxtReader::traces() {
  return Kind{.baseNamePrefix = "chromatogramSpectrum-",
              .namePrefix = "Chromatogram Spectrum ",
              .timeGrid = true,
              .namedOnlyWithData = true,
              .continuesAfterData = true};
}

SpectrumRuvTxtReader::SpectrumRuvTxtReader(Kind kind)
    : RuvTxtEntityReader(Options{.containment = Containment::linked}), kind_(std::move(kind)) {}

Expected<void> SpectrumRuvTxtReader::readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const {
  // Cleared first, so that the early returns below leave no reader set from before.
  importer.setNextReader(std::nullopt);
  Expected<RuvTxtCells> cells = currentCells(importer);
  if (!cells) return unexpected(cells.error());
  if (cells->empty()) return {};
  if (cells->size() < 3) return spectrumReaderError(ruvtxt::tooFewColumnsError());
  auto* spectrum = dynamic_cast<SpectrumSingle*>(&object);
  if (spectrum == nullptr)
    return spectrumReaderError(ruvtxt::notReadableEntityError(objectNameForMessages(object)));

  const EntityDescription& entity = object.entity();
  Expected<std::vector<AttributeText>> texts = attributeTexts(
      *cells, importer.headerComponents(), [&](std::string_view name) { return entity.attribute(name) != nullptr; },
      objectNameForMessages(object), false);
  if (!texts) return unexpected(texts.error());
  // Comes before centroided() and spectrumName() are asked below, so that they see this line's
  // values.
  restoreAttributes(object, *texts);
  // The column of the first filled cell after the three leading ones: with cells 3 and 4 empty and
  // cell 5 filled it is 5. It stays 0 when all are empty, and the "m/z" header is then searched
  // from the first column.
  std::size_t firstValueColumn = 0;
  for (std::size_t index = 3; index < cells->size(); ++index) {
    if (!(*cells)[index].empty()) {
      firstValueColumn = index;
      break;
    }
  }

  std::optional<SpectrumModel> chosenModel;
  // Asked before the object is linked and before the importer moves on, so a refused model ends
  // the import with neither done.
  if (kind_.asksForModelWhenCentroided && spectrum->centroided().value_or(false)) {
    const ManagedObjectContext* context = object.managedObjectContext();
    chosenModel =
        requestExternalSpectrumModel(*SpectrumModelChooser::of(ProcessServices::of(context)), reportSinkOf(context));
    if (!chosenModel) return unexpected(RuvTxtImporterError::ruvTxtFileNotReadable());
  }
  if (Expected<void> linked = linkToTopContainer(object, *cells, importer); !linked) return linked;

  const RuvTxtCells next = moveToNextLine(importer);
  // The text ended with the spectrum's own line: this succeeds, but the spectrum is neither named
  // nor marked permanent.
  if (next.empty()) return {};
  if (next.size() < 3) return spectrumReaderError(ruvtxt::tooFewColumnsError());
  if (next[0] != dataRowName) {
    if (kind_.continuesAfterData) return handOnAfter(next, importer);
    nameAndMarkPermanent(*spectrum);
    return {};
  }
  DataRows rows = readDataRows(importer, firstValueColumn);
  if (!rows.mzColumnFound) return {};
  if (Expected<void> stored = storePoints(*spectrum, rows, std::move(chosenModel)); !stored) return stored;
  nameAndMarkPermanent(*spectrum);
  // The importer already stands on this line, so its cells are passed along instead of moving
  // again, which would skip an object.
  if (kind_.continuesAfterData) return handOnAfter(rows.next, importer);
  return {};
}

SpectrumRuvTxtReader::DataRows SpectrumRuvTxtReader::readDataRows(RuvTxtImporterProtocol& importer,
                                                                  std::size_t firstValueColumn) {
  DataRows rows;
  const std::optional<std::size_t> mzColumn = importer.indexOfHeaderComponent(mzColumnName, firstValueColumn);
  if (!mzColumn) return rows;
  rows.mzColumnFound = true;
  // Takes the current line without moving, because the caller has already moved to the first data
  // line.
  RuvTxtCells cells = importer.lineComponents().value_or(RuvTxtCells{});
  // Past the last line moveToNextLine answers no cells, which ends the data lines.
  for (; !cells.empty() && cells[0] == dataRowName; cells = moveToNextLine(importer)) {
    // The intensity sits one column to the right, so an "m/z" column 4 needs at least 6 cells.
    if (*mzColumn + 1 >= cells.size()) continue;
    const std::optional<double> x = dataCellValue(cells[*mzColumn]);
    const std::optional<double> y = dataCellValue(cells[*mzColumn + 1]);
    // Dropping the whole line when one value is missing keeps xValues and yValues the same length,
    // with equal indexes belonging together.
    if (!x || !y) continue;
    rows.xValues.push_back(*x);
    rows.yValues.push_back(*y);
  }
  rows.next = std::move(cells);
  return rows;
}

Expected<void> SpectrumRuvTxtReader::storePoints(SpectrumSingle& spectrum, const DataRows& rows,
                                                 std::optional<SpectrumModel> chosenModel) const {
  // Fewer than two points is no error: the spectrum gets no model and no file, and the caller
  // still names it.
  if (rows.xValues.size() < 2) return {};
  auto model = chosenModel ? std::make_shared<SpectrumModel>(std::move(*chosenModel)) : std::make_shared<SpectrumModel>();
  if (kind_.timeGrid) {
    setTraceTimeGrid(*model, rows.xValues);
  } else {
    // The axis of the m/z spacing.
    ignoreResult(model->determineXAxisFunctionPrototype(std::span(&rows.xValues, 1), std::span(&rows.yValues, 1)),
                 "a model that cannot tell keeps its axis, and the writer fits one");
  }
  // Set before storing, so that the spectrum has its axis when its points are written.
  spectrum.setMySpectrumModel(model);
  // Uses the first and last value in document order, not the smallest and largest. From 100 to 300
  // the number in the name is (100 + 300) x 50 = 20000.
  const std::string baseName = rangeBaseName(kind_.baseNamePrefix, rows.xValues.front(), rows.xValues.back());
  Expected<NewSpectrumDataPath> path = makeNewSpectrumDataPath(spectrum, baseName);
  if (!path) return pointsNotStoredError(path.error());
  if (Expected<void> stored = storePointsAtNewSpectrumDataPath(spectrum, *path, rows.xValues, rows.yValues); !stored)
    return pointsNotStoredError(stored.error());
  return {};
}

void SpectrumRuvTxtReader::nameAndMarkPermanent(SpectrumSingle& spectrum) const {
  // A missing and an empty name are treated alike; a name from the document is kept.
  if (spectrum.spectrumName().value_or(std::string()).empty())
    spectrum.setSpectrumName(kind_.namePrefix + spectrum.shortObjectDescription());
  spectrum.setIsPermanent(true);
}

Expected<void> SpectrumRuvTxtReader::handOnAfter(const RuvTxtCells& next, RuvTxtImporterProtocol& importer) const {
  // Tested before the column count, so a short line with an empty first cell ends the reading
  // quietly instead of failing.
  if (next.empty() || next[0].empty()) return {};
  if (next.size() < 3) return spectrumReaderError(ruvtxt::tooFewColumnsError());
  Expected<const ManagedObjectModel*> model = readingModel(importer);
  if (!model) return unexpected(model.error());
  return handOnToNextObject(importer, **model, next[0]);
}

}  // namespace tessivane
