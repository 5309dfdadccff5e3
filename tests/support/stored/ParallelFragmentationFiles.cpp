// ParallelFragmentationFiles - a parallel-fragmentation run as indexed mzML, truth table and
// transition list.
#include "support/stored/ParallelFragmentationFiles.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Base64.h"
#include "platform/core/Sha1Digest.h"

namespace tessivane::testing {
namespace {

// Writes one synthetic run in three forms: the spectra as indexed mzML, the ions behind them as a
// truth table, and the precursors' fragments as a transition list. The mzML path checks the spec,
// then sends generated spectra through a writer that counts and hashes the bytes, because the
// index and the checksum at the end depend on what was written before. The two tables are plain
// tab-separated text taken straight from the spec. Each of them is closed before its stream is
// checked for errors.
constexpr double parallelCollisionEnergy = 30.0;

// Appends text to a file while counting its bytes and feeding its digest.
class CountedFileWriter {
public:
  // Binary mode keeps a newline at one byte on each platform; with translation, the counted
  // offsets would no longer match the file.
  explicit CountedFileWriter(const std::filesystem::path& file) : stream_(file, std::ios::binary | std::ios::trunc) {}
  bool isOpen() const { return stream_.is_open(); }
  // Stream, digest and count advance together, so text meant to be indexed or hashed has to pass
  // through here. A failed write is not reported at this point; the stream keeps its error state
  // until finish().
  void write(std::string_view text) {
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    digest_.update(text);
    offset_ += text.size();
  }
  std::size_t offset() const { return offset_; }
  std::string hexDigest() { return digest_.hexDigest(); }
  // Writes text unhashed (what follows the checksum) and closes the file.
  Expected<void> finish(std::string_view text) {
    // Leaves the digest and the count untouched, since the checksum cannot cover the text that
    // contains it.
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer and can fail itself, for instance on a full disk, so the state is
    // checked only afterwards.
    stream_.close();
    if (!stream_) return unexpected(Error::io("parallel fragmentation run: the mzML file could not be written"));
    return {};
  }

private:
  std::ofstream stream_;
  Sha1Digest digest_;
  std::size_t offset_ = 0;
};

// Makes one array element of 64-bit floats without compression. The bytes are copied as they lie
// in memory, and mzML defines them as little-endian, so the result relies on a little-endian
// machine.
std::string mzMLDataArray(const std::vector<double>& values, std::string_view accession, std::string_view name) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(double));
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  // Encoded ahead of the formatting because the length attribute precedes the data. It counts
  // Base64 characters, not bytes: 3 values are 24 bytes and give 32 characters.
  const std::string base64 = encodeBase64(bytes);
  return fmt::format(
      "          <binaryDataArray encodedLength=\"{}\">\n"
      "            <cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\" value=\"\"/>\n"
      "            <cvParam cvRef=\"MS\" accession=\"MS:1000576\" name=\"no compression\" value=\"\"/>\n"
      "            <cvParam cvRef=\"MS\" accession=\"{}\" name=\"{}\" value=\"\"/>\n"
      "            <binary>{}</binary>\n"
      "          </binaryDataArray>\n",
      base64.size(), accession, name, base64);
}

// The window's centre serves as isolation target and as selected ion, and the half width as both
// offsets: a centre of 500 with a half width of 12.5 stands for 487.5 to 512.5. The selected ion
// is thus the window's middle, not the m/z of an eluting precursor.
std::string mzMLPrecursor(const IsolationWindow& window) {
  return fmt::format(
      "        <precursorList count=\"1\">\n"
      "          <precursor>\n"
      "            <isolationWindow>\n"
      "              <cvParam cvRef=\"MS\" accession=\"MS:1000827\" name=\"isolation window target m/z\" value=\"{0}\" "
      "unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
      "              <cvParam cvRef=\"MS\" accession=\"MS:1000828\" name=\"isolation window lower offset\" value=\"{1}\" "
      "unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
      "              <cvParam cvRef=\"MS\" accession=\"MS:1000829\" name=\"isolation window upper offset\" value=\"{1}\" "
      "unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
      "            </isolationWindow>\n"
      "            <selectedIonList count=\"1\">\n"
      "              <selectedIon>\n"
      "                <cvParam cvRef=\"MS\" accession=\"MS:1000744\" name=\"selected ion m/z\" value=\"{0}\" "
      "unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
      "              </selectedIon>\n"
      "            </selectedIonList>\n"
      "            <activation>\n"
      "              <cvParam cvRef=\"MS\" accession=\"MS:1000133\" name=\"collision-induced dissociation\" value=\"\"/>\n"
      "              <cvParam cvRef=\"MS\" accession=\"MS:1000045\" name=\"collision energy\" value=\"{2}\" "
      "unitCvRef=\"UO\" unitAccession=\"UO:0000266\" unitName=\"electronvolt\"/>\n"
      "            </activation>\n"
      "          </precursor>\n"
      "        </precursorList>\n",
      window.centre(), window.halfWidth(), parallelCollisionEnergy);
}

