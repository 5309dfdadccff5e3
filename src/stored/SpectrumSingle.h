// SpectrumSingle - the base of every spectrum: point summary, spectrum model and data points file.
//
// The points live in a data points file in the data library (DataPointsCodec has the format); the
// store keeps the file's library-relative path and a summary of the points. The decoded points are
// cached per object (dataArray) until the points are written again, the file is removed or the
// object turns into a fault.
//
// What the system does with a spectrum's points lies in free functions taking it, one header per
// role in spectra/: SpectrumSingleDataFile (writers, readers, paths), SpectrumSinglePointQueries,
// SpectrumSinglePeaks (centroiding, integration, modelled profile) and SpectrumSingleCopies. The
// members left here are the accessors, the lifecycle, the caches of those roles and what sub-entities
// answer in their own way (virtual), with the pasteboard and the descriptions.
//
// Files follow the store's commits: a spectrum deleted by a save loses its file once that save has
// reached the store (an acquired spectrum of a chromatogram keeps it: the chromatogram's folder goes
// with the chromatogram), and a file written for an inserted spectrum that is rolled back is removed.
//
// Objects belong to their context and are used on its thread only; the caches (SpectrumCaches) are
// unsynchronised per-object state. Only the file write of a writer given a save queue runs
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
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ErrorCodes.h"
#include "stored/SpectrumCaches.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class DataPoint;
class SpectrumAccess;
class SpectrumModel;
class SpectrumView;
enum class TypeOfSpectrum;
struct Interval;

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
  static constexpr std::int64_t missingDataPathErrorCode = StoredErrorCodes::code("missingDataPath");

  // Runs on the save queue once a queued file write has finished, with its outcome.
  using WriteCompletion = std::function<void(const Expected<void>& written)>;

  explicit SpectrumSingle(const ManagedObjectInit& init);
  ~SpectrumSingle() override;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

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
  // Whether a run acquired the spectrum (its MS1 or fragment spectrum), whatever isPermanent says.
  bool isAcquired() const { return keepsDataFileOnDeletion(); }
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

  // Spectrum models are shared and never changed once a spectrum or run holds them: a change is
  // made on a copy that then replaces the held model (see Chromatogram::spectrumModel).

  // The spectrum's own model: the one set, else decoded from mySpectrumModelData (and then held);
  // nullptr without one.
  std::shared_ptr<const SpectrumModel> mySpectrumModel() const;
  // Sets the own model (marks the spectrum changed, so the model is archived with the next save);
  // nullptr also clears mySpectrumModelData.
  void setMySpectrumModel(std::shared_ptr<const SpectrumModel> model);
  // The model describing the points, nullptr when the spectrum has none (nothing logged): the own
  // model here; spectra of a chromatogram look at their chromatogram's model too, each in its order.
  // The points file is read through this model, and without one the spectrum has no points.
  virtual std::shared_ptr<const SpectrumModel> describingSpectrumModel() const;
  // describingSpectrumModel, or (logged) a new default model without one.
  virtual std::shared_ptr<const SpectrumModel> spectrumModel() const;
  // Lets a copy of the model characterise its peak shape from this spectrum alone and makes it the
  // own model.
  [[nodiscard]] virtual Expected<void> analyzePeaks();
  // Completes the model, changing the spectrum or its run: a model without an x axis is replaced
  // by the spectrum's own copy fitted to the points; a model without a peak shape learns it
  // (analyzePeaks).
  [[nodiscard]] Expected<void> checkSpectrumModelIntegrity();
  // The model's x uncertainty at x when it has an x-axis model, else 0.05.
  virtual double xUncertaintyAtX(double x) const;
  // The kind of spectrum the x-axis fit is made for.
  virtual TypeOfSpectrum typeOfSpectrum() const;

  // ---- writers

  // Zero-intensity points dropped, written now.
  [[nodiscard]] virtual Expected<void> importDataPointsToRelativeFilePath(std::span<const DataPoint> dataPoints,
                                                                          std::string_view relativeFilePath);
  [[nodiscard]] virtual Expected<void> importPointsWithXValuesYValuesToRelativeFilePath(
      std::span<const double> xValues, std::span<const double> yValues, std::string_view relativeFilePath);
  // Points in the in-memory layout; false (nothing written) when there are none.
  [[nodiscard]] virtual Expected<bool> importDataPointsDataToRelativeFilePath(std::span<const XYPoint> points,
                                                                              std::string_view relativeFilePath);

  // ---- readers

  // The points, decoded on first use and kept; decoded again while empty. Valid until the points
  // are written again, the file is removed or the spectrum turns into a fault.
  const std::vector<XYPoint>& dataArray() const;
  // Sets the cached points directly (not stored).
  void setDataArray(std::vector<XYPoint> points);
  // The four points stored when there is nothing to store.
  virtual std::vector<XYPoint> nullSpectrumDataPoints() const;

  // ---- paths and removal

  // The file's absolute location, confined to the data library; nullopt without a path or for a
  // path that leaves the library (logged).
  std::optional<std::filesystem::path> dataFileURL() const;
  void setDataFileURL(std::optional<std::filesystem::path> url);
  // Notes a file written for this spectrum while it is inserted and unsaved: a rollback of the
  // insert removes it. Forgetting it leaves it to whoever removed it.
  void noteUnsavedDataFile(std::string relativePath);
  void forgetUnsavedDataFile(const std::string& relativePath);

  // The search hint of the point queries: the index of the left neighbour found last, -1 for none.
  std::int64_t lastAccessedPointIndex() const { return caches_.lastAccessedPointIndex; }
  void setLastAccessedPointIndex(std::int64_t index) { caches_.lastAccessedPointIndex = index; }
  // The in-memory state of the roles that work on the spectrum (points, profile, location, hint).
  SpectrumCaches& caches() const { return caches_; }

  // ---- modelled profile and peak extensions

  // The modelled profile of a centroided spectrum (empty when not wanted or not made).
  virtual const std::vector<XYPoint>& modeledDataArray() const;
  // The extension (start, width) of the peak whose maximum lies at x, measured on the points.
  virtual std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const;
  // The extension of the peak at x as the model (or, for centroids, peakExtensionWithCentroidAtX)
  // gives it; nullopt while the model has no peak shape. These are plain reads: the shape is
  // learnt where the model is written (the import of a run or spectrum, or
  // checkSpectrumModelIntegrity by a caller that may change the spectrum and its run).
  virtual std::optional<Interval> peakExtensionWithMaximumAtX(double x) const;
  virtual std::optional<Interval> peakExtensionWithCentroidAtX(double x) const;

  // What the numerical models ask of a spectrum, answered by this one; valid while it is.
  const SpectrumAccess& spectrumAccess() const;
  // The same as a shared pointer that owns nothing (for models that keep their spectrum).
  std::shared_ptr<const SpectrumAccess> sharedSpectrumAccess() const;

  // ---- copies and placeholders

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

  std::string kindOfObject() const override;
  std::string objectName() const override { return spectrumName().value_or(std::string()); }
  void setObjectName(std::string name) override { setSpectrumName(std::move(name)); }
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  virtual std::string descriptiveName() const;
  std::vector<PropertyDescriptor> propertiesDescription() override;
  virtual std::vector<PropertyDescriptor> relationshipsDescription() const;
  virtual bool dataDependentSelectorIsVisible() const { return false; }
  virtual bool parallelFragmentation() const { return false; }
  virtual std::optional<bool> isFragmentChromatogram() const { return false; }
  // The chromatogram the spectrum belongs to; none for a plain spectrum.
  virtual Chromatogram* chromatogram() const { return nullptr; }
  std::uint64_t numberOfViews() const;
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

private:
  class Access;
  struct FileRemoval {
    std::string relativePath;
    bool isPermanent = false;
  };

  // True for a spectrum acquired by a chromatogram's run: its file goes with the chromatogram.
  bool keepsDataFileOnDeletion() const;

  mutable SpectrumCaches caches_;
  mutable std::shared_ptr<const SpectrumModel> mySpectrumModel_;
  std::optional<FileRemoval> pendingFileRemoval_;
  // Library-relative paths of files this object wrote while inserted and unsaved.
  std::vector<std::string> unsavedFiles_;
  std::unique_ptr<Access> access_;
};

}  // namespace tessivane
