// MzMLSpectrumElements - mzML 1.1 spectrum and precursor elements with PSI-MS terms and Base64
// binary data arrays.
#include "stored/runs/MzMLSpectrumElements.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/archive/RecordPacking.h"
#include "platform/core/Base64.h"

namespace tessivane {
namespace {

// Builds mzML elements as XMLElement trees from plain values, handing each finished tree back by
// value. Both spectrum builders start from the same head, which ends with the scan list, and
// append the binary arrays last; the fragment builder puts its precursor list in between. Children
// are moved into their parents, so a child has to be complete before it is added, and the order of
// the addChild calls is the order of the children. Nearly every fact is written as a controlled
// vocabulary term through one helper, with a unit where the quantity has one.
struct Unit {
  std::string_view cvRef;
  std::string_view accession;
  std::string_view name;
};

// Each unit carries its own vocabulary because minutes and electronvolts come from the Unit
// Ontology (UO), while the terms they qualify come from the MS vocabulary. Accession and name
// belong together and must be changed together.
constexpr Unit mzUnit{"MS", "MS:1000040", "m/z"};
constexpr Unit countsUnit{"MS", "MS:1000131", "number of counts"};
constexpr Unit minuteUnit{"UO", "UO:0000031", "minute"};
constexpr Unit electronvoltUnit{"UO", "UO:0000266", "electronvolt"};

XMLElement element(std::string_view name, const XMLAttributeList& attributes = {}) {
  XMLElement made{std::string(name)};
  for (const XMLElement::Attribute& attribute : attributes) made.setAttribute(attribute.name, attribute.value);
  return made;
}

// The count is only written down here, so the caller must add exactly that many children
// afterwards.
XMLElement listElement(std::string_view name, std::size_t count) {
  XMLElement made{std::string(name)};
  made.setAttribute("count", fmt::format("{}", count));
  return made;
}

// The value attribute is written even when it is empty, whereas the three unit attributes appear
// only when a unit is passed. cvRef names the vocabulary of the term itself, not that of the unit.
XMLElement cvParam(std::string_view accession, std::string_view name, std::string value = {},
                   const Unit* unit = nullptr, std::string_view cvRef = "MS") {
  XMLElement param{"cvParam"};
  param.setAttribute("cvRef", std::string(cvRef));
  param.setAttribute("accession", std::string(accession));
  param.setAttribute("name", std::string(name));
  param.setAttribute("value", std::move(value));
  if (unit != nullptr) {
    param.setAttribute("unitCvRef", std::string(unit->cvRef));
    param.setAttribute("unitAccession", std::string(unit->accession));
    param.setAttribute("unitName", std::string(unit->name));
  }
  return param;
}

// Fixed notation without an exponent, for m/z values: 500.25 becomes 500.250000000000.
std::string fixed12(double value) {
  return fmt::format("{:.12f}", value);
}
// Exponent notation with six decimals, for intensities of widely varying size: 12345.678 becomes
// 1.234568e+04.
std::string scientific(double value) {
  return fmt::format("{:e}", value);
}

// A number truncated toward zero into the 64-bit range; 0 for NaN.
std::int64_t truncatedInteger(double value) {
  // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
  // whose result is undefined for it.
  if (std::isnan(value)) return 0;
  constexpr double limit = 9.2233720368547748e18;  // 2^63, the first double outside the range
  // The comparison includes the limit itself, since converting 2^63 to a signed 64-bit integer is
  // undefined. Values inside the range lose their fraction: 1234.9 gives 1234 and -1.9 gives -1.
  if (value >= limit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The scan window limit: rounded to the nearest integer, halves away from zero.
std::string scanWindowLimit(std::optional<double> limit) {
  // The rounded number is still printed with six decimals, so 399.5 becomes 400.000000 and an
  // absent limit 0.000000.
  return fmt::format("{:f}", std::round(limit.value_or(0.0)));
}

// The base64 text stays on one line: a line break would have to be written as a character
// reference to survive the XML parsers' line-end normalisation, and readers that take the binary
// text as it stands in the file (msconvert) would then decode the reference as base64.
XMLElement binaryDataArray(const Data& bytes, XMLElement precision, XMLElement kind) {
  std::string text = encodeBase64(bytes, Base64Lines::unbroken);
  XMLElement array{"binaryDataArray"};
  // The encoded length counts base64 characters, not bytes: three m/z values take 24 bytes and
  // give 32 characters. It must be read before the text is moved into the binary element below.
  array.setAttribute("encodedLength", fmt::format("{}", text.size()));
  array.addChild(std::move(precision));
  array.addChild(cvParam("MS:1000576", "no compression"));
  array.addChild(std::move(kind));
  // The binary element follows the terms because mzML puts the parameters of an array ahead of its
  // data.
  array.addChild(XMLElement{"binary", std::move(text)});
  return array;
}

// Splits the points into two parallel arrays in which the same index means the same point. The
// precision terms must match the append functions: 8 bytes for each m/z and 4 for each intensity.
// Without points both arrays are still written, with no data in them.
XMLElement binaryDataArrayList(std::span<const XYPoint> points) {
  Data mzBytes;
  mzBytes.reserve(points.size() * 8);
  for (const XYPoint& point : points) appendFloat64(mzBytes, point.x);
  Data intensityBytes;
  intensityBytes.reserve(points.size() * 4);
  // Intensities are narrowed to 32-bit floats, which keep about seven significant digits; 16777217
  // is stored as 16777216.
  for (const XYPoint& point : points) appendFloat32(intensityBytes, static_cast<float>(point.y));

  XMLElement list = listElement("binaryDataArrayList", 2);
  list.addChild(
      binaryDataArray(mzBytes, cvParam("MS:1000523", "64-bit float"), cvParam("MS:1000514", "m/z array", {}, &mzUnit)));
  list.addChild(binaryDataArray(intensityBytes, cvParam("MS:1000521", "32-bit float"),
                                cvParam("MS:1000515", "intensity array", {}, &countsUnit)));
  return list;
}

// The first point of greatest intensity (the one of lower m/z among equals); (0, 0) without points.
XYPoint basePeak(std::span<const XYPoint> points) {
  if (points.empty()) return {};
  std::size_t best = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].y > points[best].y) best = i;
  return points[best];
}

// Builds from the inside out: one window in one scan in one list. Absent limits and an absent
// start time are written as 0 rather than left out.
XMLElement scanList(const MzMLSpectrumContent& content) {
  XMLElement window{"scanWindow"};
  window.addChild(cvParam("MS:1000501", "scan window lower limit", scanWindowLimit(content.startX), &mzUnit));
  window.addChild(cvParam("MS:1000500", "scan window upper limit", scanWindowLimit(content.endX), &mzUnit));
  XMLElement windows = listElement("scanWindowList", 1);
  windows.addChild(std::move(window));

  XMLElement scan{"scan"};
  scan.addChild(
      cvParam("MS:1000016", "scan start time", fmt::format("{:.8f}", content.startX2.value_or(0.0)), &minuteUnit));
  scan.addChild(std::move(windows));

  XMLElement list = listElement("scanList", 1);
  // The list holds a single scan, so the term says that no scans were combined into the spectrum.
  list.addChild(cvParam("MS:1000795", "no combination"));
  list.addChild(std::move(scan));
  return list;
}

// The element up to its scan list; the binary data arrays follow whatever comes between.
XMLElement spectrumHead(const MzMLSpectrumContent& content, const XMLAttributeList& attributes, bool isFragment) {
  XMLElement spectrum = element("spectrum", attributes);
  // A length already among the attributes is kept as given and not compared with the points, so a
  // caller that supplies one must make it equal to the number of points.
  if (!spectrum.attribute("defaultArrayLength"))
    spectrum.setAttribute("defaultArrayLength", fmt::format("{}", content.points.size()));
  if (isFragment) {
    spectrum.addChild(cvParam("MS:1000580", "MSn spectrum"));
    spectrum.addChild(cvParam("MS:1000511", "ms level", "2"));
  } else {
    spectrum.addChild(cvParam("MS:1000579", "MS1 spectrum"));
    spectrum.addChild(cvParam("MS:1000511", "ms level", "1"));
  }
  // This tests whether a polarity is known, not which one it is: a stored false still writes the
  // negative scan term, and only an absent value writes none.
  if (content.polarity)
    spectrum.addChild(*content.polarity ? cvParam("MS:1000130", "positive scan")
                                        : cvParam("MS:1000129", "negative scan"));
  spectrum.addChild(content.centroided.value_or(false) ? cvParam("MS:1000127", "centroid spectrum")
                                                       : cvParam("MS:1000128", "profile spectrum"));
  const XYPoint peak = basePeak(content.points);
  // The observed range is taken from the first and last points without a search, so it depends on
  // the points being in ascending m/z. An empty spectrum gets 0 for both ends and for the base
  // peak.
  const double lowest = content.points.empty() ? 0.0 : content.points.front().x;
  const double highest = content.points.empty() ? 0.0 : content.points.back().x;
  spectrum.addChild(cvParam("MS:1000504", "base peak m/z", fixed12(peak.x), &mzUnit));
  spectrum.addChild(cvParam("MS:1000505", "base peak intensity", scientific(peak.y), &countsUnit));
  // The vocabulary gives "total ion current" no unit, and validators refuse one on it.
  spectrum.addChild(cvParam("MS:1000285", "total ion current", scientific(content.ySum.value_or(0.0))));
  spectrum.addChild(cvParam("MS:1000528", "lowest observed m/z", fixed12(lowest), &mzUnit));
  spectrum.addChild(cvParam("MS:1000527", "highest observed m/z", fixed12(highest), &mzUnit));
  spectrum.addChild(scanList(content));
  return spectrum;
}

}  // namespace

XMLElement mzMLMS1SpectrumElement(const MzMLSpectrumContent& content, const XMLAttributeList& attributes) {
  XMLElement spectrum = spectrumHead(content, attributes, false);
  spectrum.addChild(binaryDataArrayList(content.points));
  return spectrum;
}

// The precursors are taken by value so that their trees can be moved into the list instead of
// copied. mzML expects the precursor list between the scan list and the binary arrays, which is
// why it is added at this point.
XMLElement mzMLFragmentSpectrumElement(const MzMLSpectrumContent& content, const XMLAttributeList& attributes,
                                       std::vector<XMLElement> precursors) {
  XMLElement spectrum = spectrumHead(content, attributes, true);
  // mzML allows no empty precursor list: a spectrum without precursors has none.
  if (!precursors.empty()) {
    XMLElement list = listElement("precursorList", precursors.size());
    for (XMLElement& precursor : precursors) list.addChild(std::move(precursor));
    spectrum.addChild(std::move(list));
  }
  spectrum.addChild(binaryDataArrayList(content.points));
  return spectrum;
}

// One m/z serves both the isolation window and the selected ion, but with different precision:
// 445.12003 is written as 445.12 in the window and as 445.120030000000 for the ion. An absent m/z
// counts as 0.
XMLElement mzMLPrecursorElement(const MzMLPrecursorContent& content, const XMLAttributeList& attributes,
                                std::optional<double> collisionEnergy) {
  const double mz = content.mz.value_or(0.0);
  XMLElement isolationWindow{"isolationWindow"};
  isolationWindow.addChild(cvParam("MS:1000827", "isolation window target m/z", fmt::format("{:.2f}", mz), &mzUnit));

  XMLElement selectedIon{"selectedIon"};
  selectedIon.addChild(cvParam("MS:1000744", "selected ion m/z", fixed12(mz), &mzUnit));
  // An unknown charge leaves its term out, while an unknown intensity is written as 0. The
  // intensity is a whole number here, so 15234.8 becomes 15234.
  if (content.charge) selectedIon.addChild(cvParam("MS:1000041", "charge state", fmt::format("{}", *content.charge)));
  selectedIon.addChild(cvParam("MS:1000042", "peak intensity",
                               fmt::format("{}", truncatedInteger(content.intensity.value_or(0.0))), &countsUnit));
  XMLElement selectedIons = listElement("selectedIonList", 1);
  selectedIons.addChild(std::move(selectedIon));

  // No dissociation method is recorded with a fragment spectrum; every precursor names plain CID.
  XMLElement activation{"activation"};
  activation.addChild(cvParam("MS:1000133", "collision-induced dissociation"));
  activation.addChild(cvParam("MS:1000045", "collision energy", fmt::format("{:.1f}", collisionEnergy.value_or(0.0)),
                              &electronvoltUnit));

  XMLElement precursor = element("precursor", attributes);
  // The order isolation window, selected ions, activation is the one mzML prescribes inside a
  // precursor.
  precursor.addChild(std::move(isolationWindow));
  precursor.addChild(std::move(selectedIons));
  precursor.addChild(std::move(activation));
  return precursor;
}

// Encodes the two spans separately, each in its own loop, and does not compare their lengths;
// times keep 64 bits and intensities are narrowed to 32.
XMLElement mzMLTotalIonCurrentChromatogramElement(std::span<const double> times, std::span<const double> intensities,
                                                  const XMLAttributeList& attributes) {
  Data timeBytes;
  timeBytes.reserve(times.size() * 8);
  for (double time : times) appendFloat64(timeBytes, time);
  Data intensityBytes;
  intensityBytes.reserve(intensities.size() * 4);
  for (double intensity : intensities) appendFloat32(intensityBytes, static_cast<float>(intensity));

  XMLElement chromatogram = element("chromatogram", attributes);
  // The length is taken from the times and applies to both arrays, so a different number of
  // intensities would contradict it. Unlike in the spectrum head, it is set without first looking
  // for one among the given attributes.
  chromatogram.setAttribute("defaultArrayLength", fmt::format("{}", times.size()));
  chromatogram.addChild(cvParam("MS:1000235", "total ion current chromatogram"));
  XMLElement list = listElement("binaryDataArrayList", 2);
  list.addChild(binaryDataArray(timeBytes, cvParam("MS:1000523", "64-bit float"),
                                cvParam("MS:1000595", "time array", {}, &minuteUnit)));
  list.addChild(binaryDataArray(intensityBytes, cvParam("MS:1000521", "32-bit float"),
                                cvParam("MS:1000515", "intensity array", {}, &countsUnit)));
  chromatogram.addChild(std::move(list));
  return chromatogram;
}

}  // namespace tessivane
