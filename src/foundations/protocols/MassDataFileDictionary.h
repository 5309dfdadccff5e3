// MassDataFileDictionary - the keys and values of the dictionaries that describe an MS data file
// between the application and the MS data import service: the analysis of a chosen file, and the
// import request the application makes of it once the user has confirmed.
#pragma once

#include <string_view>

namespace tessivane {

struct MassDataFileDictionary {
  // Keys of the analysis; the import request carries them back, with the user's choices.
  static constexpr std::string_view fileURLData = "fileURLData";  // a file reference
  static constexpr std::string_view fileName = "fileName";        // the file name without extension
  static constexpr std::string_view typeOfData = "typeOfData";
  static constexpr std::string_view typeOfDataPosition = "typeOfDataPosition";
  static constexpr std::string_view isMSCentroided = "isMSCentroided";
  static constexpr std::string_view isMSMSCentroided = "isMSMSCentroided";
  static constexpr std::string_view centroidedPosition = "centroidedPosition";
  // What the analysis saw in the part of the file it read that the import will not store as the
  // file has it: the number of spectra of MS level 3 or more (left out), and of spectra whose
  // retention time the file gives as unknown (stored at time 0).
  static constexpr std::string_view spectraAboveLevelTwo = "spectraAboveLevelTwo";
  static constexpr std::string_view spectraOfUnknownTime = "spectraOfUnknownTime";
  // Only in an import request: the file reference of a spectrum model file.
  static constexpr std::string_view spectrumModelFileURLData = "spectrumModelFileURLData";

  // Values of "typeOfData" (the last spelled so on purpose: the application compares with it).
  static constexpr std::string_view mzData = "mzData";
  static constexpr std::string_view mzXML = "mzXML";
  static constexpr std::string_view mzML = "mzML";
  static constexpr std::string_view mzIntensityPairs = "m/z-intensity pairs";
  static constexpr std::string_view unrecognized = "unreckognized";
  // The value of "typeOfData" as the user reads it.
  static constexpr std::string_view displayedTypeOfData(std::string_view typeOfData) {
    return typeOfData == unrecognized ? std::string_view("unrecognized") : typeOfData;
  }

  // Values of the two centroided flags.
  static constexpr std::string_view yes = "Yes";
  static constexpr std::string_view no = "No";
};

}  // namespace tessivane
