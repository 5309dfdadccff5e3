// RunOperations - registers the run operations of this layer (the characterisation of the
// chromatographic separation, the filling of maps, the reconstruction of chromatograms, the
// summing of spectra, the quantification of ions, the correlation of search data, the quantification
// of peptides, the correlation of fragments with precursors, the conversion of identified peptides
// into markers) with the stored layer, each made with the program's services. Every program calls
// it once at start.
#pragma once

namespace tessivane {

class ProcessServices;

void registerRunOperations(const ProcessServices& services);

}  // namespace tessivane
