// QuantitativeChromatogramPresenter - shows where a peptide's quantity in a run comes from. The
// peptide is quantified again, synchronously, as its stored quantity was (or in the other mode on
// a changing click); the quantitative ion chromatogram of the result is stored as a trace of the
// run and shown in the chromatogram pane linked to the asking pane ("IonChromatogram", made in the
// second column of the first row when missing), with the integrated range, or the fitted peak,
// shaded green in the pane's info layer ("integrationFeedback"). A shaded range can be chosen
// anew in the pane: its integral becomes the stored quantity and the band moves there.
//
// A relative peak height (type 3) shows instead the MS1 spectrum at the peak in the spectrum pane
// linked "ReferenceIonSpectrum", with the peaks of the peptide and of its reference partner
// shaded; nothing is stored then.
//
// An ion group's ion is shown the same way, at the place its pane works out, and so is anything a
// pane quantifies itself (a marker, a marker fragment), in the pane it links by its own kind.
//
// Storing the quantity is the asking pane's (its table's cell, the proteins' quantities): it hands
// a QuantityStore. Nothing is saved here. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/ManagedObjectID.h"
#include "stored/quantification/ChromatographicQuantity.h"
#include "tessivane/displays/common/rules/QuantityColumnTitle.h"
#include "tessivane/displays/common/rules/QuantityDisplayRules.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

class QPainterPath;

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class ChromSpectrum_Display;
class DisplayPane;
class DisplayPane_DisplayManager;
class DrawContainer;
class FragmentSpectrum;
class IonVolume;
class Peptide;
class PeptideID;
class SpectrumSingle;

class QuantitativeChromatogramPresenter {
public:
  static constexpr std::string_view integrationFeedbackKey = "integrationFeedback";

  struct Settings {
    bool quantifyByPeakMatching = true;  // "quantifyByPeakMatching"
    bool multipleIsotopes = false;       // "multipleIsotopePeptideQuantification"
    static Settings fromDefaults();
  };

  struct Request {
    // The peptide: an identification (of a search result or a search group), or a protein group's
    // peptide, which is quantified at its own mass and charge state; one of the two is set.
    PeptideID* peptide = nullptr;
    Peptide* groupPeptide = nullptr;
    Chromatogram* chromatogram = nullptr;
    FragmentSpectrum* fragmentSpectrum = nullptr;
    // The quantity shown now (the column's), or none.
    std::shared_ptr<IonVolume> storedVolume{};
    // The column's reference object, with its kind.
    std::optional<ManagedObjectID> referenceID{};
    QuantityReferenceKind referenceKind = QuantityReferenceKind::none;
    bool changing = false;
    // Whether the quantity found is stored at once (a range chosen later always is).
    bool storesResult = true;
    // The m/z of the ion the stored quantity is normalised against (0: none). When set, a relative
    // peak height is measured against it and shown as an ion chromatogram like any other type.
    std::optional<double> normalisingMz{};
    // Whether everything drawn over the former trace goes when the new one is shown.
    bool clearsInfoLayer = false;
    // An ion of an ion group instead of a peptide: quantified at this m/z and time as they are,
    // with no reference partner and over one isotope; the quantity found is stored with the type
    // its result shows (1 for a fitted peak, 2 for an integrated range).
    std::optional<QuantificationPlace> ionPlace{};
    // The type to quantify with; unset: the one the stored quantity and a changing click ask for.
    std::optional<std::int64_t> quantificationType{};
    // The asking pane's own quantification by type, in place of a peptide's or an ion's; the quantity
    // found is stored with the type its result shows, as an ion's is.
    std::function<ChromatographicQuantity(std::int64_t type)> quantifier{};
    // The name stem of the trace's file by its range (start, width); unset: a mass chromatogram's.
    std::function<std::string(double start, double width)> traceFileStem{};
    // What the asking pane sets on the new trace before it is shown.
    std::function<void(ChromatogramSpectrum& trace)> completeTrace{};
    // The link kind of the chromatogram pane the trace is shown in.
    LinkKind paneLinkKind = LinkKind::IonChromatogram;
  };

  // Stores quantity with its type as the peptide's quantity in the request's column.
  using QuantityStore = std::function<void(double quantity, std::int64_t type)>;

  struct Outcome {
    std::int64_t type = 0;                 // the type quantified
    DisplayPane* chromatogramPane = nullptr;  // none on the relative peak height's way
  };

  QuantitativeChromatogramPresenter(DisplayPane_DisplayManager& owner, Settings settings);

  Outcome present(const Request& request, const QuantityStore& store);

  // The m/z shift of the request's reference partner (0 without one).
  static double mzShiftOfReference(const Request& request);
  // The quantification of the request at type, synchronously.
  ChromatographicQuantity quantify(const Request& request, std::int64_t type, double mzShift) const;

  // The green band element of the info layer, replacing what was shaded there; none clears it.
  static void setIntegrationFeedback(DrawContainer& infoLayer, const std::vector<QPainterPath>& paths);

private:
  DisplayPane* showIonChromatogram(const Request& request, const ChromatographicQuantity& result, std::int64_t type,
                                   const QuantityStore& store);
  void showRelativePeakHeight(const Request& request, const ChromatographicQuantity& result, double mzShift);
  void giveTransmitter(ChromSpectrum_Display& pane, double halfHeight, std::int64_t type, const QuantityStore& store);

  DisplayPane_DisplayManager& owner_;
  Settings settings_;
};

}  // namespace tessivane
