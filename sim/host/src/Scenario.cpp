// Scenario files, the flights' JSON form and the control interface.
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tavrin/sim/Host.h"
#include "tavrin/values.h"

#include "PlugInCalls.h"

namespace tavrin::sim {

namespace {

// Takes the leading digits times ten: "27L" gives 270, "09" gives 90, and "36" gives 360, which
// wraps to 0. A name that does not begin with a digit also gives 0.
int runwayHeading(const std::string& name) {
  int n = 0;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10 + (c - '0');
  }
  int h = (n * 10) % 360;
  return h;
}

// The carriage return is in the set because files are read in binary mode, where Windows line ends
// keep it.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Works in two passes: names and headings first, then thresholds, which are placed using those
// headings. An end may be a plain name or an object that also gives its own lat and lon.
bool loadRunway(const Airport& apt, const Json& j, Runway& rw, std::string& error) {
  const Json& ends = j["ends"];
  if (!ends.isArray() || ends.size() != 2) {
    error = apt.icao + ": a runway needs two ends";
    return false;
  }
  for (int e = 0; e < 2; ++e) {
    const Json& end = ends.items()[static_cast<size_t>(e)];
    rw.ends[e].name = end.isString() ? end.asString() : end["name"].asString("");
    if (rw.ends[e].name.empty()) {
      error = apt.icao + ": a runway end needs a name";
      return false;
    }
    rw.ends[e].heading = runwayHeading(rw.ends[e].name);
  }
  // Thresholds: given, or worked out from the airport's position, an offset and the length.
  double lengthNm = j["lengthFt"].asNumber(9000) / 6076.12;
  // This point is the middle of the runway: the airport's position, shifted by the offset if there
  // is one.
  double clat = apt.lat, clon = apt.lon;
  const Json& off = j["offset"];
  if (off.isObject()) moveAlong(clat, clon, off["bearing"].asNumber(0), off["nm"].asNumber(0));
  for (int e = 0; e < 2; ++e) {
    const Json& end = ends.items()[static_cast<size_t>(e)];
    if (end.isObject() && end["lat"].isNumber() && end["lon"].isNumber()) {
      rw.ends[e].lat = end["lat"].asNumber();
      rw.ends[e].lon = end["lon"].asNumber();
    } else {
      rw.ends[e].lat = clat;
      rw.ends[e].lon = clon;
      // A threshold lies half the length back from the middle, against the landing direction. With
      // the default 9000 ft, end "27" is moved about 0.74 nm on bearing 90, so it lies at the
      // eastern end.
      moveAlong(rw.ends[e].lat, rw.ends[e].lon, std::fmod(rw.ends[e].heading + 180.0, 360.0), lengthNm / 2);
    }
  }
  return true;
}

// The airport is built in a local and added to the host only at the end, so a bad runway leaves no
// half-made airport behind.
bool loadAirport(Host& host, const Json& j, std::string& error) {
  Airport apt;
  apt.icao = j["icao"].asString("");
  if (apt.icao.size() != 4) {
    error = "an airport needs a 4-letter icao code";
    return false;
  }
  apt.name = j["name"].asString("");
  apt.lat = j["lat"].asNumber();
  apt.lon = j["lon"].asNumber();
  apt.elevation = j["elevation"].asInt(0);
  for (const Json& r : j["runways"].items()) {
    Runway rw;
    if (!loadRunway(apt, r, rw, error)) return false;
    apt.runways.push_back(rw);
  }
  // Marks each end whose name is in the list, and only ever sets a flag to true. A name that
  // matches no end is passed over without an error.
  auto activate = [&](const Json& list, bool dep) {
    for (const Json& n : list.items())
      for (Runway& rw : apt.runways)
        for (RunwayEnd& e : rw.ends)
          if (e.name == n.asString()) (dep ? e.dep : e.arr) = true;
  };
  activate(j["depRunways"], true);
  activate(j["arrRunways"], false);
  // Procedures: name -> runways ("*" for every runway of the airport).
  for (int kind : {EuroScopePlugIn::SECTOR_ELEMENT_SID, EuroScopePlugIn::SECTOR_ELEMENT_STAR}) {
    const Json& procs = j[kind == EuroScopePlugIn::SECTOR_ELEMENT_SID ? "sids" : "stars"];
    // Each procedure is stored once per runway end it serves, so one entry with "*" at an airport
    // with two runways becomes four.
    for (const auto& [name, rwys] : procs.members()) {
      std::vector<std::string> list;
      for (const Json& r : rwys.items()) {
        if (r.asString() == "*") {
          for (const Runway& rw : apt.runways)
            for (const RunwayEnd& e : rw.ends) list.push_back(e.name);
        } else {
          list.push_back(r.asString());
        }
      }
      for (const std::string& rwy : list) host.procedures.push_back({kind, apt.icao, rwy, name});
    }
  }
  // The move has to come last, since the procedures above still read the airport's code and
  // runways.
  host.airports.push_back(std::move(apt));
  return true;
}

// Changes only the fields that are present with the right type, so the same function fills a new
// controller and updates an existing one. Wrong types are ignored without an error.
void setController(Controller& c, const Json& j) {
  if (j["callsign"].isString()) c.callsign = j["callsign"].asString();
  if (j["name"].isString()) c.name = j["name"].asString();
  if (j["frequency"].isNumber()) c.frequency = j["frequency"].asNumber();
  if (j["controller"].isBool()) c.isController = j["controller"].asBool();
  if (j["rating"].isNumber()) c.rating = j["rating"].asInt();
  if (j["facility"].isNumber()) c.facility = j["facility"].asInt();
}

// Rating and facility can be set through setController but are not reported here.
Json controllerJson(const Controller& c) {
  Json j = Json::object();
  j.set("callsign", c.callsign);
  j.set("name", c.name);
  j.set("frequency", c.frequency);
  j.set("controller", c.isController);
  return j;
}

}  // namespace

