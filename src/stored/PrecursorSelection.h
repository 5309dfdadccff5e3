// PrecursorSelection - one precursor isolation of a chromatogram with the fragment spectra recorded from it.
//
// Beside its stored values it keeps a time index of its fragment spectra, built on first use,
// through which lookups by time and time windows run. The index follows the store: it is dropped
// when the selection turns into a fault, when its fragment spectra or its chromatogram change and
// when a merge names spectra, and a failed fetch is not kept. Objects belong to their context and
// are used on its queue only; the index and hint are unsynchronised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/extraction/SummedSpectrum.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class FragmentSpectrum;
class KeyedArchiver;
class KeyedUnarchiver;
class ManagedObjectContext;
class Operation;
struct SpectrumTimeIndex;

class PrecursorSelection : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view mz = "mz";
    static constexpr std::string_view charge = "charge";
    static constexpr std::string_view intensity = "intensity";
    static constexpr std::string_view selectionLowerOffset = "selectionLowerOffset";
    static constexpr std::string_view selectionUpperOffset = "selectionUpperOffset";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view fragmentSpectra = "fragmentSpectra";
    static constexpr std::string_view chromatogramSpectra = "chromatogramSpectra";
  };
  using StoredObject::StoredObject;

  std::optional<double> mz() const;
  void setMz(std::optional<double> value);
  std::optional<std::int32_t> charge() const;
  void setCharge(std::optional<std::int32_t> value);
  std::optional<double> intensity() const;
  void setIntensity(std::optional<double> value);
  std::optional<double> selectionLowerOffset() const;
  void setSelectionLowerOffset(std::optional<double> value);
  std::optional<double> selectionUpperOffset() const;
  void setSelectionUpperOffset(std::optional<double> value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  std::vector<FragmentSpectrum*> fragmentSpectra() const;
  RelationshipSet mutableFragmentSpectra();
  std::vector<ChromatogramSpectrum*> chromatogramSpectra() const;
  RelationshipSet mutableChromatogramSpectra();
  // ---- fragment spectra in time (PrecursorSelection.cpp) --------------------------------------
  // The IDs and start times of the fragment spectra of this selection that belong to its
  // chromatogram, in ascending start time; never null. Empty without chromatogram, and when the
  // fetch fails (logged, noted as the context's read error and not kept).
  std::shared_ptr<const SpectrumTimeIndex> fragmentSpectrumIndex() const;
  // Takes index (this selection's, as fragmentSpectrumIndex answered it to the caller before, in
  // any context of the store) as its own, so that a reader of many windows whose context is reset
  // in between fetches it once while the spectra stay as they are, whatever else is saved meanwhile.
  void adoptFragmentSpectrumIndex(std::shared_ptr<const SpectrumTimeIndex> index);
  // The smallest positive step between successive start times of the index; the largest
  // single-precision value when there is none. Dropped with the index.
  double fragmentChromatogramDeltaTimeMin() const;
  void setFragmentChromatogramDeltaTimeMin(double value) { fragmentChromatogramDeltaTimeMin_ = value; }
  std::int64_t lastAccessedFragmentSpectrumIndex() const { return lastAccessedFragmentSpectrumIndex_; }

  FragmentSpectrum* firstFragmentSpectrum() const;
  // The first fragment spectrum starting at or after t; the last one at or after the last start,
  // the first one at or before the first start; null without fragment spectra.
  FragmentSpectrum* fragmentSpectrumAtTimePoint(double t);
  // The fragment spectrum after (before) the given one in the index; null for the last (first), for
  // null and for a spectrum that is not one of this selection's.
  FragmentSpectrum* nextFragmentSpectrumTo(const FragmentSpectrum* spectrum) const;
  FragmentSpectrum* formerFragmentSpectrumTo(const FragmentSpectrum* spectrum) const;
  // The fragment spectra of a time window (bounds in either order): from the last one starting at
  // or before the earlier time up to the last one starting before the later time. Nullopt when a
  // time is missing.
  std::optional<std::vector<ManagedObjectID>> fragmentSpectrumIDsBetweenTimeAndTime(std::optional<double> t1,
                                                                                    std::optional<double> t2) const;
  // The same as loaded objects in start time order; a window that holds none answers the fragment
  // spectrum at its middle time (or none). Nullopt too when the spectra cannot be read (noted as
  // the context's read error).
  std::optional<std::vector<FragmentSpectrum*>> fragmentSpectraBetweenTimeAndTime(std::optional<double> t1,
                                                                                  std::optional<double> t2);
  // The same, for a time window that holds most of the selection's spectra (a whole run): while the
  // selection holds no time index, all its fragment spectra are loaded in one request and the index
  // is taken from them (and kept), rather than read from the store in a request of its own first.
  std::optional<std::vector<FragmentSpectrum*>> fragmentSpectraOfWideTimeWindow(std::optional<double> t1,
                                                                                std::optional<double> t2);
  // What a reading of a spectrum's points needs of each spectrum fragmentSpectraOfWideTimeWindow
  // answers, from one dictionary fetch, no spectrum loaded: its ID and start time (0 without one),
  // its file and summary values, and whether it holds a model of its own (else the run's fragment
  // spectrum model describes it). The time index is kept as there. Nullopt where that reading would
  // not take the window's spectra from one request of them all (a time index held, no run or time
  // window, a failed fetch, a window that holds none): the caller loads the objects then.
  struct FragmentSpectrumFile {
    ManagedObjectID spectrumID;
    double startTime;
    StoredSpectrumFile file;
    bool ownModel;
  };
  std::optional<std::vector<FragmentSpectrumFile>> fragmentSpectrumFilesOfWideTimeWindow(std::optional<double> t1,
                                                                                        std::optional<double> t2);

  // The window's fragment spectra summed on the grid of the run's fragment spectrum model, named
  // "fragmentSpectrum-<middle time in hundredths of a minute>"; nullopt when the window holds no
  // fragment spectrum, the run has no fragment spectrum model or nothing has intensity.
  // A grid too large to sum is reported (see SummedSpectrum.h) and answers nullopt.
  using SummedFragmentSpectrum = SummedSpectrum;
  std::optional<SummedFragmentSpectrum> summedFragmentSpectrumFromTimeToTime(double t1, double t2);

  // Receives the name, m/z values and intensities of a summed spectrum on the main queue.
  using FragmentSpectrumDisplayBlock = SpectrumDisplayBlock;
  // Sums windows of fewer than 11 fragment spectra at once (answers null), larger ones by an
  // operation (answers it).
  std::shared_ptr<Operation> fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, FragmentSpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  // The display block, then completion (may be null), run on the main queue; neither runs when
  // nothing was summed.
  void singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, FragmentSpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
  // Sums by the registered spectrum adding operation (RunOperationRegistry) on the process's default queue, keeping the program from
  // terminating meanwhile; completion (may be null) runs on the main queue after it in every case.
  // Null, with nothing started, without a process delegate or a chromatogram.
  std::shared_ptr<Operation> threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
      double t1, double t2, FragmentSpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);

  // "m/z", then "-lower+upper," when the isolation offsets differ, or "±offset" when they are equal
  // and not 0; numbers grouped by a space, up to 2 fraction digits.
  std::string description() const;

  // Archiving by reference: only the URI of the object's ID, under "precursorURI".
  static constexpr std::string_view precursorURIKey = "precursorURI";
  void encodeWithCoder(KeyedArchiver& archiver) const;
  // The existing selection the archive refers to, looked up in context (the caller's, on its
  // queue); null for a URI of another store or an object that no longer exists.
  static PrecursorSelection* initWithCoder(const KeyedUnarchiver& unarchiver, ManagedObjectContext& context);

  // The mzML `precursor` element of this selection with the given attributes in their order.
  XMLElement mzMLElementWithPrecursorAttributesAndCollisionEnergy(const std::vector<XMLElement::Attribute>& attributes,
                                                                  std::optional<double> collisionEnergy) const;

protected:
  void didTurnIntoFault() override;
  void didChangeRelationship(std::string_view key) override;
  void didMergeChanges(const ObjectIDChanges& changes) override;
  bool hearsMergedChanges() const override { return true; }

private:
  std::optional<std::size_t> positionInIndex(const FragmentSpectrum* spectrum) const;
  void dropFragmentSpectrumIndex();

  mutable std::shared_ptr<const SpectrumTimeIndex> fragmentSpectrumIndex_;
  mutable std::optional<double> fragmentChromatogramDeltaTimeMin_;
  std::int64_t lastAccessedFragmentSpectrumIndex_ = 0;
};

}  // namespace tessivane
