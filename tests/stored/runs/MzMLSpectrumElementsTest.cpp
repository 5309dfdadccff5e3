// mzML spectrum and precursor elements: golden text, the edge cases of the terms and arrays, and
// validation of a small document against the mzML 1.1 schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/xml/XMLWriter.h"
#include "stored/runs/MzMLSpectrumElements.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

// Spectrum and precursor elements are built from plain content structs and compared with full
// golden text, then probed term by term for unset values, rounding and array encoding. The last
// test wraps several elements in a small document, has xmllint check it against the schema, and
// then breaks one element to show that the check can fail. Small helpers find child elements and
// read the value of a term, so most tests name only an accession and the text expected. The fixed
// format here settles indentation, line ends and empty tags, so the golden text depends on the
// elements alone.
const XMLWriter::Format goldenFormat{.indentation = "  ", .lineEnd = "\n", .emptyElementTags = true};

const XMLElement* childNamed(const XMLElement& parent, std::string_view name) {
  // Gives null when there is no such child. The callers dereference the result at once, so they
  // ask only for children that the element under test must have.
  return parent.firstChild(name);
}

// The value of the cvParam child with the accession; "(none)" when there is none.
std::string termValue(const XMLElement& parent, std::string_view accession) {
  // Looks at direct children only, so a term nested deeper, such as a scan window limit, has to be
  // asked of its own parent. Terms without a value carry an empty value attribute, which is why an
  // absent term needs the distinct answer "(none)".
  for (const XMLElement& child : parent.children())
    if (child.name() == "cvParam" && child.attribute("accession") == accession)
      return std::string(*child.attribute("value"));
  return "(none)";
}

TEST(MzMLSpectrumElements, MS1SpectrumMatchesGoldenText) {
  const std::vector<XYPoint> points{{100.0, 10.0}, {200.5, 30.0}};
  // The sum of 40 is handed over and not added up from the points. The window of 99.5 to 200.4 is
  // separate from the observed m/z range, which comes from the points: the text below has a window
  // of 100 to 200 but a highest observed m/z of 200.5.
  const MzMLSpectrumContent content{.points = points,
                                    .polarity = true,
                                    .centroided = true,
                                    .ySum = 40.0,
                                    .startX = 99.5,
                                    .endX = 200.4,
                                    .startX2 = 1.5};
  const XMLElement spectrum = mzMLMS1SpectrumElement(content, {{"index", "0"}, {"id", "scan=0"}});
  // Line breaks and indentation inside the raw string are part of the expected text, so it must
  // not be reformatted. The given attributes come first, followed by defaultArrayLength, the
  // number of points. Encoded lengths count base64 characters: two doubles are 16 bytes, which
  // makes 24 characters, and two floats are 8 bytes, which makes 12.
  EXPECT_EQ(spectrum.xmlString(goldenFormat), R"(<spectrum index="0" id="scan=0" defaultArrayLength="2">
  <cvParam cvRef="MS" accession="MS:1000579" name="MS1 spectrum" value=""/>
  <cvParam cvRef="MS" accession="MS:1000511" name="ms level" value="1"/>
  <cvParam cvRef="MS" accession="MS:1000130" name="positive scan" value=""/>
  <cvParam cvRef="MS" accession="MS:1000127" name="centroid spectrum" value=""/>
  <cvParam cvRef="MS" accession="MS:1000504" name="base peak m/z" value="200.500000000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
  <cvParam cvRef="MS" accession="MS:1000505" name="base peak intensity" value="3.000000e+01" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of counts"/>
  <cvParam cvRef="MS" accession="MS:1000285" name="total ion current" value="4.000000e+01"/>
  <cvParam cvRef="MS" accession="MS:1000528" name="lowest observed m/z" value="100.000000000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
  <cvParam cvRef="MS" accession="MS:1000527" name="highest observed m/z" value="200.500000000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
  <scanList count="1">
    <cvParam cvRef="MS" accession="MS:1000795" name="no combination" value=""/>
    <scan>
      <cvParam cvRef="MS" accession="MS:1000016" name="scan start time" value="1.50000000" unitCvRef="UO" unitAccession="UO:0000031" unitName="minute"/>
      <scanWindowList count="1">
        <scanWindow>
          <cvParam cvRef="MS" accession="MS:1000501" name="scan window lower limit" value="100.000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
          <cvParam cvRef="MS" accession="MS:1000500" name="scan window upper limit" value="200.000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
        </scanWindow>
      </scanWindowList>
    </scan>
  </scanList>
  <binaryDataArrayList count="2">
    <binaryDataArray encodedLength="24">
      <cvParam cvRef="MS" accession="MS:1000523" name="64-bit float" value=""/>
      <cvParam cvRef="MS" accession="MS:1000576" name="no compression" value=""/>
      <cvParam cvRef="MS" accession="MS:1000514" name="m/z array" value="" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
      <binary>AAAAAAAAWUAAAAAAABBpQA==</binary>
    </binaryDataArray>
    <binaryDataArray encodedLength="12">
      <cvParam cvRef="MS" accession="MS:1000521" name="32-bit float" value=""/>
      <cvParam cvRef="MS" accession="MS:1000576" name="no compression" value=""/>
      <cvParam cvRef="MS" accession="MS:1000515" name="intensity array" value="" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of counts"/>
      <binary>AAAgQQAA8EE=</binary>
    </binaryDataArray>
  </binaryDataArrayList>
</spectrum>)");
}