bool Host::loadScenario(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  size_t slash = path.find_last_of("/\\");
  // The scenario's own folder is passed on so that a relative "ese" name is resolved against it
  // and not against the working directory. Both kinds of slash are accepted.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!loadScenarioText(ss.str(), error, folder)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Replaces the host's current world. The order counts: airports are loaded before flights, because
// applyFlightJson looks up airports and runways to place a flight.
bool Host::loadScenarioText(const std::string& text, std::string& error, const std::string& folder) {
  Json doc;
  if (!Json::parse(text, doc, error)) return false;
  if (!doc.isObject()) {
    error = "the scenario must be a JSON object";
    return false;
  }
  // Clearing waits until the text has parsed as an object, so malformed JSON leaves the old
  // scenario in place. An error after this point leaves the new one partly loaded. nextId_ is not
  // reset, so ids are not reused between scenarios.
  airports.clear();
  procedures.clear();
  controllers.clear();
  flights.clear();
  waiting.clear();
  for (const Json& a : doc["airports"].items())
    if (!loadAirport(*this, a, error)) return false;
  if (doc["ese"].isString()) {
    std::string name = doc["ese"].asString();
    // Absolute means a leading slash or backslash, or a drive such as "C:" at the start.
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
    std::string file = absolute || folder.empty() ? name : folder + "/" + name;
    std::ifstream ese(file, std::ios::binary);
    std::stringstream ss;
    ss << ese.rdbuf();
    // A file that yields no procedure is refused just like one that cannot be opened, since a
    // scenario that names it counts on its contents.
    if (!ese || importEse(ss.str()) == 0) {
      error = "no SID or STAR lines in " + file;
      return false;
    }
  }
  const Json& login = doc["login"];
  if (login.isObject()) {
    // Login fields that are not given keep their earlier values, as does the connection. Only
    // "valid" falls back to true whenever a login object is present.
    setController(me, login);
    if (login["connection"].isNumber()) connection = login["connection"].asInt();
    meValid = login["valid"].asBool(true);
  }
  for (const Json& c : doc["controllers"].items()) {
    Controller ctl;
    setController(ctl, c);
    controllers.push_back(ctl);
  }
  for (const Json& fj : doc["flights"].items()) {
    Flight f;
    f.id = nextId_++;
    if (!applyFlightJson(f, fj, error)) return false;
    // Only flights with a positive appearAt are held back; the rest are present from the start.
    if (f.appearAt > 0) waiting.push_back(std::move(f));
    else flights.push_back(std::move(f));
  }
  return true;
}

// Reads colon-separated lines from the SIDSSTARS section and returns how many it added. For
// example "SID:ABCD:27:NAME1A:FIX1 FIX2" adds procedure NAME1A for runway 27 at ABCD; later fields
// are not used. Entries are appended to the existing procedures without a check for duplicates.
int Host::importEse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  int added = 0;
  while (std::getline(in, line)) {
    line = trim(line);
    if (!line.empty() && line[0] == '[') {
      // Any other section header switches reading off again, so lines of the same shape elsewhere
      // in the file are not taken.
      inSection = line.rfind("[SIDSSTARS]", 0) == 0;
      continue;
    }
    if (!inSection || line.empty() || line[0] == ';') continue;
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream ls(line);
    while (std::getline(ls, cur, ':')) parts.push_back(trim(cur));
    if (parts.size() < 4) continue;
    int kind = parts[0] == "SID" ? EuroScopePlugIn::SECTOR_ELEMENT_SID
               : parts[0] == "STAR" ? EuroScopePlugIn::SECTOR_ELEMENT_STAR : 0;
    // Kind 0 stands for neither SID nor STAR. Lines that do not fit are skipped rather than
    // failing the import.
    if (!kind || parts[1].size() != 4 || parts[3].empty()) continue;
    procedures.push_back({kind, parts[1], parts[2], parts[3]});
    ++added;
  }
  return added;
}

