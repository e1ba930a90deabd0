// The worker's side of board commands: checking a body and queueing it.
#include <string>

#include "CommandFields.h"
#include "Commands.h"
#include "Http.h"
#include "RouteRewrite.h"
#include "tavrin/values.h"

namespace tavrin {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isCallsign(std::string_view cs) {
  if (cs.empty() || cs.size() > 12) return false;
  for (char c : cs)
    if (!((c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '_')) return false;
  return true;
}

// 1 to maxDigits decimal digits, at most maxValue.
bool isNumberUpTo(std::string_view v, size_t maxDigits, long maxValue) {
  if (v.empty() || v.size() > maxDigits) return false;
  long n = 0;
  for (char c : v) {
    if (!isDigit(c)) return false;
    n = n * 10 + (c - '0');
  }
  return n <= maxValue;
}

bool isPrintable(std::string_view v, size_t maxSize) {
  if (v.size() > maxSize) return false;
  for (char c : v)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// procedure "|" runway: up to 16 of A-Z, 0-9, "x"; runway empty or a designator.
bool isProcedureValue(std::string_view v) {
  size_t bar = v.find('|');
  if (bar == std::string_view::npos) return false;
  std::string_view proc = v.substr(0, bar), rwy = v.substr(bar + 1);
  if (proc.size() > 16) return false;
  for (char c : proc)
    if (!((c >= 'A' && c <= 'Z') || isDigit(c) || c == 'x')) return false;
  return rwy.empty() || isRunwayDesignator(rwy);
}

bool isHeading(std::string_view v) { return isNumberUpTo(v, 3, 360); }
bool isAltitude(std::string_view v) { return isNumberUpTo(v, 5, 60000); }
bool isFlag(std::string_view v) { return v == "0" || v == "1"; }
bool isGroundState(std::string_view v) {
  return v == "NSTS" || v == "ST-UP" || v == "PUSH" || v == "TAXI" || v == "DEPA";
}
bool isRoute(std::string_view v) { return isPrintable(v, 900); }
bool isAsel(std::string_view v) { return v == "1"; }
bool isPdcText(std::string_view v) { return v.size() >= 6 && isPrintable(v, 900) && v.substr(0, 5) == ".msg "; }

// Every field the board may send: name, value rule, how it is applied, refused when read-only.
constexpr CommandField kFields[] = {
    {"squawk", isSquawk, CommandApply::Squawk, true},
    {"heading", isHeading, CommandApply::Heading, true},
    {"cfl", isAltitude, CommandApply::ClearedAltitude, true},
    {"rfl", isAltitude, CommandApply::FinalAltitude, true},
    {"clearance", isFlag, CommandApply::Clearance, true},
    {"ground", isGroundState, CommandApply::Ground, true},
    {"route", isRoute, CommandApply::Route, true},
    {"depproc", isProcedureValue, CommandApply::DepartureProcedure, true},
    {"arrproc", isProcedureValue, CommandApply::ArrivalProcedure, true},
    {"asel", isAsel, CommandApply::Asel, false},
    {"pdc", isPdcText, CommandApply::Pdc, false},
};
}  // namespace

const CommandField* findCommandField(std::string_view name) {
  for (const CommandField& f : kFields)
    if (f.name == name) return &f;
  return nullptr;
}

bool parseCommandBody(std::string_view body, BoardCommand& out) {
  size_t first = body.find('\n');
  if (first == std::string_view::npos) return false;
  size_t second = body.find('\n', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view cs = body.substr(0, first);
  std::string_view field = body.substr(first + 1, second - first - 1);
  std::string_view value = body.substr(second + 1);
  const CommandField* known = findCommandField(field);
  if (!isCallsign(cs) || !known || !known->valueOk(value)) return false;
  out.id = 0;
  out.cs = cs;
  out.field = field;
  out.value = value;
  return true;
}

std::string BridgeServer::acceptCommand(std::string_view body) {
  BoardCommand command;
  if (!parseCommandBody(body, command)) return makeResponse(400, "text/plain", "bad command");
  int32_t id = 0;
  {
    std::lock_guard<BridgeLock> hold(lock);
    if (commandQueue.size() < kMaxQueuedCommands) {
      id = ++lastCommandId;
      command.id = id;
      commandQueue.push_back(std::move(command));
    }
  }
  if (id == 0) return makeResponse(503, "text/plain", "queue full");
  return makeResponse(200, "application/json", "{\"id\":" + std::to_string(id) + "}");
}

}  // namespace tavrin