// Whether the spectrum has a window decides its kind: with one it is written at level 2 with a
// precursor block, without one at level 1 with none. The text must start with six spaces, which
// the caller's offset arithmetic relies on.
std::string mzMLSpectrum(const ParallelFragmentationRunSpec& spec, const ParallelFragmentationSpectrum& spectrum,
                         std::size_t index, const std::string& id) {
  // The scan limits come from the grid rather than from the spectrum's points, so a spectrum with
  // few or no points still states the full range.
  const MzGrid& grid = spectrum.window ? spec.fragmentGrid : spec.ms1Grid;
  // The length attribute is taken from the m/z values and holds for both arrays, so the
  // intensities have to be equally many. The time is labelled as minutes and written without
  // conversion.
  return fmt::format(
      "      <spectrum index=\"{0}\" id=\"{1}\" defaultArrayLength=\"{2}\">\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"{3}\"/>\n"
      "        <cvParam cvRef=\"MS\" accession=\"{4}\" name=\"{5}\" value=\"\"/>\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000128\" name=\"profile spectrum\" value=\"\"/>\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000130\" name=\"positive scan\" value=\"\"/>\n"
      "        <scanList count=\"1\">\n"
      "          <cvParam cvRef=\"MS\" accession=\"MS:1000795\" name=\"no combination\" value=\"\"/>\n"
      "          <scan>\n"
      "            <cvParam cvRef=\"MS\" accession=\"MS:1000016\" name=\"scan start time\" value=\"{6}\" "
      "unitCvRef=\"UO\" unitAccession=\"UO:0000031\" unitName=\"minute\"/>\n"
      "            <scanWindowList count=\"1\">\n"
      "              <scanWindow>\n"
      "                <cvParam cvRef=\"MS\" accession=\"MS:1000501\" name=\"scan window lower limit\" value=\"{7}\" "
      "unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
      "                <cvParam cvRef=\"MS\" accession=\"MS:1000500\" name=\"scan window upper limit\" value=\"{8}\" "
      "unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
      "              </scanWindow>\n"
      "            </scanWindowList>\n"
      "          </scan>\n"
      "        </scanList>\n"
      "{9}"
      "        <binaryDataArrayList count=\"2\">\n{10}{11}        </binaryDataArrayList>\n"
      "      </spectrum>\n",
      index, id, spectrum.mz.size(), spectrum.window ? 2 : 1, spectrum.window ? "MS:1000580" : "MS:1000579",
      spectrum.window ? "MSn spectrum" : "MS1 spectrum", spectrum.time, grid.firstMz, grid.lastMz(),
      spectrum.window ? mzMLPrecursor(spec.windows[*spectrum.window]) : std::string(),
      mzMLDataArray(spectrum.mz, "MS:1000514", "m/z array"),
      mzMLDataArray(spectrum.intensity, "MS:1000515", "intensity array"));
}

