// ChromatogramMzMLDocument - the fixed part of the indexed mzML document of a run: the root with
// its file description, software, instrument configuration, data processing and run with an empty
// spectrum list; the total ion current chromatogram list; the index list; and the cutting of the
// serialised document into the head (up to the spectrum list's end tag), the middle (from that end
// tag up to the end of mzML) and the tail (the end tag of indexedmzML).
//
// The spectrum elements are made one at a time by their own builders (MzMLSpectrumElements) and
// stand between head and middle; an export counts the byte offset of each as it writes.
//
// Plain values in, elements out: no store access, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/XMLElement.h"
#include "platform/xml/XMLWriter.h"

namespace tessivane {

// What the fixed part of the document says about a run.
struct MzMLRunDescription {
  std::optional<std::string> chromatogramName;
  // The "location" of the source file: a URI of the folder that holds the store.
  std::string sourceFileLocation = "file:///";
  // The total ion current: the start time (minutes) and the total intensity of each MS1 spectrum,
  // in time order; as many intensities as times.
  std::vector<double> ticTimes;
  std::vector<double> ticIntensities;
};

// One spectrum of the index: the number in its id ("scan=N") and the byte offset of its element.
struct MzMLIndexEntry {
  std::int64_t spectrumNumber = 0;
  std::int64_t offset = 0;
};

// The three texts of the serialised fixed document between which the spectra, the index list, its
// offset and the file checksum are written.
struct MzMLFixedTexts {
  std::string head;    // the XML declaration up to the end of the spectrumList start tag
  std::string middle;  // from "</spectrumList>" up to, not including, "</indexedmzML>"
  std::string tail;    // "</indexedmzML>" and whatever follows it
};

struct ChromatogramMzMLDocument {
  static constexpr std::string_view mzMLNamespace = "http://psi.hupo.org/ms/mzml";
  // The ids of the software, the source file, the data processing and the instrument
  // configuration; each is an xs:ID, unique in the document.
  static constexpr std::string_view softwareID = "Tessivane";
  static constexpr std::string_view sourceFileID = "Tessivane_sourceFile";
  static constexpr std::string_view dataProcessingID = "Tessivane_dataProcessing";
  static constexpr std::string_view instrumentConfigurationID = "IC";
  // The nesting depth of the spectrumList (indexedmzML counts 1): the tabs before a spectrum element.
  static constexpr std::size_t spectrumListDepth = 4;

  // The indexedmzML element holding mzML with its run and an empty spectrumList of count
  // spectrumCount.
  static XMLElement rootElementStructure(const MzMLRunDescription& run, std::int64_t spectrumCount);
  // The chromatogramList with the total ion current chromatogram (index 0, id "TIC").
  static XMLElement chromatogramListElement(const MzMLRunDescription& run);
  // The indexList: an offset per spectrum ("scan=N" of its number), then the chromatogram's.
  static XMLElement indexListElement(std::span<const MzMLIndexEntry> spectra, std::int64_t chromatogramOffset);

  // The run's id: the name as an xs:ID (NCName): every character that an NCName cannot hold
  // becomes "_", a first character that cannot start one gets "_" before it, no name gives "run",
  // and a name that another id of the document holds gets "_run" after it.
  static std::string runID(const std::optional<std::string>& chromatogramName);

  // The indented serialisation of the document: root (from rootElementStructure) with the chromatogram
  // list appended to its run, cut into head, middle and tail.
  static MzMLFixedTexts fixedTexts(const MzMLRunDescription& run, std::int64_t spectrumCount);

  // How the document's parts are serialised; baseLevel the depth at which the part stands.
  static XMLWriter::Format format(std::size_t baseLevel = 0);
};

}  // namespace tessivane
