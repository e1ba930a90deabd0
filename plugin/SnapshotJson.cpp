// The snapshot document and the worker's answer to GET /state (no host calls here).
#include <charconv>
#include <chrono>
#include <cstdio>

#include "Http.h"
#include "Snapshot.h"

namespace tavrin {

namespace {
const char kHex[] = "0123456789abcdef";

void appendInt(std::string& out, int64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

void appendBool(std::string& out, bool b) { out += b ? "true" : "false"; }

// "%.6f" with a point whatever the locale; far-out values and NaN as 0.
void appendCoordinate(std::string& out, double v) {
  if (!(v >= -1e12 && v <= 1e12)) v = 0;
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%.6f", v);
  if (n <= 0) {
    out += "0.000000";
    return;
  }
  for (int i = 0; i < n && i < static_cast<int>(sizeof buf); ++i)
    out += buf[i] == ',' ? '.' : buf[i];
}

// NUL, space and "?" mean unknown.
void appendCharField(std::string& out, char c) {
  if (c == '\0' || c == ' ' || c == '?') {
    out += "\"\"";
    return;
  }
  appendJsonString(out, std::string_view(&c, 1));
}

void appendMember(std::string& out, const char* name) {
  out += '"';
  out += name;
  out += "\":";
}

void appendStr(std::string& out, const char* name, std::string_view v) {
  appendMember(out, name);
  appendJsonString(out, v);
  out += ',';
}

void appendNum(std::string& out, const char* name, int64_t v) {
  appendMember(out, name);
  appendInt(out, v);
  out += ',';
}

void appendFlight(std::string& out, const FlightRecord& f) {
  out += '{';
  appendStr(out, "cs", f.cs);
  appendStr(out, "origin", f.origin);
  appendStr(out, "dest", f.dest);
  appendStr(out, "rules", f.rules);
  appendStr(out, "type", f.type);
  appendMember(out, "wtc");
  appendCharField(out, f.wtc);
  out += ',';
  appendMember(out, "engine");
  appendCharField(out, f.engine);
  out += ',';
  appendMember(out, "cap");
  appendCharField(out, f.cap);
  out += ',';
  appendStr(out, "route", f.route);
  appendStr(out, "remarks", f.remarks);
  appendStr(out, "etd", f.etd);
  appendNum(out, "tas", f.tas);
  appendNum(out, "rfl", f.rfl);
  appendNum(out, "cfl", f.cfl);
  appendNum(out, "final", f.final);
  appendNum(out, "hdg", f.hdg);
  appendStr(out, "sid", f.sid);
  appendStr(out, "star", f.star);
  appendStr(out, "depRwy", f.depRwy);
  appendStr(out, "arrRwy", f.arrRwy);
  appendStr(out, "squawk", f.squawk);
  appendStr(out, "squawkLive", f.squawkLive);
  appendStr(out, "ground", f.ground);
  appendStr(out, "tracker", f.tracker);
  out += "\"clearance\":";
  appendBool(out, f.clearance);
  out += ",\"mine\":";
  appendBool(out, f.mine);
  out += ",\"pos\":";
  appendBool(out, f.pos);
  out += ",\"lat\":";
  appendCoordinate(out, f.lat);
  out += ",\"lon\":";
  appendCoordinate(out, f.lon);
  out += ",\"alt\":";
  appendInt(out, f.alt);
  out += ",\"gs\":";
  appendInt(out, f.gs);
  out += '}';
}
}  // namespace

int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b >= 0x7F || b == '<') {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string jsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendJsonString(out, text);
  return out;
}

bool isAirportCode(std::string_view code) {
  if (code.size() != 4) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string writeSnapshot(const StateSnapshot& snap, int32_t stamp,
                          const std::deque<CommandResult>& results) {
  std::string out;
  out.reserve(256 + snap.flights.size() * 520 + snap.procs.size() * 40 +
              snap.runways.size() * 40 + snap.controllers.size() * 40 + results.size() * 80);
  out += "{\"v\":1,\"stamp\":";
  appendInt(out, stamp);
  out += ',';
  appendStr(out, "apt", snap.apt);
  appendStr(out, "me", snap.me);
  appendNum(out, "connection", snap.connection);
  out += "\"readOnly\":";
  appendBool(out, snap.readOnly);

  out += ",\"flights\":[";
  for (size_t i = 0; i < snap.flights.size(); ++i) {
    if (i) out += ',';
    appendFlight(out, snap.flights[i]);
  }
  out += "],\"procs\":[";
  for (size_t i = 0; i < snap.procs.size(); ++i) {
    if (i) out += ',';
    out += '[';
    appendJsonString(out, snap.procs[i].kind);
    out += ',';
    appendJsonString(out, snap.procs[i].runway);
    out += ',';
    appendJsonString(out, snap.procs[i].name);
    out += ']';
  }
  out += "],\"runways\":[";
  for (size_t i = 0; i < snap.runways.size(); ++i) {
    if (i) out += ',';
    out += "{\"name\":";
    appendJsonString(out, snap.runways[i].name);
    out += ",\"dep\":";
    appendBool(out, snap.runways[i].dep);
    out += ",\"arr\":";
    appendBool(out, snap.runways[i].arr);
    out += '}';
  }
  out += "],\"controllers\":[";
  for (size_t i = 0; i < snap.controllers.size(); ++i) {
    if (i) out += ',';
    out += "{\"cs\":";
    appendJsonString(out, snap.controllers[i].cs);
    out += ",\"freq\":";
    appendJsonString(out, snap.controllers[i].freq);
    out += '}';
  }
  out += "],\"results\":[";
  bool firstResult = true;
  for (const CommandResult& r : results) {
    if (!firstResult) out += ',';
    firstResult = false;
    out += "{\"id\":";
    appendInt(out, r.id);
    out += ",\"ok\":";
    appendBool(out, r.ok);
    out += ",\"cs\":";
    appendJsonString(out, r.cs);
    out += ",\"field\":";
    appendJsonString(out, r.field);
    out += ",\"msg\":";
    appendJsonString(out, r.msg);
    out += '}';
  }
  out += "]}";
  return out;
}

std::string BridgeServer::answerState(std::string_view query) {
  if (query.substr(0, 4) != "apt=" || !isAirportCode(query.substr(4)))
    return makeResponse(400, "text/plain", "apt=ICAO required");
  std::string_view code = query.substr(4);
  int64_t now = steadyNowNs();
  std::lock_guard<std::mutex> hold(lock);
  requestedApt = code;
  lastStateRequest = now;
  stateWanted = true;
  if (snapshotApt != code) return makeResponse(200, "application/json", "{\"v\":1,\"pending\":true}");
  return makeResponse(200, "application/json", snapshotJson);
}

}  // namespace tavrin
