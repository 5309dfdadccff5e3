// SpectrumRuvTxtReader - the ruvTxt reader of a spectrum's line and its data lines.
//
// The spectrum's line is read as the generic reader reads an object's line (codes 155, 159, 160)
// and linked into the top container by its Container and Relationship cells; the reader pushes and
// pops nothing. The lines after it whose Object cell is "dataArray" hold one point each, the m/z
// (or time) under the header column "m/z" (the first at or after the line's first value) and the
// intensity in the column after it; a line whose two cells are not whole numbers is skipped.
//
// From two points on, the spectrum gets a model (for a centroided spectrum the model of a
// "dataModel" file that the user chooses, SpectrumModelChooser) whose x axis is determined from the
// points: the axis of the m/z spacing for a spectrum, a linear time grid from the first time in
// steps of the smallest time step for a trace. It also gets a new data folder with its data points
// file named "<prefix><(x0 + xn) x 50>" (clamped; the library adds "-n" to a folder name that is
// taken). Error 162 "Error when importing data points for a spectrum." when the folder cannot be
// made or the points cannot be stored (with the reason); the new folder is then removed again.
// Then the spectrum is named, when it has no name, and marked permanent.
//
// Two kinds:
//   spectra    ("SpectrumSingle", "Spectrum", "FragmentSpectrum"): prefix "spectrum-", name
//              "Spectrum " + short description; a centroided spectrum without a chosen model fails
//              (RuvTxtImporterError::ruvTxtFileNotReadable); named and permanent whenever the line
//              after the spectrum's was read; reading the document ends with the spectrum.
//   traces     ("ChromatogramSpectrum"): prefix "chromatogramSpectrum-", name "Chromatogram
//              Spectrum " + short description; never asks for a model; named and permanent only
//              when data lines with an "m/z" column came; reading goes on with the object of the
//              line after the data lines, as after any other object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "exchange/RuvTxtEntityReader.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

class SpectrumSingle;

class SpectrumRuvTxtReader final : public RuvTxtEntityReader {
public:
  static constexpr std::string_view dataRowName = "dataArray";
  static constexpr std::string_view mzColumnName = "m/z";
  static constexpr std::string_view intensityColumnName = "intensity";
  static constexpr std::int64_t pointsNotStoredCode = ExchangeErrorCodes::code("ruvTxtPointsNotStored");

  struct Kind {
    std::string baseNamePrefix;
    std::string namePrefix;
    bool asksForModelWhenCentroided = false;
    // A linear time grid from the first x in steps of the smallest x step, not the m/z axis.
    bool timeGrid = false;
    bool namedOnlyWithData = false;
    bool continuesAfterData = false;
  };
  static Kind spectra();
  static Kind traces();

  explicit SpectrumRuvTxtReader(Kind kind);

  [[nodiscard]] Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const override;

private:
  struct DataRows {
    bool mzColumnFound = false;
    std::vector<double> xValues;
    std::vector<double> yValues;
    // The line after the data lines, when it is not the end of the text.
    RuvTxtCells next;
  };

  // Reads the data lines from the importer's current line (the first of them) on.
  static DataRows readDataRows(RuvTxtImporterProtocol& importer, std::size_t firstValueColumn);
  [[nodiscard]] Expected<void> storePoints(SpectrumSingle& spectrum, const DataRows& rows,
                                           std::optional<SpectrumModel> chosenModel) const;
  void nameAndMarkPermanent(SpectrumSingle& spectrum) const;
  // The generic reader's end of a line: the next object, when the line names one.
  [[nodiscard]] Expected<void> handOnAfter(const RuvTxtCells& next, RuvTxtImporterProtocol& importer) const;

  Kind kind_;
};

}  // namespace tessivane
