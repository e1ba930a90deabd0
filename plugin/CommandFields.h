// The board's command fields, one table for the worker's check and EuroScope thread's apply.
//
//   const CommandField* findCommandField(std::string_view name);   // nullptr: no such field
#pragma once
#include <string_view>

namespace tavrin {

// How EuroScope's thread applies a field.
enum class CommandApply {
  Squawk,
  Heading,
  ClearedAltitude,
  FinalAltitude,
  Clearance,
  Ground,
  Route,
  DepartureProcedure,
  ArrivalProcedure,
  Asel,
  Pdc,
};

struct CommandField {
  std::string_view name;
  bool (*valueOk)(std::string_view value);
  CommandApply apply;
  bool changesFlight;  // refused while the plug-in is read-only
};

const CommandField* findCommandField(std::string_view name);

}  // namespace tavrin