// The number of spectra stands in the opening tag, so the caller has to know it before the first
// spectrum is made.
std::string mzMLHeader(std::size_t numberOfSpectra) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<indexedmzML xmlns=\"http://psi.hupo.org/ms/mzml\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://psi.hupo.org/ms/mzml http://psidev.info/files/ms/mzML/xsd/mzML1.1.2_idx.xsd\">\n"
      "  <mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\" id=\"synthetic_parallel_fragmentation\">\n"
      "    <cvList count=\"2\">\n"
      "      <cv id=\"MS\" fullName=\"Proteomics Standards Initiative Mass Spectrometry Ontology\" version=\"4.1.30\" "
      "URI=\"https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/psi-ms.obo\"/>\n"
      "      <cv id=\"UO\" fullName=\"Unit Ontology\" version=\"09:04:2014\" "
      "URI=\"https://raw.githubusercontent.com/bio-ontology-research-group/unit-ontology/master/unit.obo\"/>\n"
      "    </cvList>\n"
      "    <fileDescription>\n"
      "      <fileContent>\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000579\" name=\"MS1 spectrum\" value=\"\"/>\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000580\" name=\"MSn spectrum\" value=\"\"/>\n"
      "      </fileContent>\n"
      "    </fileDescription>\n"
      "    <softwareList count=\"1\">\n"
      "      <software id=\"synthetic_generator\" version=\"1\">\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000799\" name=\"custom unreleased software tool\" "
      "value=\"synthetic parallel fragmentation generator\"/>\n"
      "      </software>\n"
      "    </softwareList>\n"
      "    <instrumentConfigurationList count=\"1\">\n"
      "      <instrumentConfiguration id=\"IC1\">\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000031\" name=\"instrument model\" value=\"\"/>\n"
      "      </instrumentConfiguration>\n"
      "    </instrumentConfigurationList>\n"
      "    <dataProcessingList count=\"1\">\n"
      "      <dataProcessing id=\"synthetic\">\n"
      "        <processingMethod order=\"0\" softwareRef=\"synthetic_generator\">\n"
      "          <cvParam cvRef=\"MS\" accession=\"MS:1000544\" name=\"Conversion to mzML\" value=\"\"/>\n"
      "        </processingMethod>\n"
      "      </dataProcessing>\n"
      "    </dataProcessingList>\n"
      "    <run id=\"synthetic_run\" defaultInstrumentConfigurationRef=\"IC1\">\n"
      "      <spectrumList count=\"{}\" defaultDataProcessingRef=\"synthetic\">\n",
      numberOfSpectra);
}

// Opens for the two tables and empties an existing file. The stream is moved out to the caller,
// who writes, closes and checks it.
Expected<std::ofstream> openTextFile(const std::filesystem::path& file) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  if (!stream) return unexpected(Error::io(fmt::format("cannot write {}", file.string())));
  return stream;
}

// Letters for the digits of a placeholder sequence, all of them amino acids.
std::string placeholderSequence(std::size_t index) {
  // Position is the digit: 0 gives A, 1 gives C, 9 gives L. The ten letters differ, so different
  // indices give different sequences.
  static constexpr std::string_view digitResidues = "ACDEFGHIKL";
  std::string sequence = "PEPTIDE";
  // Index 12 adds "CD" and ends as PEPTIDECDK; index 0 gives PEPTIDEAK.
  for (char digit : std::to_string(index)) sequence += digitResidues[static_cast<std::size_t>(digit - '0')];
  return sequence + "K";
}

}  // namespace

// Produces the run in one forward pass: header, spectra by cycle, index, checksum. Nothing is
// patched afterwards, so each number written has to be known when its text is sent.
Expected<void> writeParallelFragmentationMzML(const ParallelFragmentationRunSpec& spec,
                                              const std::filesystem::path& file) {
  // Comes before the writer is constructed, because opening truncates: a refused spec leaves an
  // existing file as it was.
  if (Expected<void> checked = checkParallelFragmentationRunSpec(spec); !checked) return checked;
  CountedFileWriter writer(file);
  if (!writer.isOpen()) return unexpected(Error::io(fmt::format("cannot write {}", file.string())));
  const std::size_t cycles = numberOfCycles(spec);
  // A cycle is one MS1 spectrum plus one for each window, so 10 cycles with 4 windows announce 50
  // spectra. The loops below have to write exactly that many.
  writer.write(mzMLHeader(cycles * (spec.windows.size() + 1)));
  // Holds an id and a byte offset for each spectrum in writing order; its size also serves as the
  // running number.
  std::vector<std::pair<std::string, std::size_t>> offsets;
  offsets.reserve(cycles * (spec.windows.size() + 1));
  auto writeSpectrum = [&](const ParallelFragmentationSpectrum& spectrum) {
    // Taken before the entry is added, so ids count from 1 while the index attribute counts from
    // 0: the first spectrum is "scan=1" with index 0.
    const std::string id = fmt::format("scan={}", offsets.size() + 1);
    // The position must be read before the spectrum is written, when the count still stands at its
    // start. At a count of 2000 the entry is 2006.
    offsets.emplace_back(id, writer.offset() + 6);  // past the indentation, at "<spectrum"
    // The entry has just been added, so the size less one is this spectrum's own index.
    writer.write(mzMLSpectrum(spec, spectrum, offsets.size() - 1, id));
  };
  // Acquisition order: the MS1 spectrum opens each cycle and the fragment spectra follow in the
  // order of the spec's windows.
  for (std::size_t cycle = 0; cycle < cycles; ++cycle) {
    writeSpectrum(ms1Spectrum(spec, cycle));
    for (std::size_t window = 0; window < spec.windows.size(); ++window)
      writeSpectrum(fragmentSpectrum(spec, cycle, window));
  }
  writer.write("      </spectrumList>\n    </run>\n  </mzML>\n");
  // Again read before the write; the two bytes skipped are the indentation, so the offset points
  // at the "<" of the index list.
  const std::size_t indexListOffset = writer.offset() + 2;
  writer.write("  <indexList count=\"1\">\n    <index name=\"spectrum\">\n");
  for (const auto& [id, offset] : offsets) writer.write(fmt::format("      <offset idRef=\"{}\">{}</offset>\n", id, offset));
  // Ends right after the opening checksum tag, because the mzML checksum covers the file up to and
  // including that tag.
  writer.write(fmt::format("    </index>\n  </indexList>\n  <indexListOffset>{}</indexListOffset>\n  <fileChecksum>",
                           indexListOffset));
  // The argument, and with it the digest, is complete before finish() runs, so the closing tags
  // stay out of the hash.
  return writer.finish(fmt::format("{}</fileChecksum>\n</indexedmzML>\n", writer.hexDigest()));
}