// Applies the JSON as a patch: members that are absent leave the flight as it is, so this serves
// both new flights and edits. It writes into f as it goes and may return false halfway, so a
// caller with a live flight must work on a copy. Later steps rely on earlier ones, so keep their
// order.
bool Host::applyFlightJson(Flight& f, const Json& j, std::string& error) {
  if (!j.isObject()) {
    error = "a flight must be a JSON object";
    return false;
  }
  // A value of the wrong type is ignored here and in num, while chr reports it as an error.
  auto str = [&](const char* key, std::string& out) {
    if (j[key].isString()) out = j[key].asString();
  };
  auto num = [&](const char* key, int& out) {
    if (j[key].isNumber()) out = j[key].asInt();
  };
  auto chr = [&](const char* key, char& out) -> bool {
    if (!j.has(key)) return true;
    const std::string& s = j[key].asString();
    if (!j[key].isString() || s.size() > 1) {
      error = std::string(key) + " must be one character";
      return false;
    }
    // An empty text clears the field to a zero character, which flightJson writes back as an empty
    // text.
    out = s.empty() ? '\0' : s[0];
    return true;
  };
  if (j.has("callsign")) {
    std::string cs = j["callsign"].asString("");
    if (cs.empty()) {
      error = "callsign must be a non-empty text";
      return false;
    }
    f.callsign = cs;
  }
  if (f.callsign.empty()) {
    error = "a flight needs a callsign";
    return false;
  }
  if (j["kind"].isString()) f.arrival = j["kind"].asString() == "arr";
  // Read after "kind", so the boolean wins when both are given.
  if (j["arrival"].isBool()) f.arrival = j["arrival"].asBool();
  str("pilot", f.pilot);
  str("origin", f.origin);
  str("dest", f.dest);
  str("alternate", f.alternate);
  str("rules", f.planType);
  str("type", f.acType);
  str("info", f.acInfo);
  str("remarks", f.remarks);
  str("etd", f.etd);
  if (!chr("wtc", f.wtc) || !chr("engine", f.engine) || !chr("cap", f.cap)) return false;
  num("tas", f.tas);
  num("rfl", f.rfl);
  if (j["squawk"].isString()) {
    const std::string& sq = j["squawk"].asString();
    // An empty text skips the check, so it can be used to take the assigned code away.
    if (!sq.empty() && !isSquawk(sq)) {
      error = "squawk must be 4 octal digits";
      return false;
    }
    f.squawk = sq;
    // An explicit liveSquawk further down sets this to -1, so when both codes are given in one
    // patch the -1 stands.
    f.squawkDelay = 5;
  }
  if (j["ground"].isString()) {
    std::string g = j["ground"].asString();
    // NSTS is accepted as a name for no ground state, which is stored, and later reported, as an
    // empty text.
    if (g == "NSTS") g.clear();
    if (!g.empty() && g != "ST-UP" && g != "PUSH" && g != "TAXI" && g != "DEPA") {
      error = "ground must be NSTS, ST-UP, PUSH, TAXI or DEPA";
      return false;
    }
    f.ground = g;
  }
  str("scratch", f.scratch);
  num("cfl", f.cfl);
  num("final", f.finalAlt);
  num("hdg", f.hdg);
  if (j["clearance"].isBool()) f.clearance = j["clearance"].asBool();
  str("tracker", f.tracker);
  num("connectAt", f.connectAt);
  num("appearAt", f.appearAt);
  num("goneAfter", f.goneAfter);

  bool placed = false;
  if (j["route"].isString()) {
    f.route = j["route"].asString();
    f.routePending = false;
    // Runs before the four fields below are read, so an explicit sid, star or runway has the last
    // word over the route.
    deriveFromRoute(f);
  }
  str("sid", f.sid);
  str("star", f.star);
  str("depRwy", f.depRwy);
  str("arrRwy", f.arrRwy);

  // Where it is: explicit position, or a distance and bearing from the destination's runway.
  if (j["from"].isObject()) {
    const Json& from = j["from"];
    // The reference point is the flight's own arrival runway if it is known, otherwise the end
    // activeEnd gives, otherwise the airport's position. The arrival runway has been read by now,
    // so one given in the same patch counts.
    const RunwayEnd* end = runwayEnd(f.dest, f.arrRwy);
    if (!end) end = activeEnd(f.dest, false);
    Airport* a = airport(f.dest);
    if (!end && !a) {
      error = f.callsign + ": 'from' needs a known destination";
      return false;
    }
    f.lat = end ? end->lat : a->lat;
    f.lon = end ? end->lon : a->lon;
    moveAlong(f.lat, f.lon, from["bearing"].asNumber(0), from["nm"].asNumber(100));
    // Computed from the position after the move, so the aircraft faces its reference point: placed
    // 20 nm out on bearing 90, it heads roughly 270.
    f.heading = bearingDeg(f.lat, f.lon, end ? end->lat : a->lat, end ? end->lon : a->lon);
    placed = true;
  }
  // Both coordinates are needed, and together they override "from".
  if (j["lat"].isNumber() && j["lon"].isNumber()) {
    f.lat = j["lat"].asNumber();
    f.lon = j["lon"].asNumber();
    placed = true;
  }
  // A position of 0/0 counts as not yet placed unless this patch set it explicitly. An edit
  // without a position therefore does not move a flight that already has one.
  if (!placed && f.lat == 0 && f.lon == 0) {
    // A stand near the middle of the departure airport.
    if (Airport* a = airport(f.arrival ? f.dest : f.origin)) {
      f.lat = a->lat;
      f.lon = a->lon;
      // The id spreads the aircraft out so that they do not sit on one spot, and the same id
      // always gives the same stand. Id 3 gets bearing 141 at 0.34 nm and faces 321.
      moveAlong(f.lat, f.lon, (f.id * 47) % 360, 0.25 + 0.03 * (f.id % 5));
      f.heading = (f.id * 47 + 180) % 360;
      f.alt = a->elevation;
    }
  }
  // Read after the placement above, so a given altitude or heading replaces the one chosen for the
  // stand or for "from".
  if (j["alt"].isNumber()) f.alt = j["alt"].asNumber();
  if (j["gs"].isNumber()) f.gs = j["gs"].asNumber();
  if (j["heading"].isNumber()) f.heading = j["heading"].asNumber();
  if (j["liveSquawk"].isString()) {
    f.liveSquawk = j["liveSquawk"].asString();
    f.squawkDelay = -1;
  } else if (j.has("rules") && f.planType == "V" && f.liveSquawk == "2000") {
    // Reached only when this patch gives the rules and no live code. A flight on any code other
    // than 2000 keeps it.
    f.liveSquawk = "1200";
  }
  if (j["radar"].isBool()) f.hasTarget = j["radar"].asBool();
  if (j["prefiled"].isBool() && j["prefiled"].asBool()) {
    f.phase = Phase::Prefiled;
    // Comes after "radar", so a prefiled flight has no target even if the same patch asks for one.
    f.hasTarget = false;
  } else if (j.has("kind") || j.has("arrival")) {
    // Naming the kind puts the flight back at the start of that kind's phases, even when the kind
    // does not change. Leave both members out of a patch that should keep the phase.
    f.phase = f.arrival ? Phase::Inbound : Phase::Stand;
  }
  if (j["phase"].isString()) {
    const std::string& p = j["phase"].asString();
    bool known = false;
    // Read last, so an explicit phase overrides the one chosen from the kind or "prefiled". Names
    // are compared with phaseName, so a new phase has to be added to this list before it can be
    // set by name.
    for (Phase ph : {Phase::Prefiled, Phase::Stand, Phase::Pushback, Phase::Taxi, Phase::Holding,
                     Phase::TakeoffRoll, Phase::Climb, Phase::Inbound, Phase::LandingRoll, Phase::Vacated})
      if (p == phaseName(ph)) {
        f.phase = ph;
        f.phaseTime = 0;
        known = true;
      }
    if (!known) {
      error = "unknown phase " + p;
      return false;
    }
  }
  if (j["events"].isArray()) {
    // The given list replaces the old one as a whole; events are not merged.
    f.events.clear();
    for (const Json& e : j["events"].items()) {
      Event ev;
      ev.at = e["at"].asInt(0);
      ev.change = Json::object();
      // Everything except the time is kept as the change, under the same names. Those names are
      // not checked here.
      for (const auto& [k, v] : e.members())
        if (k != "at") ev.change.set(k, v);
      f.events.push_back(std::move(ev));
    }
  }
  return true;
}

