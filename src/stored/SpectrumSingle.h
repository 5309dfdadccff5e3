// SpectrumSingle - the base of every spectrum: point summary, spectrum model and data points file.
//
// The points live in a data points file in the data library (DataPointsCodec has the format); the
// store keeps the file's library-relative path and a summary of the points. Every point query
// works on the decoded points, cached per object (dataArray) until the points are written again,
// the file is removed or the object turns into a fault.
//
// Queries that end in a purpose take the purpose of the caller's context: drawingPurpose makes a
// centroided spectrum answer from its modelled profile while the user default "modelSpectrum" is
// on; any other purpose (or none) answers from the stored points. The queries report no errors:
// what cannot be computed answers an empty result (0, no points, a zero point).
//
// Files follow the store's commits: a spectrum deleted by a save loses its file once that save has
// reached the store (an acquired spectrum of a chromatogram keeps it: the chromatogram's folder goes
// with the chromatogram), and a file written for an inserted spectrum that is rolled back is removed.
//
// Objects belong to their context and are used on its thread only; the caches and the search hint
// are unsynchronised per-object state. Only the file write of a writer given a save queue runs
// elsewhere: it works on the bytes and the path fixed at the call and touches no stored object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"
#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/datafiles/IndexedDataPoint.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class DataPoint;
class OperationQueue;
class SpectrumAccess;
class SpectrumModel;
class SpectrumView;
enum class TypeOfSpectrum;
struct Interval;
// Centroiding (SpectrumSinglePeaks.cpp).
class SpectrumCentroiding;
struct CentroidingConditions;
struct CentroidingWorkObjects;