// Writes one row for each fragment and repeats the ion's columns in it: an ion with three
// fragments takes three rows, and one without fragments does not appear.
Expected<void> writeParallelFragmentationTruth(const ParallelFragmentationRunSpec& spec,
                                               const std::filesystem::path& file) {
  Expected<std::ofstream> stream = openTextFile(file);
  if (!stream) return unexpected(stream.error());
  *stream << "kind\tindex\tmz\tcharge\tapex_time\ttime_sigma\ttail\theight\twindows\tfragment_mz\trelative_intensity\n";
  // Precursors and interferers share the columns, and the index starts at 0 for both, so an ion is
  // identified by kind and index together.
  auto writeIons = [&](const std::vector<ElutingPrecursor>& ions, std::string_view kind) {
    for (std::size_t i = 0; i < ions.size(); ++i) {
      const ElutingPrecursor& ion = ions[i];
      // fmt::join only refers to the range it is given, here a temporary, so it has to be
      // formatted within the same statement. An ion outside the windows gets an empty column.
      const std::string windows = fmt::format("{}", fmt::join(windowsHolding(spec, ion.mz), ","));
      for (const SyntheticFragment& fragment : ion.fragments)
        *stream << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", kind, i, ion.mz, ion.charge, ion.apexTime,
                               ion.timeSigma, ion.tail, ion.height, windows, fragment.mz, fragment.relativeIntensity);
    }
  };
  writeIons(spec.precursors, "precursor");
  writeIons(spec.interferers, "interferer");
  // Closed before the check so that a failure to flush the last rows is reported too.
  stream->close();
  if (!*stream) return unexpected(Error::io(fmt::format("cannot write {}", file.string())));
  return {};
}

// Lists the precursors only; interferers appear in the truth table but not here, so a search with
// this list is not told of them.
Expected<void> writeParallelFragmentationTransitions(const ParallelFragmentationRunSpec& spec,
                                                     const std::filesystem::path& file) {
  Expected<std::ofstream> stream = openTextFile(file);
  if (!stream) return unexpected(stream.error());
  *stream << "PrecursorMz\tProductMz\tLibraryIntensity\tNormalizedRetentionTime\tPeptideSequence\tPrecursorCharge\t"
             "ProteinId\tTransitionGroupId\tTransitionId\tDecoy\n";
  // The position in the spec gives the group its name and its placeholder sequence, and equals the
  // index in the truth table's precursor rows.
  for (std::size_t i = 0; i < spec.precursors.size(); ++i) {
    const ElutingPrecursor& ion = spec.precursors[i];
    // The library intensity is the ion's height times the fragment's share: 1000 with 0.25 gives
    // 250. The second fragment of the third precursor is named precursor_2_1. The apex time goes
    // unscaled into the normalized retention time column, and the last column marks each row as no
    // decoy.
    for (std::size_t f = 0; f < ion.fragments.size(); ++f)
      *stream << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\tSYNTHETIC\tprecursor_{}\tprecursor_{}_{}\t0\n", ion.mz,
                             ion.fragments[f].mz, ion.height * ion.fragments[f].relativeIntensity, ion.apexTime,
                             placeholderSequence(i), ion.charge, i, i, f);
  }
  stream->close();
  if (!*stream) return unexpected(Error::io(fmt::format("cannot write {}", file.string())));
  return {};
}

}  // namespace tessivane::testing