TEST(MzMLSpectrumElements, FragmentSpectrumWithPrecursorMatchesGoldenText) {
  const std::vector<XYPoint> points{{445.5, 7.0}};
  // With the polarity unset, neither a positive nor a negative scan term is written; an unset
  // centroided flag gives the profile term. The sum is unset too, so the total ion current is 0
  // although the only point has intensity 7.
  const MzMLSpectrumContent content{.points = points, .startX2 = 2.25};  // no polarity, profile
  std::vector<XMLElement> precursors;
  // The m/z appears twice with different precision: 445.12 as the isolation target and
  // 445.123400000000 as the selected ion. The intensity of 1234.9 loses its fraction and is
  // written as 1234.
  precursors.push_back(
      mzMLPrecursorElement({.mz = 445.1234, .charge = 2, .intensity = 1234.9}, {{"spectrumRef", "scan=0"}}, 35.0));
  const XMLElement spectrum =
      mzMLFragmentSpectrumElement(content, {{"index", "1"}, {"id", "scan=1"}}, std::move(precursors));
  // Compared with the MS1 text, the MSn term and level 2 replace the MS1 ones, and the precursor
  // list stands between the scan list and the arrays. One double is 8 bytes and takes 12
  // characters, one float is 4 bytes and takes 8.
  EXPECT_EQ(spectrum.xmlString(goldenFormat), R"(<spectrum index="1" id="scan=1" defaultArrayLength="1">
  <cvParam cvRef="MS" accession="MS:1000580" name="MSn spectrum" value=""/>
  <cvParam cvRef="MS" accession="MS:1000511" name="ms level" value="2"/>
  <cvParam cvRef="MS" accession="MS:1000128" name="profile spectrum" value=""/>
  <cvParam cvRef="MS" accession="MS:1000504" name="base peak m/z" value="445.500000000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
  <cvParam cvRef="MS" accession="MS:1000505" name="base peak intensity" value="7.000000e+00" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of counts"/>
  <cvParam cvRef="MS" accession="MS:1000285" name="total ion current" value="0.000000e+00"/>
  <cvParam cvRef="MS" accession="MS:1000528" name="lowest observed m/z" value="445.500000000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
  <cvParam cvRef="MS" accession="MS:1000527" name="highest observed m/z" value="445.500000000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
  <scanList count="1">
    <cvParam cvRef="MS" accession="MS:1000795" name="no combination" value=""/>
    <scan>
      <cvParam cvRef="MS" accession="MS:1000016" name="scan start time" value="2.25000000" unitCvRef="UO" unitAccession="UO:0000031" unitName="minute"/>
      <scanWindowList count="1">
        <scanWindow>
          <cvParam cvRef="MS" accession="MS:1000501" name="scan window lower limit" value="0.000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
          <cvParam cvRef="MS" accession="MS:1000500" name="scan window upper limit" value="0.000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
        </scanWindow>
      </scanWindowList>
    </scan>
  </scanList>
  <precursorList count="1">
    <precursor spectrumRef="scan=0">
      <isolationWindow>
        <cvParam cvRef="MS" accession="MS:1000827" name="isolation window target m/z" value="445.12" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
      </isolationWindow>
      <selectedIonList count="1">
        <selectedIon>
          <cvParam cvRef="MS" accession="MS:1000744" name="selected ion m/z" value="445.123400000000" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
          <cvParam cvRef="MS" accession="MS:1000041" name="charge state" value="2"/>
          <cvParam cvRef="MS" accession="MS:1000042" name="peak intensity" value="1234" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of counts"/>
        </selectedIon>
      </selectedIonList>
      <activation>
        <cvParam cvRef="MS" accession="MS:1000133" name="collision-induced dissociation" value=""/>
        <cvParam cvRef="MS" accession="MS:1000045" name="collision energy" value="35.0" unitCvRef="UO" unitAccession="UO:0000266" unitName="electronvolt"/>
      </activation>
    </precursor>
  </precursorList>
  <binaryDataArrayList count="2">
    <binaryDataArray encodedLength="12">
      <cvParam cvRef="MS" accession="MS:1000523" name="64-bit float" value=""/>
      <cvParam cvRef="MS" accession="MS:1000576" name="no compression" value=""/>
      <cvParam cvRef="MS" accession="MS:1000514" name="m/z array" value="" unitCvRef="MS" unitAccession="MS:1000040" unitName="m/z"/>
      <binary>AAAAAADYe0A=</binary>
    </binaryDataArray>
    <binaryDataArray encodedLength="8">
      <cvParam cvRef="MS" accession="MS:1000521" name="32-bit float" value=""/>
      <cvParam cvRef="MS" accession="MS:1000576" name="no compression" value=""/>
      <cvParam cvRef="MS" accession="MS:1000515" name="intensity array" value="" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of counts"/>
      <binary>AADgQA==</binary>
    </binaryDataArray>
  </binaryDataArrayList>
</spectrum>)");
}