// Uses the member names that applyFlightJson reads, so a reply can serve as the basis for a patch.
// Some fields it accepts are not reported, among them pilot, alternate, appearAt and events.
Json Host::flightJson(const Flight& f) const {
  auto ch = [](char c) { return c ? std::string(1, c) : std::string(); };
  Json j = Json::object();
  j.set("callsign", f.callsign);
  j.set("kind", f.arrival ? "arr" : "dep");
  j.set("origin", f.origin);
  j.set("dest", f.dest);
  j.set("rules", f.planType);
  j.set("type", f.acType);
  j.set("wtc", ch(f.wtc));
  j.set("engine", ch(f.engine));
  j.set("cap", ch(f.cap));
  j.set("route", f.route);
  j.set("remarks", f.remarks);
  j.set("etd", f.etd);
  j.set("tas", f.tas);
  j.set("rfl", f.rfl);
  j.set("sid", f.sid);
  j.set("star", f.star);
  j.set("depRwy", f.depRwy);
  j.set("arrRwy", f.arrRwy);
  j.set("squawk", f.squawk);
  j.set("scratch", f.scratch);
  j.set("cfl", f.cfl);
  j.set("final", f.finalAlt);
  j.set("hdg", f.hdg);
  j.set("ground", f.ground);
  j.set("clearance", f.clearance);
  j.set("tracker", f.tracker);
  // True only if the flight has a target and is past the prefiled phase, so it can differ from the
  // stored flag.
  j.set("radar", f.hasTarget && f.phase != Phase::Prefiled);
  j.set("phase", phaseName(f.phase));
  j.set("lat", f.lat);
  j.set("lon", f.lon);
  j.set("alt", static_cast<int>(std::lround(f.alt)));
  j.set("gs", static_cast<int>(std::lround(f.gs)));
  // The remainder is taken after rounding, so 359.6 becomes 360 and is reported as 0 rather than
  // 360.
  j.set("heading", static_cast<int>(std::lround(f.heading)) % 360);
  j.set("liveSquawk", f.liveSquawk);
  return j;
}

