// MapMarkerHits - which of the objects a linked display marks on a map lies under a small rectangle
// of it: the first object, in time order, whose map point (m/z, time) lies in rect (edges
// included); none when none does. A fragment spectrum is marked at its one precursor's m/z (spectra
// with another number of precursors take no part), an ion at its m/z and retention time, a peptide
// at its m/z, a molecular marker at its correlation time in run (its retention time without run).
#pragma once

#include <memory>
#include <vector>

#include "stored/ions/ChromatographicIon.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Chromatogram;
class FragmentSpectrum;
class MolecularMarker;
class Peptide;

FragmentSpectrum* firstChromatographicObject(const std::vector<FragmentSpectrum*>& spectra, const Rect& rect);
std::shared_ptr<ChromatographicIon> firstChromatographicObject(const ChromatographicIonSet& ions, const Rect& rect);
Peptide* firstChromatographicObject(const std::vector<Peptide*>& peptides, const Rect& rect);
MolecularMarker* firstChromatographicObject(const std::vector<MolecularMarker*>& markers, const Rect& rect,
                                            const Chromatogram* run);

}  // namespace tessivane
