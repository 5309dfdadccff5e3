// SpectrumSingle - the base of every spectrum: point summary, spectrum model and data points file.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"
#include "platform/core/Value.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class SpectrumModel;
class SpectrumView;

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
  using StoredObject::StoredObject;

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
  void setDataFileRelativePath(std::optional<std::string> value);
  std::optional<Data> mySpectrumModelData() const;
  void setMySpectrumModelData(std::optional<Data> value);
  // transient: kept in memory only
  std::optional<Url> dataFileURL() const;
  void setDataFileURL(std::optional<Url> value);
  // transient: kept in memory only
  std::optional<Data> dataArray() const;
  void setDataArray(std::optional<Data> value);
  // transient: kept in memory only
  std::shared_ptr<SpectrumModel> mySpectrumModel() const;
  void setMySpectrumModel(std::shared_ptr<SpectrumModel> value);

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
};

}  // namespace tessivane