// Builds a full snapshot on each call. Flights still waiting for their time are not in it.
Json Host::stateJson() const {
  Json j = Json::object();
  j.set("clock", clock_);
  Json plug = Json::object();
  plug.set("loaded", plugIn_ != nullptr);
  plug.set("name", plugInName);
  plug.set("escapedExceptions", escapedExceptions);
  j.set("plugin", plug);
  Json login = controllerJson(me);
  login.set("valid", meValid);
  j.set("login", login);
  j.set("connection", connection);
  Json ctls = Json::array();
  for (const Controller& c : controllers) ctls.push(controllerJson(c));
  j.set("controllers", ctls);
  Json apts = Json::array();
  for (const Airport& a : airports) {
    Json aj = Json::object();
    aj.set("icao", a.icao);
    Json rws = Json::array();
    for (const Runway& r : a.runways)
      for (const RunwayEnd& e : r.ends) {
        Json ej = Json::object();
        ej.set("name", e.name);
        ej.set("dep", e.dep);
        ej.set("arr", e.arr);
        rws.push(ej);
      }
    aj.set("runways", rws);
    apts.push(aj);
  }
  j.set("airports", apts);
  Json fl = Json::array();
  for (const Flight& f : flights) fl.push(flightJson(f));
  j.set("flights", fl);
  Json msgs = Json::array();
  for (const UserMessage& m : messages) {
    Json mj = Json::object();
    mj.set("handler", m.handler);
    mj.set("sender", m.sender);
    mj.set("text", m.text);
    Json flags = Json::array();
    // The flags carry no names, so readers depend on this order: show handler, mark unread,
    // override busy, flash, confirm.
    for (bool b : {m.showHandler, m.markUnread, m.overrideBusy, m.flash, m.confirm}) flags.push(b);
    mj.set("flags", flags);
    msgs.push(mj);
  }
  j.set("messages", msgs);
  Json al = Json::object();
  for (const auto& [k, v] : aliases) al.set(k, v);
  j.set("aliases", al);
  // Stays empty when no present flight has the selected id.
  std::string asel;
  for (const Flight& f : flights)
    if (f.id == aselId) asel = f.callsign;
  j.set("asel", asel);
  Json sent = Json::array();
  for (const auto& [to, text] : sentMessages) {
    Json s = Json::object();
    s.set("to", to);
    s.set("text", text);
    sent.push(s);
  }
  j.set("sent", sent);
  Json fj = Json::object();
  fj.set("selectOther", faults.selectOther);
  fj.set("nullTexts", faults.nullTexts);
  fj.set("refuseSetters", faults.refuseSetters);
  fj.set("throwInHostCalls", faults.throwInHostCalls);
  j.set("faults", fj);
  return j;
}

