// SpectrumSingle - the base of every spectrum: point summary, spectrum model and data points file.
#include "stored/SpectrumSingle.h"

#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/SpectrumView.h"

namespace tessivane {

std::optional<std::string> SpectrumSingle::spectrumName() const {
  return primitiveValue<std::optional<std::string>>(Keys::spectrumName);
}
void SpectrumSingle::setSpectrumName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::spectrumName, std::move(value));
}
std::optional<double> SpectrumSingle::startX() const {
  return primitiveValue<std::optional<double>>(Keys::startX);
}
void SpectrumSingle::setStartX(std::optional<double> value) {
  setPrimitiveValue(Keys::startX, value);
}
std::optional<double> SpectrumSingle::endX() const {
  return primitiveValue<std::optional<double>>(Keys::endX);
}
void SpectrumSingle::setEndX(std::optional<double> value) {
  setPrimitiveValue(Keys::endX, value);
}
std::optional<double> SpectrumSingle::yMin() const {
  return primitiveValue<std::optional<double>>(Keys::yMin);
}
void SpectrumSingle::setYMin(std::optional<double> value) {
  setPrimitiveValue(Keys::yMin, value);
}
std::optional<double> SpectrumSingle::yMax() const {
  return primitiveValue<std::optional<double>>(Keys::yMax);
}
void SpectrumSingle::setYMax(std::optional<double> value) {
  setPrimitiveValue(Keys::yMax, value);
}
std::optional<double> SpectrumSingle::ySum() const {
  return primitiveValue<std::optional<double>>(Keys::ySum);
}
void SpectrumSingle::setYSum(std::optional<double> value) {
  setPrimitiveValue(Keys::ySum, value);
}
std::optional<float> SpectrumSingle::storedYMax() const {
  return primitiveValue<std::optional<float>>(Keys::storedYMax);
}
void SpectrumSingle::setStoredYMax(std::optional<float> value) {
  setPrimitiveValue(Keys::storedYMax, value);
}
std::optional<bool> SpectrumSingle::centroided() const {
  return primitiveValue<std::optional<bool>>(Keys::centroided);
}
void SpectrumSingle::setCentroided(std::optional<bool> value) {
  setPrimitiveValue(Keys::centroided, value);
}
std::optional<bool> SpectrumSingle::polarity() const {
  return primitiveValue<std::optional<bool>>(Keys::polarity);
}
void SpectrumSingle::setPolarity(std::optional<bool> value) {
  setPrimitiveValue(Keys::polarity, value);
}
bool SpectrumSingle::isPermanent() const {
  return primitiveValue<bool>(Keys::isPermanent);
}
void SpectrumSingle::setIsPermanent(bool value) {
  setPrimitiveValue(Keys::isPermanent, value);
}
std::optional<std::string> SpectrumSingle::dataFileRelativePath() const {
  return primitiveValue<std::optional<std::string>>(Keys::dataFileRelativePath);
}
void SpectrumSingle::setDataFileRelativePath(std::optional<std::string> value) {
  setPrimitiveValue(Keys::dataFileRelativePath, std::move(value));
}
std::optional<Data> SpectrumSingle::mySpectrumModelData() const {
  return primitiveValue<std::optional<Data>>(Keys::mySpectrumModelData);
}
void SpectrumSingle::setMySpectrumModelData(std::optional<Data> value) {
  setPrimitiveValue(Keys::mySpectrumModelData, std::move(value));
}
std::optional<Url> SpectrumSingle::dataFileURL() const {
  return primitiveValue<std::optional<Url>>(Keys::dataFileURL);
}
void SpectrumSingle::setDataFileURL(std::optional<Url> value) {
  setPrimitiveValue(Keys::dataFileURL, std::move(value));
}
std::optional<Data> SpectrumSingle::dataArray() const {
  return primitiveValue<std::optional<Data>>(Keys::dataArray);
}
void SpectrumSingle::setDataArray(std::optional<Data> value) {
  setPrimitiveValue(Keys::dataArray, std::move(value));
}
std::shared_ptr<SpectrumModel> SpectrumSingle::mySpectrumModel() const {
  return primitiveValue<std::shared_ptr<SpectrumModel>>(Keys::mySpectrumModel);
}
void SpectrumSingle::setMySpectrumModel(std::shared_ptr<SpectrumModel> value) {
  setPrimitiveValue(Keys::mySpectrumModel, std::move(value));
}

Chromatogram* SpectrumSingle::chromatogramNative() const {
  return toOneValue<Chromatogram>(Keys::chromatogramNative);
}
void SpectrumSingle::setChromatogramNative(Chromatogram* value) {
  setToOneValue(Keys::chromatogramNative, value);
}
Chromatogram* SpectrumSingle::chromatogramDerived() const {
  return toOneValue<Chromatogram>(Keys::chromatogramDerived);
}
void SpectrumSingle::setChromatogramDerived(Chromatogram* value) {
  setToOneValue(Keys::chromatogramDerived, value);
}
Chromatogram* SpectrumSingle::precursorChromatogram() const {
  return toOneValue<Chromatogram>(Keys::precursorChromatogram);
}
void SpectrumSingle::setPrecursorChromatogram(Chromatogram* value) {
  setToOneValue(Keys::precursorChromatogram, value);
}
std::vector<DataCollection*> SpectrumSingle::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet SpectrumSingle::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
std::vector<SpectrumView*> SpectrumSingle::spectrumViews() const {
  return toManyValue<SpectrumView>(Keys::spectrumViews);
}
RelationshipSet SpectrumSingle::mutableSpectrumViews() {
  return mutableSetValue(Keys::spectrumViews);
}

}  // namespace tessivane
