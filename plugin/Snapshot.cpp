// Writing the snapshot from the host, on EuroScope's thread.
#include "Snapshot.h"

#include <cstdio>
#include <cstring>

#include "HostCalls.h"
#include "JsonWriter.h"
#include "LockCheck.h"

namespace tavrin {

namespace ES = EuroScopePlugIn;

namespace {
std::string_view view(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Sector file names: leading and trailing spaces removed (other bytes are kept).
std::string_view trimSpaces(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string formatFrequency(double mhz) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.3f", mhz);
  return n > 0 && n < static_cast<int>(sizeof buf) ? std::string(buf, static_cast<size_t>(n))
                                                   : std::string();
}

// Sector file element types.
constexpr int kRunwayElement = 4;
constexpr int kStarElement = 6;
constexpr int kSidElement = 7;

void readProcedureKind(ES::CPlugIn& host, std::string_view apt, int type, const char* kind,
                       std::vector<ProcedureEntry>& out) {
  HostRef e;
  for (bool valid = tavrin_element_first(&host, type, &e); valid;
       valid = tavrin_element_next(&host, &e, type, &e)) {
    if (trimSpaces(view(tavrin_element_text(&e, kElementAirport, 0))) != apt) continue;
    out.push_back({kind, std::string(trimSpaces(view(tavrin_element_text(&e, kElementRunway, 0)))),
                   std::string(trimSpaces(view(tavrin_element_text(&e, kElementName, 0))))});
  }
}

// Room for everything of one flight but its long texts: names, punctuation, numbers and
// characters (about 510 bytes at most) and the 16 bytes stored for each of its 16 texts.
constexpr size_t kFlightFixedRoom = 2048;

struct Span {
  char* from;
  char* end;
};
// A text of 16 bytes or more, or one read the long way: its length first. Apart from the
// flight's writer, so that the writer's place stays in a register across the host calls.
[[gnu::noinline]] Span longText(JsonWriter& out, char* at, const char* t) {
  size_t n = t ? std::strlen(t) : 0;
  char* from = out.place(at, json::insideRoom(n) + kFlightFixedRoom);
  return {from, json::insideCopy(from, t, n)};
}

// One flight written in place. The flight and each long text take room for themselves and
// kFlightFixedRoom more, so nothing else needs a check of its own.
class FlightOut {
 public:
  explicit FlightOut(JsonWriter& w) : out(w), begun(w.mark()), at(w.place(kFlightFixedRoom)) {}
  template <size_t N>
  void literal(const char (&text)[N]) {
    at = json::literal(at, text);
  }
  // A host text's inside, escaped: a text is written the moment it is read (it may live only
  // until the next host call). Answers what was written, good until the next text.
  std::string_view text(const char* t) {
#ifdef __SSE2__
    if (char* end = json::shortText(at, t)) {
      std::string_view written(at, static_cast<size_t>(end - at));
      at = end;
      return written;
    }
#endif
    Span written = longText(out, at, t);
    at = written.end;
    return std::string_view(written.from, static_cast<size_t>(written.end - written.from));
  }
  void integer(int n) { at = json::integer(at, n); }
  void boolean(bool b) { at = json::boolean(at, b); }
  void coordinate(double v) { at = json::coordinate(at, v); }
  void character(int c) { at = json::character(at, static_cast<char>(c)); }
  void keep() { out.written(at); }
  // Drops everything written since the flight began.
  void drop() { out.rewind(begun); }

 private:
  JsonWriter& out;
  size_t begun;
  char* at;
};

// The flights an airport's snapshot takes: from or to it (CYWG also those from CYAV). The
// codes are as JSON strings' insides, the host's texts being compared as written (escaping
// is one to one).
struct AirportFilter {
  std::string inside;
  bool cywg;
  explicit AirportFilter(std::string_view apt) : inside(jsonString(apt)), cywg(apt == "CYWG") {
    inside = inside.substr(1, inside.size() - 2);
  }
  bool is(std::string_view code) const {
    if (code.size() != inside.size()) return false;
    if (code.size() != 4) return code == inside;
    uint32_t a, b;  // the usual four letters as one word
    std::memcpy(&a, code.data(), 4);
    std::memcpy(&b, inside.data(), 4);
    return a == b;
  }
};

// Writes the flight when the airport takes it.
bool writeFlight(JsonWriter& w, bool comma, const HostRef& fp, const AirportFilter& apt) {
  FlightOut out(w);
  if (comma) out.literal(",");
  out.literal("{\"cs\":\"");
  out.text(tavrin_flight_text(&fp, kFlightCallsign));
  HostRef data;
  tavrin_flight_data(&fp, &data);
  out.literal("\",\"origin\":\"");
  std::string_view origin = out.text(tavrin_data_text(&data, kDataOrigin));
  bool taken = apt.is(origin) || (apt.cywg && origin == "CYAV");
  out.literal("\",\"dest\":\"");
  taken = apt.is(out.text(tavrin_data_text(&data, kDataDestination))) || taken;
  if (!taken) {
    out.drop();
    return false;
  }
  out.literal("\",\"rules\":\"");
  out.text(tavrin_data_text(&data, kDataPlanType));
  out.literal("\",\"type\":\"");
  out.text(tavrin_data_text(&data, kDataAircraftType));
  HostRef assigned;
  tavrin_flight_assigned(&fp, &assigned);
  HostFlightNumbers numbers;
  tavrin_flight_numbers(&fp, &data, &assigned, &numbers);
  out.literal("\",\"wtc\":\"");
  out.character(numbers.wtc);
  out.literal("\",\"engine\":\"");
  out.character(numbers.engine);
  out.literal("\",\"cap\":\"");
  out.character(numbers.capabilities);
  out.literal("\",\"route\":\"");
  out.text(tavrin_data_text(&data, kDataRoute));
  out.literal("\",\"remarks\":\"");
  out.text(tavrin_data_text(&data, kDataRemarks));
  out.literal("\",\"etd\":\"");
  out.text(tavrin_data_text(&data, kDataEtd));
  out.literal("\",\"tas\":");
  out.integer(numbers.tas);
  out.literal(",\"rfl\":");
  out.integer(numbers.finalAltitude);
  out.literal(",\"cfl\":");
  out.integer(numbers.cleared);
  out.literal(",\"final\":");
  out.integer(numbers.assignedFinal);
  out.literal(",\"hdg\":");
  out.integer(numbers.heading);

  out.literal(",\"sid\":\"");
  out.text(tavrin_data_text(&data, kDataSid));
  out.literal("\",\"star\":\"");
  out.text(tavrin_data_text(&data, kDataStar));
  out.literal("\",\"depRwy\":\"");
  out.text(tavrin_data_text(&data, kDataDepartureRwy));
  out.literal("\",\"arrRwy\":\"");
  out.text(tavrin_data_text(&data, kDataArrivalRwy));
  out.literal("\",\"squawk\":\"");
  out.text(tavrin_assigned_text(&assigned, kAssignedSquawk));

  HostRadar radar{};
  bool pos = tavrin_flight_radar(&fp, &radar);
  out.literal("\",\"squawkLive\":\"");
  out.text(pos ? radar.squawk : nullptr);
  out.literal("\",\"ground\":\"");
  out.text(tavrin_flight_text(&fp, kFlightGroundState));
  out.literal("\",\"tracker\":\"");
  out.text(tavrin_flight_text(&fp, kFlightTracker));
  out.literal("\",\"clearance\":");
  out.boolean(numbers.clearance != 0);
  out.literal(",\"mine\":");
  out.boolean(numbers.mine != 0);
  out.literal(",\"pos\":");
  out.boolean(pos);
  out.literal(",\"lat\":");
  out.coordinate(pos ? radar.lat : 0);
  out.literal(",\"lon\":");
  out.coordinate(pos ? radar.lon : 0);
  out.literal(",\"alt\":");
  out.integer(pos ? radar.alt : 0);
  out.literal(",\"gs\":");
  out.integer(pos ? radar.gs : 0);
  out.literal("}");
  out.keep();
  return true;
}

void writeFlights(ES::CPlugIn& host, std::string_view apt, JsonWriter& out) {
  const AirportFilter filter(apt);
  bool first = true;
  HostRef fp;
  for (bool valid = tavrin_flight_first(&host, &fp); valid; valid = tavrin_flight_next(&host, &fp, &fp))
    if (writeFlight(out, !first, fp, filter)) first = false;
}

void writeRunways(ES::CPlugIn& host, std::string_view apt, JsonWriter& out) {
  const int type = kRunwayElement;
  bool first = true;
  HostRef e;
  for (bool valid = tavrin_element_first(&host, type, &e); valid;
       valid = tavrin_element_next(&host, &e, type, &e)) {
    std::string_view airport = trimSpaces(view(tavrin_element_text(&e, kElementAirport, 0)));
    if (airport.size() < 4 || airport.substr(0, 4) != apt) continue;
    for (int end = 0; end < 2; ++end) {
      std::string_view name = trimSpaces(view(tavrin_element_text(&e, kElementRunway, end)));
      if (name.empty()) continue;
      if (!first) out.raw(',');
      first = false;
      out.raw("{\"name\":");
      out.string(name);
      out.raw(",\"dep\":");
      out.boolean(tavrin_element_active(&e, true, end));
      out.raw(",\"arr\":");
      out.boolean(tavrin_element_active(&e, false, end));
      out.raw('}');
    }
  }
}

void writeControllers(ES::CPlugIn& host, JsonWriter& out) {
  bool first = true;
  HostRef c;
  for (bool valid = tavrin_controller_first(&host, &c); valid; valid = tavrin_controller_next(&host, &c, &c)) {
    if (!tavrin_controller_is_controller(&c)) continue;
    if (!first) out.raw(',');
    first = false;
    out.raw("{\"cs\":");
    out.string(tavrin_controller_callsign(&c));
    out.raw(",\"freq\":");
    out.string(formatFrequency(tavrin_controller_frequency(&c)));
    out.raw('}');
  }
}

void writeResults(const std::deque<CommandResult>& results, JsonWriter& out) {
  bool first = true;
  for (const CommandResult& r : results) {
    if (!first) out.raw(',');
    first = false;
    out.raw("{\"id\":");
    out.integer(r.id);
    out.raw(",\"ok\":");
    out.boolean(r.ok);
    out.raw(",\"cs\":");
    out.string(r.cs);
    out.raw(",\"field\":");
    out.string(r.field);
    out.raw(",\"msg\":");
    out.string(r.msg);
    out.raw('}');
  }
}
}  // namespace

std::vector<ProcedureEntry> readProcedures(ES::CPlugIn& host, std::string_view apt) {
  std::vector<ProcedureEntry> out;
  checkUnlocked("host");
  tavrin_select_active_sectorfile(&host);
  readProcedureKind(host, apt, kSidElement, "SID", out);
  readProcedureKind(host, apt, kStarElement, "STAR", out);
  return out;
}

void buildSnapshot(ES::CPlugIn& host, BridgeServer& server, const std::string& apt, bool readOnly) {
  // The stamp is taken only when the answer is stored, so a host that fails keeps it.
  int32_t stamp = 0;
  size_t lastBytes = 0;
  std::deque<CommandResult> results;  // only this thread changes them
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    stamp = server.lastStamp + 1;
    results = server.results;
    lastBytes = server.snapshotAnswer.text().size();
  }
  checkUnlocked("host");
  // Room for the last document and a little more, so the buffer seldom grows.
  JsonWriter out(lastBytes + lastBytes / 8 + 4096);
  out.raw("{\"v\":1,\"stamp\":");
  out.integer(stamp);
  out.raw(",\"apt\":");
  out.string(apt);
  out.raw(",\"me\":");
  HostRef myself;
  out.string(tavrin_controller_myself(&host, &myself) ? tavrin_controller_callsign(&myself) : nullptr);
  out.raw(",\"connection\":");
  out.integer(tavrin_connection_type(&host));
  out.raw(",\"readOnly\":");
  out.boolean(readOnly);
  out.raw(",\"flights\":[");
  writeFlights(host, apt, out);
  out.raw("],\"procs\":[");
  bool first = true;
  for (const ProcedureEntry& p : readProcedures(host, apt)) {
    if (!first) out.raw(',');
    first = false;
    out.raw('[');
    out.string(p.kind);
    out.raw(',');
    out.string(p.runway);
    out.raw(',');
    out.string(p.name);
    out.raw(']');
  }
  out.raw("],\"runways\":[");
  tavrin_select_active_sectorfile(&host);
  writeRunways(host, apt, out);
  out.raw("],\"controllers\":[");
  writeControllers(host, out);
  out.raw("],\"results\":[");
  writeResults(results, out);
  out.raw("]}");
  Answer answer = std::move(out).answer();

  std::lock_guard<BridgeLock> hold(server.lock);
  server.lastStamp = stamp;
  server.snapshotAnswer = std::move(answer);
  server.snapshotApt = apt;
}

void refreshSnapshot(ES::CPlugIn& host, BridgeServer& server, bool readOnly) {
  refreshSnapshot(host, server, readOnly, steadyNowNs());
}

void refreshSnapshot(ES::CPlugIn& host, BridgeServer& server, bool readOnly, int64_t nowNs) {
  std::string apt;
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    if (!server.stateWanted || nowNs - server.lastStateRequest > kStateWindowNs) return;
    apt = server.requestedApt;
  }
  buildSnapshot(host, server, apt, readOnly);
}

}  // namespace tavrin
