// MassKind - which of a residue's two masses a rule is applied to.
#pragma once

namespace tessivane {

enum class MassKind { monoisotopic, average };

}  // namespace tessivane
