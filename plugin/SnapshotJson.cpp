// The snapshot document and the worker's answer to GET /state (no host calls here).
#include <charconv>
#include <chrono>

#include "Http.h"
#include "Snapshot.h"

namespace tavrin {

namespace {
const char kHex[] = "0123456789abcdef";

// Bytes a JSON string carries as they are.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '"' && b != '\\' && b != '<';
  }
};
constexpr PlainBytes kPlain;

void appendInt(std::string& out, int64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

void appendBool(std::string& out, bool b) {
  if (b) out.append("true", 4);
  else out.append("false", 5);
}

// "%.6f" (to_chars gives the same digits and always a point); far-out values and NaN as 0.
void appendCoordinate(std::string& out, double v) {
  if (!(v >= -1e12 && v <= 1e12)) v = 0;
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (res.ec != std::errc()) {
    out += "0.000000";
    return;
  }
  out.append(buf, res.ptr);
}

// NUL, space and "?" mean unknown.
void appendCharField(std::string& out, char c) {
  if (c == '\0' || c == ' ' || c == '?') {
    out += "\"\"";
    return;
  }
  appendJsonString(out, std::string_view(&c, 1));
}

template <size_t N>
void lit(std::string& out, const char (&text)[N]) {
  out.append(text, N - 1);
}

template <size_t N>
void str(std::string& out, const char (&name)[N], std::string_view v) {
  lit(out, name);
  appendJsonString(out, v);
}

template <size_t N>
void num(std::string& out, const char (&name)[N], int64_t v) {
  lit(out, name);
  appendInt(out, v);
}

template <size_t N>
void flag(std::string& out, const char (&name)[N], bool v) {
  lit(out, name);
  appendBool(out, v);
}

template <size_t N>
void chr(std::string& out, const char (&name)[N], char v) {
  lit(out, name);
  appendCharField(out, v);
}

void appendFlight(std::string& out, const FlightRecord& f) {
  str(out, "{\"cs\":", f.cs);
  str(out, ",\"origin\":", f.origin);
  str(out, ",\"dest\":", f.dest);
  str(out, ",\"rules\":", f.rules);
  str(out, ",\"type\":", f.type);
  chr(out, ",\"wtc\":", f.wtc);
  chr(out, ",\"engine\":", f.engine);
  chr(out, ",\"cap\":", f.cap);
  str(out, ",\"route\":", f.route);
  str(out, ",\"remarks\":", f.remarks);
  str(out, ",\"etd\":", f.etd);
  num(out, ",\"tas\":", f.tas);
  num(out, ",\"rfl\":", f.rfl);
  num(out, ",\"cfl\":", f.cfl);
  num(out, ",\"final\":", f.final);
  num(out, ",\"hdg\":", f.hdg);
  str(out, ",\"sid\":", f.sid);
  str(out, ",\"star\":", f.star);
  str(out, ",\"depRwy\":", f.depRwy);
  str(out, ",\"arrRwy\":", f.arrRwy);
  str(out, ",\"squawk\":", f.squawk);
  str(out, ",\"squawkLive\":", f.squawkLive);
  str(out, ",\"ground\":", f.ground);
  str(out, ",\"tracker\":", f.tracker);
  flag(out, ",\"clearance\":", f.clearance);
  flag(out, ",\"mine\":", f.mine);
  flag(out, ",\"pos\":", f.pos);
  lit(out, ",\"lat\":");
  appendCoordinate(out, f.lat);
  lit(out, ",\"lon\":");
  appendCoordinate(out, f.lon);
  num(out, ",\"alt\":", f.alt);
  num(out, ",\"gs\":", f.gs);
  out += '}';
}
}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (kPlain.plain[b]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else {
      char esc[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
      out.append(esc, 6);
    }
  }
  out.append(text.data() + run, text.size() - run);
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

namespace {
void writeSnapshotTo(std::string& out, const StateSnapshot& snap, int32_t stamp,
                     const std::deque<CommandResult>& results) {
  out.reserve(out.size() + 256 + snap.flights.size() * 640 + snap.procs.size() * 40 +
              snap.runways.size() * 40 + snap.controllers.size() * 40 + results.size() * 80);
  num(out, "{\"v\":1,\"stamp\":", stamp);
  str(out, ",\"apt\":", snap.apt);
  str(out, ",\"me\":", snap.me);
  num(out, ",\"connection\":", snap.connection);
  flag(out, ",\"readOnly\":", snap.readOnly);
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
}
}  // namespace

std::string writeSnapshot(const StateSnapshot& snap, int32_t stamp, const std::deque<CommandResult>& results) {
  std::string out;
  writeSnapshotTo(out, snap, stamp, results);
  return out;
}

Answer writeSnapshotAnswer(const StateSnapshot& snap, int32_t stamp, const std::deque<CommandResult>& results) {
  std::string out(kHeadRoom, ' ');
  writeSnapshotTo(out, snap, stamp, results);
  return jsonAnswerInPlace(std::move(out));
}

Answer BridgeServer::answerState(std::string_view query) {
  if (query.substr(0, 4) != "apt=" || !isAirportCode(query.substr(4)))
    return makeResponse(400, "text/plain", "apt=ICAO required");
  std::string_view code = query.substr(4);
  int64_t now = steadyNowNs();
  std::lock_guard<BridgeLock> hold(lock);
  requestedApt = code;
  lastStateRequest = now;
  stateWanted = true;
  if (snapshotApt != code) return makeResponse(200, "application/json", "{\"v\":1,\"pending\":true}");
  return snapshotAnswer;
}

}  // namespace tavrin
