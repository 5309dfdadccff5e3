// SpectrumSingleDataFile - the data points file of a spectrum: the writers that store points, the
// readers that decode them, the paths of derived and associated files, and the file's removal.
//
// The points live in a data points file in the data library (DataPointsCodec has the format); the
// store keeps the file's library-relative path and a summary of the points. The spectrum caches the
// decoded points (dataArray) and the file's location (SpectrumCaches). Used on the thread of the
// spectrum's context; only the file write of a writer given a save queue runs elsewhere, on the
// bytes and the path fixed at the call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/datafiles/IndexedDataPoint.h"

namespace tessivane {

class DataPoint;
class OperationQueue;

// Stores points as this spectrum's data: the values are cleaned up (DataPointsPreparation), the
// spectrum's model fits its x axis from them when it has none, the summary attributes and
// dataFileRelativePath are set (a free "-n" name when a file exists at relativeFilePath) and the
// file is written. Without a save queue the write happens now and a failed write is the error;
// with one the write is queued, the call succeeds at once and completion hears the outcome (a
// failure is also logged). Errors: no relative path (code missingDataPathErrorCode; nothing
// changes), a path outside the data library, points that cannot be encoded.
[[nodiscard]] Expected<void> importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
    SpectrumSingle& spectrum, std::span<const double> xValues, std::span<const double> yValues,
    ZeroIntensityPoints zeroIntensityPoints, std::string_view relativeFilePath, OperationQueue* saveOperationQueue,
    SpectrumSingle::WriteCompletion completion = {});
[[nodiscard]] Expected<void> importDataPointsWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
    SpectrumSingle& spectrum, std::span<const DataPoint> dataPoints, ZeroIntensityPoints zeroIntensityPoints,
    std::string_view relativeFilePath, OperationQueue* saveOperationQueue,
    SpectrumSingle::WriteCompletion completion = {});
// The same for a caller that writes the file itself, as the imports do with a whole run's files
// (DataFileBatch): everything but the free name and the write. The path is taken as given (the
// caller has chosen a free one) and the answer is the bytes of the file. Errors as above.
[[nodiscard]] Expected<Data> encodeImportedPointsWithXValuesYValuesForRelativeFilePath(
    SpectrumSingle& spectrum, std::span<const double> xValues, std::span<const double> yValues,
    ZeroIntensityPoints zeroIntensityPoints, std::string_view relativeFilePath);
// Removes the present file and writes the values to the same folder under newDataFileName. Does
// nothing for no x values.
[[nodiscard]] Expected<void> replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(
    SpectrumSingle& spectrum, std::span<const double> xValues, std::span<const double> yValues,
    std::string_view newDataFileName);

// Decodes the points now (reads dataArray).
void readData(const SpectrumSingle& spectrum);
std::uint64_t numberOfPoints(const SpectrumSingle& spectrum);
// The file decoded (not cached). A missing file, path, model or threshold answer no points; so
// does a file that cannot be read or decoded, noted as the context's read error.
std::vector<XYPoint> decompressedStoredData(const SpectrumSingle& spectrum);
// The part of the file that decides the points between lo and hi (DataPointsCodec::decodeAround),
// decoded (not cached); as decompressedStoredData otherwise.
std::vector<XYPoint> decompressedStoredDataAround(const SpectrumSingle& spectrum, double lo, double hi);
// Decodes bytes of the spectrum's data points file, read apart from it (a reader that resolves the
// run's files once), into the points dataArray holds, as reading the file itself would. False, with
// nothing changed, for a spectrum with decoded points or without a model or threshold, for empty
// bytes and for bytes that cannot be decoded: those are left to the spectrum's own reading.
bool takeDataArrayFromFileBytes(SpectrumSingle& spectrum, std::span<const std::uint8_t> bytes);
// The file decoded into (grid index, intensity) pairs; needs no model.
std::vector<IndexedDataPoint> indexedDataFromStoredData(const SpectrumSingle& spectrum);
// Adds the stored intensities into a buffer indexed by grid index; indexes beyond it are skipped.
void addDataToSpectra(const SpectrumSingle& spectrum, std::span<double> summingBuffer);
// The file bytes of sorted, merged x and y values with the spectrum's threshold (its yMax, then
// stored as its threshold, when it has none).
[[nodiscard]] Expected<Data> compressedDataFromXValuesAndYValues(SpectrumSingle& spectrum,
                                                                 std::span<const double> xValues,
                                                                 std::span<const double> yValues);
// A free library-relative path beside the derived data of this spectrum, named after its file
// ("name-0.ext", "name-1.ext", ...); nothing is created.
[[nodiscard]] Expected<std::string> derivedSpectrumRelativeDataPath(const SpectrumSingle& spectrum);
// A new spectrum data folder named after this spectrum's file, with the file name appended.
[[nodiscard]] Expected<std::string> associatedSpectrumRelativeDataPath(const SpectrumSingle& spectrum);
// Removes the file now and, unless the spectrum is permanent, its folder when that is empty (and
// a "derived" folder's parent when that is empty too); removal failures are ignored. Clears the
// cached points and location.
void deleteDataFile(SpectrumSingle& spectrum);

// The name of the data file (the last component of dataFileRelativePath); empty without one.
std::string fileName(const SpectrumSingle& spectrum);

}  // namespace tessivane