TEST(MzMLSpectrumElements, SpectrumWithoutPointsWritesZerosAndEmptyArrays) {
  // No points, no attributes and no intensities, only a polarity. The terms for base peak and m/z
  // range are still written, as zeros, and the array length is the only attribute.
  const XMLElement spectrum = mzMLMS1SpectrumElement({.polarity = false}, {});
  EXPECT_EQ(spectrum.attributes(), (std::vector<XMLElement::Attribute>{{"defaultArrayLength", "0"}}));
  EXPECT_EQ(termValue(spectrum, "MS:1000504"), "0.000000000000");
  EXPECT_EQ(termValue(spectrum, "MS:1000505"), "0.000000e+00");
  EXPECT_EQ(termValue(spectrum, "MS:1000528"), "0.000000000000");
  EXPECT_EQ(termValue(spectrum, "MS:1000527"), "0.000000000000");
  // An empty value means that the term is there; without it the helper would answer "(none)".
  // False is therefore different from an unset polarity, which writes no term.
  EXPECT_EQ(termValue(spectrum, "MS:1000129"), "") << "a false polarity is a negative scan";
  // Both arrays stay in the element when there is nothing to encode, with a length of 0 and an
  // empty text.
  for (const XMLElement& array : childNamed(spectrum, "binaryDataArrayList")->children()) {
    EXPECT_EQ(array.attribute("encodedLength"), "0");
    EXPECT_EQ(childNamed(array, "binary")->text(), "");
  }
}

