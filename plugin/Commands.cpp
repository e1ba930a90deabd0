// Applying board commands to the host, on EuroScope's thread.
#include "Commands.h"

#include <string>
#include <vector>

#include "CommandFields.h"
#include "HostCalls.h"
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

bool setRoute(HostRef& data, const std::string& route) {
  return tavrin_data_set_route(&data, route.c_str()) && tavrin_data_amend(&data);
}

bool applyProcedure(ES::CPlugIn& host, HostRef& data, const BoardCommand& command, bool departure) {
  size_t bar = command.value.find('|');
  std::string procedure = command.value.substr(0, bar);
  std::string runway = command.value.substr(bar + 1);
  const char* airportText = tavrin_data_text(&data, departure ? kDataOrigin : kDataDestination);
  std::string airport = airportText ? airportText : "";
  std::vector<std::string> known;
  for (ProcedureEntry& p : readProcedures(host, airport)) known.push_back(std::move(p.name));
  const char* route = tavrin_data_text(&data, kDataRoute);
  std::string rewritten = rewriteRoute(route ? route : "", departure, airport, procedure, runway, known);
  return setRoute(data, rewritten);
}
}  // namespace

bool setByScratchPad(HostRef& assigned, const char* order) {
  const char* shown = tavrin_assigned_text(&assigned, kAssignedScratchPad);
  std::string saved = shown ? shown : "";
  bool ok = tavrin_assigned_set_text(&assigned, kAssignedScratchPad, order);
  tavrin_assigned_set_text(&assigned, kAssignedScratchPad, saved.c_str());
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
  HostRef fp;
  const char* cs = tavrin_flight_select(&host, command.cs.c_str(), &fp) ? tavrin_flight_text(&fp, kFlightCallsign) : nullptr;
  if (!cs || command.cs != cs) {
    result.msg = kMsgNotFound;
    return result;
  }
  if (field->apply == CommandApply::Asel) {
    tavrin_set_asel(&host, &fp);
    result.ok = true;
    return result;
  }
  if (field->apply == CommandApply::Pdc) {
    tavrin_set_asel(&host, &fp);
    tavrin_add_alias(&host, ".pdc", command.value.c_str());
    result.ok = true;
    return result;
  }
  if (readOnly && field->changesFlight) {
    result.msg = kMsgReadOnly;
    return result;
  }

  HostRef data, assigned;
  tavrin_flight_data(&fp, &data);
  tavrin_flight_assigned(&fp, &assigned);
  const std::string& v = command.value;
  bool ok = false;
  switch (field->apply) {
    case CommandApply::Squawk: ok = tavrin_assigned_set_text(&assigned, kAssignedSquawk, v.c_str()); break;
    case CommandApply::Heading: ok = tavrin_assigned_set_number(&assigned, kAssignedHeading, toNumber(v)); break;
    case CommandApply::ClearedAltitude: ok = tavrin_assigned_set_number(&assigned, kAssignedCleared, toNumber(v)); break;
    case CommandApply::FinalAltitude: ok = tavrin_assigned_set_number(&assigned, kAssignedFinal, toNumber(v)); break;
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
