// ScriptReferenceEvaluation - what a script's reference names, before a handler sees it:
//   {"key": <list>, "name": <text>}            a name reference: the element of the data library's
//                                             list whose name (by its exact class: a run's
//                                             "chromatogramName", a group's "name", ...) is the text
//   the same with "container": [<run>]         a run's spectrum by its descriptive name
//   {"key": <list>, "index": <n>}              an index reference without "uri": it names nothing
//   {..., "uri": <text>}                       the stored object of the URI
//   {"collection": <uri>, "position": [c, r]}  a pane of a data collection
// A name reference is replaced by the reference of the one element it finds; one that finds
// nothing, or several, is an error. The receiver's class picks the handler of a command.
//
// Main thread only, over the main context.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/application/ScriptReply.h"

namespace tessivane {

class ManagedObjectContext;
class ScriptChromatogramElements;
class ScriptDataLibrary;

class ScriptReferenceEvaluation {
public:
  static constexpr std::string_view paneClass = "DisplayPane";

  // All three outlive this object.
  ScriptReferenceEvaluation(ScriptDataLibrary& library, ScriptChromatogramElements& spectra,
                            ManagedObjectContext& context);

  // The positions, ascending, of the elements of the data library's list key whose name is name
  // exactly; none for a key that names no list.
  std::vector<std::int64_t> indicesOfObjectsByEvaluatingNameSpecifier(std::string_view key, std::string_view name);

  static bool isNameReference(const Value& reference);
  // reference with a name reference evaluated; anything else as it is.
  std::expected<Value, ScriptFailure> evaluated(const Value& reference);
  // arguments with the name references among their values (and the items of list values)
  // evaluated; records are left as they are.
  std::expected<Value::Dictionary, ScriptFailure> evaluatedArguments(const Value::Dictionary& arguments);

  // The class of what reference names: "DisplayPane" for a pane, a stored object's class, or empty.
  std::string receiverClass(const Value& reference);

private:
  ScriptDataLibrary& library_;
  ScriptChromatogramElements& spectra_;
  ManagedObjectContext& context_;
};

}  // namespace tessivane
