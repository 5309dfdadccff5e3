// Small ruvTxt documents of the exchange test model, and its readers:
//   Specimen: root.  Part: linked into its specimen and pushed; pops itself when a "Part" follows.
//   Fragment: linked into its part; pops the part when a "Part" follows (as a peptide its protein).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessivane {
class ProcessServices;
}  // namespace tessivane

namespace tessivane::testing {

// Columns: Specimen label, alpha (3, 4); Part name, mass (5, 6); Fragment charge (7).
inline constexpr std::string_view ruvTxtTestHeader =
    "Object\tContainer\tContainer-Object Relationship\tlabel\talpha\tname\tmass\tcharge";

// The lines, each ended by a carriage return.
std::string ruvTxtDocumentOf(std::initializer_list<std::string_view> lines);

// Registers the readers above, replacing what a test registered before.
void registerTestRuvTxtReaders(const ProcessServices& services);

}  // namespace tessivane::testing
