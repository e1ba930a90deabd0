// Applying board commands to the host, on EuroScope's thread.
#include "Commands.h"

#include <EuroScopePlugIn.h>

#include <string>
#include <vector>

#include "CommandFields.h"
#include "LockCheck.h"
#include "RouteRewrite.h"
#include "Snapshot.h"

namespace tavrin {

namespace ES = EuroScopePlugIn;

namespace {
int toNumber(const std::string& digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool setRoute(ES::CFlightPlanData& data, const std::string& route) {
  return data.SetRoute(route.c_str()) && data.AmendFlightPlan();
}

bool applyProcedure(ES::CPlugIn& host, ES::CFlightPlanData& data, const BoardCommand& command, bool departure) {
  size_t bar = command.value.find('|');
  std::string procedure = command.value.substr(0, bar);
  std::string runway = command.value.substr(bar + 1);
  const char* airportText = departure ? data.GetOrigin() : data.GetDestination();
  std::string airport = airportText ? airportText : "";
  std::vector<std::string> known;
  for (ProcedureEntry& p : readProcedures(host, airport)) known.push_back(std::move(p.name));
  const char* route = data.GetRoute();
  std::string rewritten = rewriteRoute(route ? route : "", departure, airport, procedure, runway, known);
  return setRoute(data, rewritten);
}
}  // namespace

bool setByScratchPad(ES::CFlightPlanControllerAssignedData& data, const char* order) {
  const char* shown = data.GetScratchPadString();
  std::string saved = shown ? shown : "";
  bool ok = data.SetScratchPadString(order);
  data.SetScratchPadString(saved.c_str());
  return ok;
}

CommandResult applyCommand(ES::CPlugIn& host, const BoardCommand& command, bool readOnly) {
  CommandResult result;
  result.id = command.id;
  result.cs = command.cs;
  result.field = command.field;

  const CommandField* field = findCommandField(command.field);
  if (!field) {  // never queued: the worker checks every field
    result.msg = kMsgRefused;
    return result;
  }
  checkUnlocked("host");
  ES::CFlightPlan fp = host.FlightPlanSelect(command.cs.c_str());
  const char* cs = fp.IsValid() ? fp.GetCallsign() : nullptr;
  if (!cs || command.cs != cs) {
    result.msg = kMsgNotFound;
    return result;
  }
  if (field->apply == CommandApply::Asel) {
    host.SetASELAircraft(fp);
    result.ok = true;
    return result;
  }
  if (field->apply == CommandApply::Pdc) {
    host.SetASELAircraft(fp);
    host.AddAlias(".pdc", command.value.c_str());
    result.ok = true;
    return result;
  }
  if (readOnly && field->changesFlight) {
    result.msg = kMsgReadOnly;
    return result;
  }

  ES::CFlightPlanData data = fp.GetFlightPlanData();
  ES::CFlightPlanControllerAssignedData assigned = fp.GetControllerAssignedData();
  const std::string& v = command.value;
  bool ok = false;
  switch (field->apply) {
    case CommandApply::Squawk: ok = assigned.SetSquawk(v.c_str()); break;
    case CommandApply::Heading: ok = assigned.SetAssignedHeading(toNumber(v)); break;
    case CommandApply::ClearedAltitude: ok = assigned.SetClearedAltitude(toNumber(v)); break;
    case CommandApply::FinalAltitude: ok = assigned.SetFinalAltitude(toNumber(v)); break;
    case CommandApply::Clearance: ok = setByScratchPad(assigned, v == "1" ? "CLEA" : "NOTC"); break;
    case CommandApply::Ground: ok = setByScratchPad(assigned, v.c_str()); break;
    case CommandApply::Route: ok = setRoute(data, v); break;
    case CommandApply::DepartureProcedure: ok = applyProcedure(host, data, command, true); break;
    case CommandApply::ArrivalProcedure: ok = applyProcedure(host, data, command, false); break;
    case CommandApply::Asel:
    case CommandApply::Pdc: break;
  }
  result.ok = ok;
  if (!ok) result.msg = kMsgRefused;
  return result;
}

void drainCommands(ES::CPlugIn& host, BridgeServer& server, bool readOnly) {
  std::deque<BoardCommand> batch;
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    batch.swap(server.commandQueue);
  }
  for (const BoardCommand& command : batch) {
    CommandResult result = applyCommand(host, command, readOnly);
    std::lock_guard<BridgeLock> hold(server.lock);
    server.results.push_back(std::move(result));
    while (server.results.size() > BridgeServer::kMaxResults) server.results.pop_front();
  }
}

}  // namespace tavrin