class SpectrumSingle : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view spectrumName = "spectrumName";
    static constexpr std::string_view startX = "startX";
    static constexpr std::string_view endX = "endX";
    static constexpr std::string_view yMin = "yMin";
    static constexpr std::string_view yMax = "yMax";
    static constexpr std::string_view ySum = "ySum";
    static constexpr std::string_view storedYMax = "storedYMax";
    static constexpr std::string_view centroided = "centroided";
    static constexpr std::string_view polarity = "polarity";
    static constexpr std::string_view isPermanent = "isPermanent";
    static constexpr std::string_view dataFileRelativePath = "dataFileRelativePath";
    static constexpr std::string_view mySpectrumModelData = "mySpectrumModelData";
    static constexpr std::string_view dataFileURL = "dataFileURL";
    static constexpr std::string_view dataArray = "dataArray";
    static constexpr std::string_view mySpectrumModel = "mySpectrumModel";
    static constexpr std::string_view chromatogramNative = "chromatogramNative";
    static constexpr std::string_view chromatogramDerived = "chromatogramDerived";
    static constexpr std::string_view precursorChromatogram = "precursorChromatogram";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view spectrumViews = "spectrumViews";
  };
  static constexpr std::string_view entityName = "SpectrumSingle";
  // The purpose that asks centroided spectra for their modelled profile.
  static constexpr std::string_view drawingPurpose = "drawing";
  // The error code of a writer called without a relative path.
  static constexpr std::int64_t missingDataPathErrorCode = 25;

  // Runs on the save queue once a queued file write has finished, with its outcome.
  using WriteCompletion = std::function<void(const Expected<void>& written)>;

  explicit SpectrumSingle(const ManagedObjectInit& init);
  ~SpectrumSingle() override;

  // ---- stored attributes and relationships

  std::optional<std::string> spectrumName() const;
  void setSpectrumName(std::optional<std::string> value);
  std::optional<double> startX() const;
  void setStartX(std::optional<double> value);
  std::optional<double> endX() const;
  void setEndX(std::optional<double> value);
  std::optional<double> yMin() const;
  void setYMin(std::optional<double> value);
  std::optional<double> yMax() const;
  void setYMax(std::optional<double> value);
  std::optional<double> ySum() const;
  void setYSum(std::optional<double> value);
  std::optional<float> storedYMax() const;
  void setStoredYMax(std::optional<float> value);
  std::optional<bool> centroided() const;
  void setCentroided(std::optional<bool> value);
  std::optional<bool> polarity() const;
  void setPolarity(std::optional<bool> value);
  bool isPermanent() const;
  void setIsPermanent(bool value);
  std::optional<std::string> dataFileRelativePath() const;
  // Stored without the leading "/" that library-relative paths of folders carry.
  void setDataFileRelativePath(std::optional<std::string> value);
  std::optional<Data> mySpectrumModelData() const;
  void setMySpectrumModelData(std::optional<Data> value);

  Chromatogram* chromatogramNative() const;
  void setChromatogramNative(Chromatogram* value);
  Chromatogram* chromatogramDerived() const;
  void setChromatogramDerived(Chromatogram* value);
  Chromatogram* precursorChromatogram() const;
  void setPrecursorChromatogram(Chromatogram* value);
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  std::vector<SpectrumView*> spectrumViews() const;
  RelationshipSet mutableSpectrumViews();

  // ---- spectrum model

  // The spectrum's own model: the one set, else decoded from mySpectrumModelData (and then held);
  // nullptr without one.
  std::shared_ptr<SpectrumModel> mySpectrumModel() const;
  // Sets the own model (marks the spectrum changed, so the model is archived with the next save);
  // nullptr also clears mySpectrumModelData.
  void setMySpectrumModel(std::shared_ptr<SpectrumModel> model);
  // The model describing the points: the own model, or (logged) a new default model without one.
  // Spectra of a chromatogram answer their chromatogram's model.
  virtual std::shared_ptr<SpectrumModel> spectrumModel() const;
  // Archives model into mySpectrumModelData when it is the very model spectrumModel() answers.
  void saveChangedSpectrumModel(const std::shared_ptr<SpectrumModel>& model);
  // Lets the model characterise its peak shape from this spectrum alone, then saves the model.
  [[nodiscard]] virtual Expected<void> analyzePeaks();
  // Fits the model's x axis from the points when it has none; analyses the peaks when the model
  // has no eigen peak.
  [[nodiscard]] Expected<void> checkSpectrumModelIntegrity();
  // The model's x uncertainty at x when it has an x-axis model, else 0.05.
  virtual double xUncertaintyAtX(double x) const;
  // The kind of spectrum the x-axis fit is made for.
  virtual TypeOfSpectrum typeOfSpectrum() const;

  // ---- writers

  // Stores points as this spectrum's data: the values are cleaned up (DataPointsPreparation), the
  // spectrum's model fits its x axis from them when it has none, the summary attributes and
  // dataFileRelativePath are set (a free "-n" name when a file exists at relativeFilePath) and the
  // file is written. Without a save queue the write happens now and a failed write is the error;
  // with one the write is queued, the call succeeds at once and completion hears the outcome (a
  // failure is also logged). Errors: no relative path (code missingDataPathErrorCode; nothing
  // changes), a path outside the data library, points that cannot be encoded.
  [[nodiscard]] Expected<void>
  importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      std::span<const double> xValues, std::span<const double> yValues, ZeroIntensityPoints zeroIntensityPoints,
      std::string_view relativeFilePath, OperationQueue* saveOperationQueue, WriteCompletion completion = {});
  [[nodiscard]] Expected<void> importDataPointsWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      std::span<const DataPoint> dataPoints, ZeroIntensityPoints zeroIntensityPoints, std::string_view relativeFilePath,
      OperationQueue* saveOperationQueue, WriteCompletion completion = {});
  // Zero-intensity points dropped, written now.
  [[nodiscard]] virtual Expected<void> importDataPointsToRelativeFilePath(std::span<const DataPoint> dataPoints,
                                                                          std::string_view relativeFilePath);
  [[nodiscard]] virtual Expected<void> importPointsWithXValuesYValuesToRelativeFilePath(
      std::span<const double> xValues, std::span<const double> yValues, std::string_view relativeFilePath);
  // Points in the in-memory layout; false (nothing written) when there are none.
  [[nodiscard]] virtual Expected<bool> importDataPointsDataToRelativeFilePath(std::span<const XYPoint> points,
                                                                      std::string_view relativeFilePath);
  // Removes the present file and writes the values to the same folder under newDataFileName. Does
  // nothing for no x values.
  [[nodiscard]] Expected<void> replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(
      std::span<const double> xValues, std::span<const double> yValues, std::string_view newDataFileName);

  // ---- readers

  // The points, decoded on first use and kept; decoded again while empty. Valid until the points
  // are written again, the file is removed or the spectrum turns into a fault.
  const std::vector<XYPoint>& dataArray() const;
  // Sets the cached points directly (not stored).
  void setDataArray(std::vector<XYPoint> points);
  // Decodes the points now (reads dataArray).
  void readData() const;
  std::uint64_t numberOfPoints() const;
  // The file decoded (not cached). A missing file, path, model or threshold, or a damaged file
  // (logged), answer no points.
  std::vector<XYPoint> decompressedStoredData() const;
  // The file decoded into (grid index, intensity) pairs; needs no model.
  std::vector<IndexedDataPoint> indexedDataFromStoredData() const;
  // Adds the stored intensities into a buffer indexed by grid index; indexes beyond it are skipped.
  void addDataToSpectra(std::span<double> summingBuffer) const;
  // The file bytes of sorted, merged x and y values with the spectrum's threshold (its yMax, then
  // stored as its threshold, when it has none).
  [[nodiscard]] Expected<Data> compressedDataFromXValuesAndYValues(std::span<const double> xValues,
                                                                   std::span<const double> yValues);
  // The four points stored when there is nothing to store.
  virtual std::vector<XYPoint> nullSpectrumDataPoints() const;

  // ---- paths and removal

  // The file's absolute location, confined to the data library; nullopt without a path or for a
  // path that leaves the library (logged).
  std::optional<std::filesystem::path> dataFileURL() const;
  void setDataFileURL(std::optional<std::filesystem::path> url);
  // A free library-relative path beside the derived data of this spectrum, named after its file
  // ("name-0.ext", "name-1.ext", ...); nothing is created.
  [[nodiscard]] Expected<std::string> derivedSpectrumRelativeDataPath() const;
  // A new spectrum data folder named after this spectrum's file, with the file name appended.
  [[nodiscard]] Expected<std::string> associatedSpectrumRelativeDataPath() const;
  // Removes the file now and, unless the spectrum is permanent, its folder when that is empty (and
  // a "derived" folder's parent when that is empty too); removal failures are ignored. Clears the
  // cached points and location.
  void deleteDataFile();

  // ---- point queries

  using PointPair = std::pair<XYPoint, XYPoint>;

  // The stored points' neighbours of x (left, right), moving the search hint.
  PointPair adjacentPoints(double x, std::string_view purpose = {}) const;
  // (x, y) with y interpolated (or extrapolated) linearly between the neighbours.
  XYPoint interpolatedPointForXValue(double x, std::string_view purpose = {}) const;
  // The neighbour nearer in x, the right one on a tie; a zero point without points.
  XYPoint closestPointToXValue(double x, std::string_view purpose = {}) const;
  XYValues xYValues() const;
  // The points between the bounds (either order); see the class comment for the ends.
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b, std::string_view purpose = {}) const;
  std::vector<DataPoint> dataPointsBetweenXAndX(double a, double b) const;
  // The largest index of the range whose x is at most x (the range cut to the data); the range's
  // location when none is or the range holds fewer than two points; the last index for a location
  // past the data.
  static std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                              IndexRange range);
  double yMaxBetweenXAndX(double a, double b, std::string_view purpose = {}) const;
  double ySumBetweenXAndX(double a, double b, std::string_view purpose = {}) const;
  // The first points of smallest and of largest y; empty for an empty range.
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b, std::string_view purpose = {}) const;
  // yMax, or for the modelled profile the height of the model peak of (middle x, yMax).
  double yMaxWithContext(std::string_view purpose = {}) const;
  double weightedAverageBetweenAndX(double a, double b, std::string_view purpose = {}) const;
  double yReconstructionForProteinMassConsideringDataBetweenXAndX(double mass, double a, double b) const;

  // The search hint: the index of the left neighbour found last, -1 for none.
  std::int64_t lastAccessedPointIndex() const { return lastAccessedPointIndex_; }
  void setLastAccessedPointIndex(std::int64_t index) { lastAccessedPointIndex_ = index; }

  // ---- modelled profile and peak extensions

  // The modelled profile of a centroided spectrum (empty when not wanted or not made).
  virtual const std::vector<XYPoint>& modeledDataArray() const;
  // The extension (start, width) of the peak whose maximum lies at x, measured on the points.
  virtual std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const;
  // The extension of the peak at x as the model (or, for centroids, peakExtensionWithCentroidAtX)
  // gives it.
  virtual std::optional<Interval> peakExtensionWithMaximumAtX(double x) const;
  virtual std::optional<Interval> peakExtensionWithCentroidAtX(double x) const;

  // ---- manual peak extension, modelled profile, centroiding and integration (SpectrumSinglePeaks.cpp)

  // The extension from the dominant frequency of the points and the intensity minima around x (the
  // fallback of the measured extension); (x, grid step) with fewer than two points near x.
  Interval manuallyMeasurePeakExtensionWithMaximumAtX(double x) const;
  // The modelled profile of the stored centroids, computed now (not cached).
  std::vector<XYPoint> generateModeledDataArray() const;
  // The centroiding of the points, with the fit threshold default of the spectrum's kind; valid
  // while the spectrum is.
  SpectrumCentroiding centroiding() const;
  // The centroids of the range (bounds in either order), by integration or by peak fitting after
  // the peak width at its middle; nullopt without a peak extension there; error: the peak fit's
  // work objects could not be allocated.
  [[nodiscard]] Expected<std::optional<std::vector<XYPoint>>> centroidedDataPointsFromXToX(
      double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const;
  // The trapezoid integral of the points from x1 to x2; one point counts its intensity over one
  // grid step, none gives 0.
  double integrateBetweenXAndX(double x1, double x2, std::string_view purpose = {}) const;

  // What the numerical models ask of a spectrum, answered by this one; valid while it is.
  const SpectrumAccess& spectrumAccess() const;
  // The same as a shared pointer that owns nothing (for models that keep their spectrum).
  std::shared_ptr<const SpectrumAccess> sharedSpectrumAccess() const;

  // ---- copies and placeholders

  // A new spectrum of the same entity with the points of the range, in a derived data file
  // ("name-p.ext"). The caller saves or discards it.
  [[nodiscard]] Expected<SpectrumSingle*> partialSpectrumFromXToX(double a, double b);
  // A new stored copy with " copy" appended to its name and a copy of the data file in a new
  // spectrum folder; posts "dataLibraryChanged". A failed file copy is logged and leaves the copy
  // without points.
  [[nodiscard]] virtual Expected<SpectrumSingle*> objectStoreCopy();
  // The placeholder for displays and queries with nothing to show: an immutable in-memory spectrum
  // (standard model, points (0, 1), (10, 0), (999, 0), (1000, 1)), never stored; any thread.
  static std::shared_ptr<const SpectrumAccess> nullSpectrum();

  // ---- pasteboard (drag only; the spectrum travels as the URI of its object ID)

  std::vector<std::string> writableTypesForPasteboard(std::string_view pasteboardName) const;
  static std::vector<std::string> readableTypesForPasteboard(std::string_view pasteboardName);
  // The archived URI for the library objects type, empty data for any other type.
  Data pasteboardPropertyListForType(std::string_view type) const;
  // The spectrum in context whose URI the data holds; nullptr for another type, damaged data or an
  // object that does not exist.
  static SpectrumSingle* initWithPasteboardPropertyListOfType(const Data& propertyList, std::string_view type,
                                                              ManagedObjectContext& context);

  // ---- descriptions

  virtual std::string kindOfObject() const;
  std::optional<std::string> objectName() const { return spectrumName(); }
  void setObjectName(std::optional<std::string> name) { setSpectrumName(std::move(name)); }
  virtual std::string objectDescription() const;
  virtual std::string shortObjectDescription() const;
  virtual std::string descriptiveName() const;
  virtual std::vector<PropertyDescriptor> propertiesDescription() const;
  virtual std::vector<PropertyDescriptor> relationshipsDescription() const;
  virtual bool dataDependentSelectorIsVisible() const { return false; }
  virtual bool parallelFragmentation() const { return false; }
  virtual std::optional<bool> isFragmentChromatogram() const { return false; }
  // The chromatogram the spectrum belongs to; none for a plain spectrum.
  virtual Chromatogram* chromatogram() const { return nullptr; }
  std::uint64_t numberOfViews() const;
  std::string fileName() const;
  std::string xRange() const;
  std::string yRange() const;
  static FetchRequest fetchRequest();

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void willSave() override;
  void prepareForDeletion() override;
  void didTurnIntoFault() override;
  void didSave() override;
  void didDiscardUnsavedInsert() override;

  // True when the modelled profile answers the queries for purpose.
  bool usesModeledDataFor(std::string_view purpose) const;
  // Drops the cached modelled profile (the points changed).
  void clearModeledDataArray() const { modeledDataArray_ = std::vector<XYPoint>(); }
  std::optional<Interval> peakExtensionAfterAnalysis(
      const std::function<std::optional<Interval>(const SpectrumModel&)>& ask) const;

private:
  class Access;
  struct FileRemoval {
    std::string relativePath;
    bool isPermanent = false;
  };

  [[nodiscard]] Expected<void> writePreparedPoints(std::vector<XYPoint> points, std::string_view relativeFilePath,
                                                   OperationQueue* saveOperationQueue, WriteCompletion completion);
  [[nodiscard]] Expected<std::filesystem::path> takeFreeDataFilePath(std::string_view relativeFilePath);
  // True for a spectrum acquired by a chromatogram's run: its file goes with the chromatogram.
  bool keepsDataFileOnDeletion() const;
  PointPair adjacentModeledPoints(double x) const;
  std::vector<XYPoint> modeledDataArrayBetweenXAndX(double a, double b) const;

  mutable std::vector<XYPoint> dataArray_;
  mutable std::vector<XYPoint> modeledDataArray_;
  mutable std::optional<std::filesystem::path> dataFileURL_;
  mutable std::shared_ptr<SpectrumModel> mySpectrumModel_;
  mutable std::int64_t lastAccessedPointIndex_ = -1;
  std::optional<FileRemoval> pendingFileRemoval_;
  // Library-relative paths of files this object wrote while inserted and unsaved.
  std::vector<std::string> unsavedFiles_;
  std::unique_ptr<Access> access_;
};

}  // namespace tessivane
