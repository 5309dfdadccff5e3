// MZIdentSearchResultReader - reads an mzIdentML 1.1 or 1.2 file into a stored search result: the
// analysis software (the search engine), the proteins of the DBSequence elements, the peptides of
// the Peptide elements with their modifications and substitutions, the accepted (not decoy)
// peptide evidences that link them, the top-ranked spectrum identification items with their
// fragment peaks and scores, and the Mascot thresholds.
//
// The reader is the parser's handler at the document level and hands the parser to a protein, a
// peptide or a spectrum identification item reader for the content of its element, which hands it
// back at the element's end. References are resolved when the sequence collection ends and when
// the analysis data, with all its spectrum identification lists, end (MZIdentResolution); at the
// end of the document the result is saved as the settings say. The top-ranked items are held,
// with their fragment peaks, until the end of the analysis data.
//
// Element and attribute names are compared exactly (no namespace processing). Used on the queue of
// the result's context, which the objects it makes belong to.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "idforge/MZIdentMeasures.h"
#include "idforge/MZIdentReadState.h"
#include "platform/core/Error.h"
#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

class DatabaseSearchResult;
class MZIdentPeptideReader;
class MZIdentProteinReader;
class ResidueLibrarySnapshot;
class SearchResultXMLParser;

class MZIdentSearchResultReader final : public XMLParserHandler {
public:
  struct Settings {
    // The residue library for the average masses of proteins; none leaves them unset.
    std::shared_ptr<const ResidueLibrarySnapshot> residueLibrary{};
    // Writes the codes of modified residues into the peptide sequences (the user default
    // "modifiedAAInSequencesWhileImporting"), with residueLibrary.
    bool modifiedAAInSequences = false;
    // Asked at every element: true ends the parse (cancelled).
    std::function<bool()> isCancelled{};
    // Run at the end of the document, after the last values are set.
    std::function<void()> saveAfterImport{};
  };

  // Requires: the result's context's queue, for the reader's whole life.
  MZIdentSearchResultReader(DatabaseSearchResult& result, Settings settings);
  ~MZIdentSearchResultReader() override;

  // Parses a whole document. A parse error (a document that is not well-formed, or ends early) is
  // the answer, with the line and column; a cancelled error when the parse was cancelled. What was
  // read stays either way.
  [[nodiscard]] Expected<void> read(std::string_view document);
  [[nodiscard]] Expected<void> read(std::istream& stream);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  // What is waiting to be resolved.
  const MZIdentReadState& state() const { return state_; }
  // Why the document was not read: a root element or version that is not mzIdentML 1.1 or 1.2 (the
  // parse then ends at the root, with nothing read).
  const std::optional<std::string>& refusal() const { return refusal_; }

private:
  [[nodiscard]] Expected<void> parse(const std::function<Expected<void>(XMLParser&)>& feed);
  void checkRootElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes);
  void readAnalysisSoftware(const XMLAttributes& attributes);
  void startProtein(XMLParser& parser, const XMLAttributes& attributes);
  void startPeptide(XMLParser& parser, const XMLAttributes& attributes);
  void readPeptideEvidence(const XMLAttributes& attributes);
  void startSpectrumIdentificationItem(XMLParser& parser, const XMLAttributes& attributes);
  void readCvParam(const XMLAttributes& attributes);
  void applyThresholds();
  void resolved(XMLParser& parser, Expected<void> resolution);

  DatabaseSearchResult& result_;
  Settings settings_;
  std::unique_ptr<MZIdentProteinReader> proteinReader_;
  std::unique_ptr<MZIdentPeptideReader> peptideReader_;
  MZIdentReadState state_;
  MZIdentMeasures measures_;
  std::optional<std::string> currentMeasure_;
  std::optional<std::string> refusal_;
  // The last threshold of each kind, and how many peptides had been made when it came: it holds for
  // those.
  struct Threshold {
    double value = 0.0;
    std::size_t peptidesMade = 0;
  };
  std::optional<Threshold> identityThreshold_;
  std::optional<Threshold> homologyThreshold_;
  std::size_t peptidesMade_ = 0;
};

}  // namespace tessivane
