// SearchResultFileDictionary - the keys and values of the dictionaries that describe a search result
// between the application and the search result import service: the analysis of a chosen file or
// MaxQuant result folder, the text file dictionaries of a folder, and the import file dictionaries
// (the analyses the application sends back, without those the user removed).
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane {

struct SearchResultFileDictionary {
  // Analysis of a file.
  static constexpr std::string_view fileURLData = "fileURLData";  // a file reference
  static constexpr std::string_view fileName = "fileName";        // the file name without extension
  static constexpr std::string_view typeOfData = "typeOfData";
  static constexpr std::string_view importable = "importable";    // yes or no
  // Where the type tag stands in the first bytes: a range (rangeLocation, rangeLength).
  static constexpr std::string_view textRangeOfTypeIdentifier = "textRangeOfTypeIdentifier";
  static constexpr std::string_view fragmentIonsFound = "fragmentIonsFound";  // found or notFound
  static constexpr std::string_view bytePositionOfStartOfHits = "bytePositionOfStartOfHits";
  static constexpr std::string_view bytePositionOfEndOfHits = "bytePositionOfEndOfHits";
  // Why a file or folder that is not importable cannot be imported: one or more sentences for the
  // user (the import window shows them, the import reply repeats them). Absent when importable.
  static constexpr std::string_view notImportableReason = "notImportableReason";
  // Only in an import file dictionary, and only inside the service: the file's path.
  static constexpr std::string_view fileURL = "fileURL";

  // Analysis of a MaxQuant result folder.
  static constexpr std::string_view requiredFiles = "requiredFiles";  // yes or no
  static constexpr std::string_view errorInfos = "errorInfos";        // an attributed text
  static constexpr std::string_view rawFileNames = "rawFileNames";    // joined by ","
  static constexpr std::string_view textFiles = "textFiles";          // text file dictionaries
  // A text file dictionary.
  static constexpr std::string_view urlData = "urlData";  // a file reference
  static constexpr std::string_view requiredColumns = "requiredColumns";
  static constexpr std::string_view expectedColumns = "expectedColumns";  // "<found> of <expected>"

  // A range value: a dictionary of these two integers.
  static constexpr std::string_view rangeLocation = "location";
  static constexpr std::string_view rangeLength = "length";

  // Values of "typeOfData" (the last spelled so on purpose: the application compares with it; texts
  // shown to the user spell it "unrecognized", see displayedTypeOfData).
  static constexpr std::string_view mascotXML = "Mascot xml";
  static constexpr std::string_view mzIdentML = "MZIdentML xml";
  static constexpr std::string_view maxQuant = "MaxQuant";
  static constexpr std::string_view unrecognized = "unreckognized";

  static constexpr std::string_view unrecognizedForDisplay = "unrecognized";
  // The value of "typeOfData" as the user reads it.
  static constexpr std::string_view displayedTypeOfData(std::string_view typeOfData) {
    return typeOfData == unrecognized ? unrecognizedForDisplay : typeOfData;
  }

  static constexpr std::string_view yes = "Yes";
  static constexpr std::string_view no = "No";
  static constexpr std::string_view found = "found";
  static constexpr std::string_view notFound = "not found";
};

}  // namespace tessivane