namespace {
std::pair<int, std::string> fail(int status, const std::string& why) {
  Json j = Json::object();
  j.set("error", why);
  return {status, j.dump()};
}
// Adds the ok mark to the reply's own members, so a flight or a clock can be returned in the same
// object.
std::pair<int, std::string> okJson(Json j = Json::object()) {
  if (!j.isObject()) j = Json::object();
  j.set("ok", true);
  return {200, j.dump()};
}
}  // namespace

// Answers one request with a status and a JSON text. Reads and the paths under /flights/ are
// handled first; after that only POST is accepted, and each path has its own block that returns.
// An unknown path falls through to 404.
std::pair<int, std::string> Host::control(const std::string& method, const std::string& target,
                                          const std::string& body) {
  std::string path = target.substr(0, target.find('?'));
  Json in = Json::object();
  // A POST with a blank body counts as an empty object, so commands without arguments need none.
  // Bodies sent with other methods are not looked at.
  if (method == "POST" && !trim(body).empty()) {
    std::string error;
    if (!Json::parse(body, in, error) || !in.isObject()) return fail(400, "body: " + (error.empty() ? "not an object" : error));
  }
  if (method == "GET" && path == "/state") return {200, stateJson().dump()};
  if (method == "GET" && path == "/flights") {
    Json arr = Json::array();
    for (const Flight& f : flights) arr.push(flightJson(f));
    return {200, arr.dump()};
  }
  const std::string prefix = "/flights/";
  if (path.rfind(prefix, 0) == 0) {
    std::string cs = path.substr(prefix.size());
    Flight* f = find(cs);
    if (!f) return fail(404, "no flight " + cs);
    if (method == "GET") return {200, flightJson(*f).dump()};
    if (method == "DELETE") {
      disconnect(*f);
      // The id is copied before the erase because f points into the list being changed. The
      // disconnect comes earlier still, while the flight exists.
      int id = f->id;
      std::erase_if(flights, [id](const Flight& x) { return x.id == id; });
      return okJson();
    }
    if (method == "POST") {
      // The patch goes to a copy, since applyFlightJson may fail halfway; the live flight is
      // replaced only after it succeeds.
      Flight copy = *f;
      std::string error;
      // Sending the flight's own callsign back is allowed; only a change to one already in use is
      // refused.
      if (in.has("callsign") && in["callsign"].asString("") != cs && find(in["callsign"].asString(""))) return fail(400, "callsign in use");
      if (!applyFlightJson(copy, in, error)) return fail(400, error);
      *f = copy;
      if (plugIn_) {
        try {
          plugInCalls::flightDataUpdate(plugIn_, handleOf(*f));
        } catch (...) {
          // An exception from the plug-in is counted and stops here, so the edit still succeeds
          // and the count appears in the state.
          ++escapedExceptions;
        }
      }
      return okJson(flightJson(*f));
    }
  }
  if (method != "POST") return fail(404, "not found");
  if (path == "/flights") {
    Flight f;
    f.id = nextId_++;
    std::string error;
    if (!in.has("callsign")) return fail(400, "a flight needs a callsign");
    if (find(in["callsign"].asString(""))) return fail(400, "callsign in use");
    if (!applyFlightJson(f, in, error)) return fail(400, error);
    // applyFlightJson derives only when it reads a route, so a new flight without one is handled
    // here.
    if (!in.has("route")) deriveFromRoute(f);
    // Waiting flights are checked as well, otherwise two flights with one callsign could meet when
    // the waiting one appears.
    for (const Flight& w : waiting)
      if (w.callsign == f.callsign) return fail(400, "callsign in use");
    // A flight for a later scenario time waits for it, as in a scenario file.
    if (f.appearAt > clock_) {
      waiting.push_back(f);
      return okJson(flightJson(waiting.back()));
    }
    flights.push_back(f);
    return okJson(flightJson(flights.back()));
  }
  if (path == "/login") {
    setController(me, in);
    // Unlike in a scenario file, leaving "valid" out keeps the current value.
    if (in["valid"].isBool()) meValid = in["valid"].asBool();
    if (in.has("connection")) {
      // The fallback of -1 lies outside the range, so a value that is not a number is refused by
      // the same test.
      int c = in["connection"].asInt(-1);
      if (c < 0 || c > 6) return fail(400, "connection must be 0 to 6");
      connection = c;
    }
    return okJson();
  }
  if (path == "/connection") {
    int c = in["type"].asInt(-1);
    if (c < 0 || c > 6) return fail(400, "type must be 0 to 6");
    connection = c;
    return okJson();
  }
  if (path == "/controllers") {
    // One request may combine all three actions, and they run in this order: replace, add, remove.
    // A callsign both added and removed is gone at the end.
    if (in["controllers"].isArray()) {
      // A bad entry leaves the list as it was.
      std::vector<Controller> list;
      for (const Json& c : in["controllers"].items()) {
        Controller ctl;
        setController(ctl, c);
        if (ctl.callsign.empty()) return fail(400, "a controller needs a callsign");
        list.push_back(ctl);
      }
      controllers = std::move(list);
    }
    if (in["add"].isObject()) {
      Controller ctl;
      setController(ctl, in["add"]);
      if (ctl.callsign.empty()) return fail(400, "a controller needs a callsign");
      controllers.push_back(ctl);
    }
    if (in["remove"].isString()) {
      std::string cs = in["remove"].asString();
      std::erase_if(controllers, [&](const Controller& c) { return c.callsign == cs; });
    }
    return okJson();
  }
  if (path == "/runways") {
    Airport* a = airport(in["airport"].asString(""));
    if (!a) return fail(400, "unknown airport");
    bool found = false;
    // The search does not stop at the first match, so each end with that name is changed. A flag
    // that is not given keeps its value.
    for (Runway& r : a->runways)
      for (RunwayEnd& e : r.ends)
        if (e.name == in["runway"].asString("")) {
          if (in["dep"].isBool()) e.dep = in["dep"].asBool();
          if (in["arr"].isBool()) e.arr = in["arr"].asBool();
          found = true;
        }
    if (!found) return fail(400, "unknown runway");
    // The plug-in is told once, after the flags are set, so it sees the new state when it looks.
    // Exceptions are counted as for a flight edit.
    if (plugIn_) {
      try {
        plugInCalls::runwaysChanged(plugIn_);
      } catch (...) {
        ++escapedExceptions;
      }
    }
    return okJson();
  }
  if (path == "/step") {
    // One step when n is missing. The upper limit bounds how long a single request can keep the
    // host busy.
    int n = in["n"].asInt(1);
    if (n < 0 || n > 100000) return fail(400, "n must be 0 to 100000");
    step(n);
    Json j = Json::object();
    j.set("clock", clock_);
    return okJson(j);
  }
  if (path == "/console") {
    if (!in["line"].isString()) return fail(400, "line must be a text");
    Json j = Json::object();
    // The reply passes on what typeLine returned for the line.
    j.set("taken", typeLine(in["line"].asString()));
    return okJson(j);
  }
  if (path == "/faults") {
    // Each switch changes only when it is given as a boolean, so one fault can be turned on
    // without touching the others.
    if (in["selectOther"].isBool()) faults.selectOther = in["selectOther"].asBool();
    if (in["nullTexts"].isBool()) faults.nullTexts = in["nullTexts"].asBool();
    if (in["refuseSetters"].isBool()) faults.refuseSetters = in["refuseSetters"].asBool();
    if (in["throwInHostCalls"].isBool()) faults.throwInHostCalls = in["throwInHostCalls"].asBool();
    return okJson();
  }
  if (path == "/messages/clear") {
    // Clears both the messages received from the plug-in and the texts sent; the two are reported
    // separately in the state.
    messages.clear();
    sentMessages.clear();
    return okJson();
  }
  if (path == "/unload") {
    unload();
    return okJson();
  }
  if (path == "/load") {
    // The plug-in unloaded before, loaded again from the same module: a new plug-in run.
    if (!lastInit_) return fail(400, "no plug-in to load");
    std::string error;
    // Uses the entry points remembered in lastInit_ and lastExit_, so the request needs no module
    // name.
    if (!load(lastInit_, lastExit_, error)) return fail(400, error);
    return okJson();
  }
  return fail(404, "not found");
}

}  // namespace tavrin::sim