TEST(MzMLSpectrumElements, BasePeakIsTheFirstOfEqualMaxima) {
  // 150 and 170 both reach 9.0, and the earlier one must be named. The point at 180 is the
  // weakest, yet it sets the highest observed m/z, since that term ignores intensity.
  const std::vector<XYPoint> points{{100.0, 5.0}, {150.0, 9.0}, {170.0, 9.0}, {180.0, 1.0}};
  const XMLElement spectrum = mzMLMS1SpectrumElement({.points = points}, {});
  EXPECT_EQ(termValue(spectrum, "MS:1000504"), "150.000000000000");
  EXPECT_EQ(termValue(spectrum, "MS:1000527"), "180.000000000000");
}

// One unbroken base64 line per array: a reader that takes the binary text as it stands in the
// file (msconvert does) would read a line break written as a character reference as base64.
TEST(MzMLSpectrumElements, TwentyPointsEncodeEachArrayAsOneBase64Line) {
  std::vector<XYPoint> points;
  // Twenty points make the text long enough to show wrapping: encoders that break lines commonly
  // do so at 64 or 76 characters, which the short arrays of the golden texts never reach.
  for (int i = 0; i < 20; ++i) points.push_back({400.0 + i, 10.0 * i});
  const XMLElement spectrum = mzMLMS1SpectrumElement({.points = points}, {});
  const std::vector<XMLElement>& arrays = childNamed(spectrum, "binaryDataArrayList")->children();
  // An assertion that ends the test, because both arrays are reached by index below.
  ASSERT_EQ(arrays.size(), 2u);
  const std::string& mzText = childNamed(arrays[0], "binary")->text();
  // Twenty doubles are 160 bytes, or 54 groups of three with the last one padded, and 54 * 4 is
  // 216. Twenty floats are 80 bytes, hence 27 groups and 108 characters.
  EXPECT_EQ(arrays[0].attribute("encodedLength"), "216");
  EXPECT_EQ(mzText.size(), 216u);
  EXPECT_EQ(mzText.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(arrays[1].attribute("encodedLength"), "108");
}

TEST(MzMLSpectrumElements, PrecursorTermsFollowTheirFormats) {
  struct Case {
    // Names the case in a failure message, as all cases run through the same expectations.
    const char* what;
    MzMLPrecursorContent content;
    std::string target, selected, charge, intensity;
  };
  // A charge of 0 is written while an unset one leaves its term out, so the two must stay distinct
  // in the content. An unset m/z or intensity is written as zero instead. Intensities are cut to
  // whole numbers toward zero: 1234.9 becomes 1234 and -7.9 becomes -7, where rounding down would
  // give -8.
  const Case cases[] = {
      {"m/z and truncated intensity",
       {.mz = 445.1234, .intensity = 1234.9},
       "445.12",
       "445.123400000000",
       "(none)",
       "1234"},
      {"charge 0 is written", {.mz = 500.0, .charge = 0, .intensity = 1.0}, "500.00", "500.000000000000", "0", "1"},
      {"nothing set", {}, "0.00", "0.000000000000", "(none)", "0"},
      {"negative intensity truncates toward zero",
       {.mz = 1.0, .intensity = -7.9},
       "1.00",
       "1.000000000000",
       "(none)",
       "-7"},
  };
  for (const Case& c : cases) {
    // Has to be a named variable, since the references taken below point into this element.
    const XMLElement precursor = mzMLPrecursorElement(c.content, {}, std::nullopt);
    const XMLElement& selectedIon = *childNamed(*childNamed(precursor, "selectedIonList"), "selectedIon");
    EXPECT_EQ(termValue(*childNamed(precursor, "isolationWindow"), "MS:1000827"), c.target) << c.what;
    EXPECT_EQ(termValue(selectedIon, "MS:1000744"), c.selected) << c.what;
    EXPECT_EQ(termValue(selectedIon, "MS:1000041"), c.charge) << c.what;
    EXPECT_EQ(termValue(selectedIon, "MS:1000042"), c.intensity) << c.what;
    // No collision energy was passed, and the term is still written, as 0.0. This is unlike the
    // charge, whose term disappears when it is unset.
    EXPECT_EQ(termValue(*childNamed(precursor, "activation"), "MS:1000045"), "0.0") << c.what;
  }
}

TEST(MzMLSpectrumElements, ScanWindowLimitsRoundHalvesAwayFromZero) {
  // 299.5 goes up to 300 and 2000.4 goes down to 2000. The limits are written with six decimals
  // although they are whole numbers after rounding.
  const XMLElement spectrum = mzMLMS1SpectrumElement({.startX = 299.5, .endX = 2000.4}, {});
  const XMLElement& window =
      *childNamed(*childNamed(*childNamed(*childNamed(spectrum, "scanList"), "scan"), "scanWindowList"), "scanWindow");
  EXPECT_EQ(termValue(window, "MS:1000501"), "300.000000");
  EXPECT_EQ(termValue(window, "MS:1000500"), "2000.000000");
}

// A minimal mzML 1.1 document around the given spectrum elements.
std::string minimalMzMLDocument(const std::vector<XMLElement>& spectra) {
  // Part of the document goes through the writer and part is raw text. The writer knows only of
  // the elements it started itself, mzML and spectrumList; the run element is opened and closed in
  // raw text.
  XMLWriter writer;
  writer.writeDeclaration();
  writer.startElement("mzML");
  writer.writeAttribute("xmlns", "http://psi.hupo.org/ms/mzml");
  writer.writeAttribute("version", "1.1.0");
  // Attributes of mzML have to be written before this, as its start tag ends here. The ids in this
  // block are referred to elsewhere: "writer" by the processing method, "IC" by the run and "DP"
  // by the spectrum list further down. Rename them together.
  writer.writeRaw(R"(
  <cvList count="2">
    <cv id="MS" fullName="Proteomics Standards Initiative Mass Spectrometry Ontology" version="4.1.0" URI="https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/psi-ms.obo"/>
    <cv id="UO" fullName="Unit Ontology" URI="http://ontologies.berkeleybop.org/uo.obo"/>
  </cvList>
  <fileDescription><fileContent><cvParam cvRef="MS" accession="MS:1000580" name="MSn spectrum" value=""/></fileContent></fileDescription>
  <softwareList count="1"><software id="writer" version="1"><cvParam cvRef="MS" accession="MS:1000799" name="custom unreleased software tool" value="writer"/></software></softwareList>
  <instrumentConfigurationList count="1"><instrumentConfiguration id="IC"/></instrumentConfigurationList>
  <dataProcessingList count="1"><dataProcessing id="DP"><processingMethod order="0" softwareRef="writer"><cvParam cvRef="MS" accession="MS:1000544" name="Conversion to mzML" value=""/></processingMethod></dataProcessing></dataProcessingList>
  <run id="run" defaultInstrumentConfigurationRef="IC">)");
  writer.startElement("spectrumList");
  // Taken from the vector, so the stated count always equals the number of spectrum elements
  // written below.
  writer.writeIntegerAttribute("count", static_cast<std::int64_t>(spectra.size()));
  writer.writeAttribute("defaultDataProcessingRef", "DP");
  for (const XMLElement& spectrum : spectra) writer.writeElement(spectrum);
  // The closing order matters: this ends spectrumList, the raw text then closes the run, and the
  // second endElement ends mzML. A different order would not give well-formed XML.
  writer.endElement();
  writer.writeRaw("\n  </run>\n");
  writer.endElement();
  return writer.takeText();
}

struct Verdict {
  // The result of std::system, compared only with 0. It is not necessarily the exit code of
  // xmllint, so no other value should be read from it.
  int status;
  std::string messages;
};

// xmllint's verdict on the document; the schema is our copy of the mzML 1.1 schema.
Verdict validateAgainstMzMLSchema(const std::string& document, const testing::TemporaryFolder& folder) {
  // The names are fixed, so a second call with the same folder overwrites the document and log of
  // the first. The messages are copied into the result and stay valid.
  const std::filesystem::path file = folder.path() / "document.mzML";
  const std::filesystem::path log = folder.path() / "xmllint.log";
  // The stream is a temporary that closes at the end of the statement, so the whole document is on
  // disk before xmllint opens it. Binary mode keeps the line ends as they were written.
  std::ofstream(file, std::ios::binary) << document;
  // Without --noout, xmllint would print the document itself. Its messages about the schema go to
  // standard error, which is sent to the log, and the quotes keep a path with spaces together as
  // one word.
  const std::string command = "xmllint --noout --schema '" + testing::testDataPath("mzML_1_10.xsd").string() + "' '" +
                              file.string() + "' 2>'" + log.string() + "'";
  // The messages start empty and are filled in only after the command has finished and the log is
  // complete.
  Verdict verdict{std::system(command.c_str()), {}};
  std::ifstream messages(log);
  verdict.messages.assign(std::istreambuf_iterator<char>(messages), std::istreambuf_iterator<char>());
  return verdict;
}

TEST(MzMLSpectrumElements, ElementsValidateAgainstTheMzML11Schema) {
  const std::vector<XYPoint> points{{100.0, 10.0}, {200.5, 30.0}, {300.25, 0.5}};
  std::vector<XMLElement> precursors;
  // One precursor with a charge and one without, so the schema sees the selected ion both with and
  // without its charge term.
  for (int i = 0; i < 2; ++i)
    precursors.push_back(
        mzMLPrecursorElement({.mz = 500.0 + i, .charge = i == 0 ? std::optional<std::int32_t>(2) : std::nullopt},
                             {{"spectrumRef", "scan=0"}}, 30.0));
  std::vector<XMLElement> spectra;
  spectra.push_back(mzMLMS1SpectrumElement({.points = points, .polarity = true, .ySum = 40.5, .startX2 = 1.0},
                                           {{"index", "0"}, {"id", "scan=0"}}));
  // Moves the precursors into the element; the vector is not used again afterwards.
  spectra.push_back(mzMLFragmentSpectrumElement({.points = points, .startX2 = 1.1}, {{"index", "1"}, {"id", "scan=1"}},
                                                std::move(precursors)));
  // The barest element that can be built: no points, no polarity and no precursors. It shows that
  // the zeros and empty arrays written for missing content are valid too.
  spectra.push_back(mzMLFragmentSpectrumElement({}, {{"index", "2"}, {"id", "scan=2"}}, {}));
  testing::TemporaryFolder folder;
  const Verdict valid = validateAgainstMzMLSchema(minimalMzMLDocument(spectra), folder);
  // Prints what xmllint reported, as the status alone would not tell which element was refused.
  EXPECT_EQ(valid.status, 0) << valid.messages;

  // The check is not vacuous: an array without its required length is refused.
  spectra[0].firstChild("binaryDataArrayList")->children()[0].removeAttribute("encodedLength");
  // The document is built anew because the change was made to the element and not to the earlier
  // text.
  const Verdict invalid = validateAgainstMzMLSchema(minimalMzMLDocument(spectra), folder);
  EXPECT_NE(invalid.status, 0);
  // A nonzero status could also come from xmllint failing to run. The name of the attribute in the
  // messages shows that the document was refused for the length that was removed.
  EXPECT_NE(invalid.messages.find("encodedLength"), std::string::npos) << invalid.messages;
}

}  // namespace
}  // namespace tessivane
