/*
 * Simulates an airport's traffic second by second and lets a EuroScope plug-in see and steer it.
 * The Host owns the flights, airports and procedures, and tick carries out one second in a fixed
 * order: due flights join, timed events change them, each moves by its phase, gone ones leave, and
 * then the plug-in hears queued notices and its timer. Calls into the plug-in are wrapped so that
 * an exception adds to escapedExceptions and the simulation goes on. Controller actions come in
 * through the scratch pad, whose orders set the ground state that the phases wait for, and through
 * typed lines, which the plug-in may take before aliases are tried.
 */
#include "tavrin/sim/Host.h"

#include "PlugInCalls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

namespace tavrin::sim {

namespace {

// Set by the latest Host constructed, so with two hosts alive only the newer one is reachable
// through current().
Host* theHost = nullptr;
constexpr double kPi = 3.14159265358979323846;
// Earth's mean radius in nautical miles, so an angle in radians times this gives a distance along
// the surface.
constexpr double kEarthNm = 3440.065;

double rad(double d) { return d * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }

// Runs of blanks count as one separator, so no item is empty, and a blank string gives an empty
// list.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Needs two digits and at most one side letter: "36" and "09L" pass, while "9" and "36X" do not.
bool isRunwayName(const std::string& s) {
  if (s.size() < 2 || s.size() > 3 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
      !std::isdigit(static_cast<unsigned char>(s[1])))
    return false;
  return s.size() == 2 || s[2] == 'L' || s[2] == 'R' || s[2] == 'C';
}

// Recognises the speed and level word of a route. N0450F350 has four speed digits, so the level
// letter is at index 5; M082F350 has three, so it is at index 4. Only the first digit of the level
// is looked at.
bool isSpeedLevel(const std::string& s) {
  // The furthest index read below is 6 (four digits, a letter, a digit), so seven characters keep
  // every access inside the string.
  if (s.size() < 7) return false;
  size_t digits = s[0] == 'M' ? 3 : 4;
  if (s[0] != 'N' && s[0] != 'M' && s[0] != 'K') return false;
  for (size_t i = 1; i <= digits; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  char lvl = s[digits + 1];
  return (lvl == 'A' || lvl == 'F' || lvl == 'M' || lvl == 'S') &&
         std::isdigit(static_cast<unsigned char>(s[digits + 2]));
}

// The letters of a procedure name before its digit: KARIS3 -> KARIS.
std::string baseOf(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  return name.substr(0, i);
}

// The min and max stop the value on the target instead of letting it swing past; the step must not
// be negative.
double approach(double value, double target, double step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

// Takes the shorter way round by bringing the difference into -180 up to 180. From 350 to 10 it is
// (10 - 350 + 540) mod 360 - 180 = 20, a right turn through north, so a rate of 3 gives 353. An
// exactly opposite target gives -180 and turns left. Both angles are expected within 0 to 360.
double turnToward(double heading, double target, double rate) {
  double diff = std::fmod(target - heading + 540.0, 360.0) - 180.0;
  if (std::fabs(diff) <= rate) return std::fmod(target + 360.0, 360.0);
  return std::fmod(heading + (diff > 0 ? rate : -rate) + 360.0, 360.0);
}

}  // namespace

const char* phaseName(Phase phase) {
  switch (phase) {
    case Phase::Prefiled: return "prefiled";
    case Phase::Stand: return "stand";
    case Phase::Pushback: return "pushback";
    case Phase::Taxi: return "taxi";
    case Phase::Holding: return "holding";
    case Phase::TakeoffRoll: return "takeoff";
    case Phase::Climb: return "climb";
    case Phase::Inbound: return "inbound";
    case Phase::LandingRoll: return "landing";
    case Phase::Vacated: return "vacated";
    case Phase::Gone: return "gone";
  }
  // Reached by a value without a case above; an empty string can still be printed, where null
  // could not.
  return "";
}

// Haversine formula, which stays accurate over the very short distances of taxiing, where one
// based on the arc cosine loses digits.
double distanceNm(double lat1, double lon1, double lat2, double lon2) {
  double dlat = rad(lat2 - lat1), dlon = rad(lon2 - lon1);
  double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
             std::cos(rad(lat1)) * std::cos(rad(lat2)) * std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * kEarthNm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// The initial great circle course in degrees, 0 for north and 90 for east. It changes along the
// way, so move works it out again each second.
double bearingDeg(double lat1, double lon1, double lat2, double lon2) {
  double y = std::sin(rad(lon2 - lon1)) * std::cos(rad(lat2));
  double x = std::cos(rad(lat1)) * std::sin(rad(lat2)) - std::sin(rad(lat1)) * std::cos(rad(lat2)) * std::cos(rad(lon2 - lon1));
  return std::fmod(deg(std::atan2(y, x)) + 360.0, 360.0);
}

// Overwrites the position in place. Both start angles are read before either is written, since the
// new longitude still depends on the old latitude.
void moveAlong(double& lat, double& lon, double bearing, double nm) {
  double d = nm / kEarthNm, b = rad(bearing), p1 = rad(lat), l1 = rad(lon);
  double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
  double l2 = l1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
  lat = deg(p2);
  // Wraps across the date line: 181 becomes (181 + 540) mod 360 - 180 = -179.
  lon = std::fmod(deg(l2) + 540.0, 360.0) - 180.0;
}

Host::Host() {
  me.callsign = "CYWG_TWR";
  me.name = "Simulator";
  me.frequency = 118.3;
  theHost = this;
}

Host::~Host() {
  // Unloading comes before the pointer is cleared, so plug-in code that runs on exit can still
  // reach this host through current().
  unload();
  if (theHost == this) theHost = nullptr;
}

Host* Host::current() { return theHost; }

// The pointer goes into the flights vector, so it must not be kept across a tick, which may add or
// erase flights and move the rest.
Flight* Host::find(const std::string& callsign) {
  for (Flight& f : flights)
    if (f.callsign == callsign) return &f;
  return nullptr;
}

// The hint is only a guess: bounds and id are checked before use, so a position made stale by an
// erase costs a full search and never yields the wrong flight.
Flight* Host::findId(int id) {
  // Walks ask for the flights in order, so the one after the last found comes first.
  for (size_t i : {findHint, findHint + 1})
    if (i < flights.size() && flights[i].id == id) {
      findHint = i;
      return &flights[i];
    }
  for (size_t i = 0; i < flights.size(); ++i)
    if (flights[i].id == id) {
      findHint = i;
      return &flights[i];
    }
  return nullptr;
}

Airport* Host::airport(const std::string& icao) {
  for (Airport& a : airports)
    if (a.icao == icao) return &a;
  return nullptr;
}

const std::string* Host::alias(const std::string& name) const {
  for (const auto& a : aliases)
    if (a.first == name) return &a.second;
  return nullptr;
}

// Each element holds indexes rather than pointers: the runway's place within its airport and the
// airport's place for runways, or the procedure's place and 0 for SIDs and STARs. Changing the
// order of those vectors would make elements already handed out mean something else. Other types
// give an empty list.
std::vector<Host::Element> Host::elements(int type) const {
  std::vector<Element> out;
  if (type == EuroScopePlugIn::SECTOR_ELEMENT_RUNWAY) {
    for (size_t a = 0; a < airports.size(); ++a)
      for (size_t r = 0; r < airports[a].runways.size(); ++r)
        out.push_back({type, static_cast<int>(r), static_cast<int>(a)});
  } else if (type == EuroScopePlugIn::SECTOR_ELEMENT_SID || type == EuroScopePlugIn::SECTOR_ELEMENT_STAR) {
    for (size_t p = 0; p < procedures.size(); ++p)
      if (procedures[p].kind == type) out.push_back({type, static_cast<int>(p), 0});
  }
  return out;
}

const RunwayEnd* Host::runwayEnd(const std::string& icao, const std::string& name) const {
  for (const Airport& a : airports)
    if (a.icao == icao)
      for (const Runway& r : a.runways)
        for (const RunwayEnd& e : r.ends)
          if (e.name == name) return &e;
  return nullptr;
}

// Prefers the first end flagged for the wanted direction and otherwise falls back to the first end
// listed. Null therefore means that the airport is unknown or has no runway ends, not that none is
// active.
const RunwayEnd* Host::activeEnd(const std::string& icao, bool departure) const {
  const RunwayEnd* any = nullptr;
  for (const Airport& a : airports)
    if (a.icao == icao)
      for (const Runway& r : a.runways)
        for (const RunwayEnd& e : r.ends) {
          if (departure ? e.dep : e.arr) return &e;
          if (!any) any = &e;
        }
  return any;
}

// EuroScope works the SID and departure runway out of the route's first words, the STAR and
// arrival runway out of its last: "KARIS3/36 ..." names both; a bare SID name takes the active
// runway; a first fix with a SID of its name on the active runway gets that SID.
void Host::deriveFromRoute(Flight& f) const {
  // The four results are cleared before anything is derived, so nothing from an earlier route
  // survives if the new one names less.
  auto list = words(f.route);
  f.sid.clear();
  f.depRwy.clear();
  f.star.clear();
  f.arrRwy.clear();
  auto procFor = [&](int kind, const std::string& apt, const std::string& name) -> const Procedure* {
    for (const Procedure& p : procedures)
      if (p.kind == kind && p.airport == apt && p.name == name) return &p;
    return nullptr;
  };
  auto serves = [&](int kind, const std::string& apt, const std::string& name, const std::string& rwy) {
    for (const Procedure& p : procedures)
      if (p.kind == kind && p.airport == apt && p.name == name && p.runway == rwy) return true;
    return false;
  };
  auto byBase = [&](int kind, const std::string& apt, const std::string& fix, const std::string& rwy) -> std::string {
    for (const Procedure& p : procedures)
      if (p.kind == kind && p.airport == apt && p.runway == rwy && baseOf(p.name) == fix) return p.name;
    return "";
  };
  // Departure side.
  size_t i = 0;
  // Steps over words that come before the first fix. In "CYWG N0450F350 KARIS3/36 ..." i ends at
  // 2, on the word that names the SID and runway.
  if (i < list.size() && list[i] == f.origin) ++i;
  if (i < list.size() && isSpeedLevel(list[i])) ++i;
  const int SID = EuroScopePlugIn::SECTOR_ELEMENT_SID, STAR = EuroScopePlugIn::SECTOR_ELEMENT_STAR;
  const RunwayEnd* dep = activeEnd(f.origin, true);
  if (i < list.size()) {
    const std::string& w = list[i];
    size_t slash = w.find('/');
    if (slash != std::string::npos && slash > 0 && isRunwayName(w.substr(slash + 1))) {
      std::string left = w.substr(0, slash);
      f.depRwy = w.substr(slash + 1);
      // "CYWG/36" names only a runway, so the SID stays empty.
      if (left != f.origin) f.sid = left;
    } else if (const Procedure* p = procFor(SID, f.origin, w)) {
      f.sid = w;
      // One SID may be listed for several runways. The active one wins if the SID serves it,
      // otherwise the runway of the first listing is taken.
      f.depRwy = (dep && serves(SID, f.origin, w, dep->name)) ? dep->name : p->runway;
    } else if (dep) {
      f.depRwy = dep->name;
      f.sid = byBase(SID, f.origin, w, dep->name);
    }
  } else if (dep) {
    f.depRwy = dep->name;
  }
  // Arrival side.
  const RunwayEnd* arr = activeEnd(f.dest, false);
  size_t n = list.size();
  // The comparison with i keeps the departure word from being dropped when it equals the
  // destination.
  if (n > i && list[n - 1] == f.dest) --n;
  // The arrival word is the last one, unless it is also the departure word.
  if (n > i + 1) {
    const std::string& w = list[n - 1];
    size_t slash = w.find('/');
    if (slash != std::string::npos && slash > 0 && isRunwayName(w.substr(slash + 1))) {
      std::string left = w.substr(0, slash);
      f.arrRwy = w.substr(slash + 1);
      if (left != f.dest) f.star = left;
    } else if (const Procedure* p = procFor(STAR, f.dest, w)) {
      f.star = w;
      f.arrRwy = (arr && serves(STAR, f.dest, w, arr->name)) ? arr->name : p->runway;
    } else if (arr) {
      f.arrRwy = arr->name;
      f.star = byBase(STAR, f.dest, w, arr->name);
    }
  } else if (arr) {
    f.arrRwy = arr->name;
  }
}

// Scratch pad texts that are orders change the clearance flag or the ground state. The text
// is shown as written until the next text replaces it.
bool Host::applyScratchPad(Flight& f, const std::string& text) {
  f.scratch = text;
  if (text == "CLEA") f.clearance = true;
  else if (text == "NOTC") f.clearance = false;
  else if (text == "NSTS") f.ground.clear();
  else if (text == "ST-UP" || text == "PUSH" || text == "TAXI" || text == "DEPA") f.ground = text;
  // Any other text is accepted too and changes only the pad. Orders must match exactly, in
  // capitals.
  return true;
}

// Replaces $ variables with values of the selected flight in a single pass, so a $ inside an
// inserted value is not expanded again. With no flight selected the known variables become empty.
std::string Host::expandAlias(const std::string& text) const {
  const Flight* f = nullptr;
  for (const Flight& x : flights)
    if (x.id == aselId) f = &x;
  auto value = [&](const std::string& var, bool& known) -> std::string {
    known = true;
    if (var == "aircraft") return f ? f->callsign : "";
    if (var == "dep") return f ? f->origin : "";
    if (var == "arr") return f ? f->dest : "";
    if (var == "squawk") return f ? f->squawk : "";
    if (var == "type") {
      if (!f) return "";
      // The designator: the first part longer than one letter of "H/B744/L".
      std::string cur;
      std::istringstream in(f->acType);
      while (std::getline(in, cur, '/'))
        if (cur.size() > 1) return cur;
      return f->acType;
    }
    if (var == "alt") {
      if (!f) return "";
      // A final altitude wins over the filed level. 35000 is written as FL350, while 17000 stays
      // "17000".
      int alt = f->finalAlt > 0 ? f->finalAlt : f->rfl;
      if (alt >= 18000) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "FL%03d", alt / 100);
        return buf;
      }
      return std::to_string(alt);
    }
    if (var == "route") return f ? f->route : "";
    if (var == "sid") return f ? f->sid : "";
    if (var == "star") return f ? f->star : "";
    if (var == "deprwy") return f ? f->depRwy : "";
    if (var == "arrrwy") return f ? f->arrRwy : "";
    if (var == "cfl") return f ? std::to_string(f->cfl) : "";
    known = false;
    return "";
  };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '$') {
      // The name runs as far as letters and digits go, so $deprwy is read whole and not as $dep
      // followed by "rwy".
      size_t j = i + 1;
      while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
      std::string var = text.substr(i + 1, j - i - 1);
      for (char& c : var) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      bool known = false;
      std::string v = value(var, known);
      if (known) {
        out += v;
        i = j;
        continue;
      }
    }
    // An unknown name falls through to here: its $ is copied and the scan goes on with the next
    // character, leaving the text as typed.
    out += text[i++];
  }
  return out;
}

void Host::plugInCreated(int compatibilityCode, const std::string& name) {
  plugInCompatibility = compatibilityCode;
  plugInName = name;
}

// Succeeds only if init hands back an object. Until it returns, plugIn_ stays null, so the host
// makes no calls into a plug-in that is still being built.
bool Host::load(InitFn init, ExitFn exitFn, std::string& error) {
  if (plugIn_) {
    error = "a plug-in is already loaded";
    return false;
  }
  if (!init || !exitFn) {
    error = "the plug-in lacks EuroScopePlugInInit or EuroScopePlugInExit";
    return false;
  }
  EuroScopePlugIn::CPlugIn* made = nullptr;
  try {
    init(&made);
  } catch (...) {
    ++escapedExceptions;
    // An object handed over before the throw is not used; the load counts as failed.
    made = nullptr;
  }
  if (!made) {
    error = "EuroScopePlugInInit gave no plug-in object";
    // The exit function runs even after a failed start, giving the plug-in a chance to release
    // what it had set up.
    try {
      exitFn();
    } catch (...) {
      ++escapedExceptions;
    }
    return false;
  }
  plugIn_ = made;
  exit_ = exitFn;
  // Unlike exit_, these two are not cleared by unload, so the last loaded pair stays known
  // afterwards.
  lastInit_ = init;
  lastExit_ = exitFn;
  return true;
}

// Hands the host an object that has no exit function. The host then owns it, and unload destroys
// it directly.
void Host::attach(EuroScopePlugIn::CPlugIn* plugIn) {
  unload();
  plugIn_ = plugIn;
  exit_ = nullptr;
}

void Host::unload() {
  if (!plugIn_) return;
  EuroScopePlugIn::CPlugIn* p = plugIn_;
  // Cleared before the exit code runs, so a nested unload returns at once and no callback goes to
  // an object being torn down.
  plugIn_ = nullptr;
  try {
    if (exit_) exit_();
    else plugInCalls::destroy(p);
  } catch (...) {
    ++escapedExceptions;
  }
  exit_ = nullptr;
}

void Host::step(int seconds) {
  for (int i = 0; i < seconds; ++i) tick();
}

// The order matters: flights join before events run, so an event set for the second of arrival
// still takes effect, and gone flights are removed before notices go out.
void Host::tick() {
  ++clock_;
  for (size_t i = 0; i < waiting.size();) {
    if (waiting[i].appearAt <= clock_) {
      flights.push_back(std::move(waiting[i]));
      // Erasing shifts the next flight into place i, so i advances only when nothing was removed.
      waiting.erase(waiting.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  runEvents();
  for (Flight& f : flights) move(f);
  for (size_t i = 0; i < flights.size();) {
    if (flights[i].phase == Phase::Gone) {
      // Comes before the erase because the plug-in is given a handle to a flight that must still
      // exist.
      disconnect(flights[i]);
      flights.erase(flights.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  std::vector<std::pair<int, int>> told;
  // Notices raised by the callbacks below land in the emptied list and wait for the next second,
  // so the loop does not change under itself and cannot feed itself endlessly.
  told.swap(notices);
  for (const auto& [id, what] : told) {
    Flight* f = findId(id);
    // The flight may have left since the notice was queued. Without a plug-in the notices are
    // dropped, not saved up.
    if (!f || !plugIn_) continue;
    try {
      if (what == 0) plugInCalls::flightDataUpdate(plugIn_, handleOf(*f));
      else plugInCalls::assignedDataUpdate(plugIn_, handleOf(*f), what);
    } catch (...) {
      ++escapedExceptions;
    }
  }
  if (plugIn_) {
    try {
      // The counter goes up even if the call throws, and it stands still while no plug-in is
      // loaded.
      plugInCalls::timer(plugIn_, counter_++);
    } catch (...) {
      ++escapedExceptions;
    }
  }
}

void Host::disconnect(Flight& f) {
  // The selection is dropped even when no plug-in is loaded, so aliases do not look for a departed
  // flight.
  if (aselId == f.id) aselId = 0;
  if (!plugIn_) return;
  try {
    plugInCalls::flightDisconnect(plugIn_, handleOf(f));
  } catch (...) {
    ++escapedExceptions;
  }
}

// An event fires only in the second equal to its time: one set for 5 on a flight that appears at
// 10 is passed over. Error text from a change is discarded.
void Host::runEvents() {
  for (Flight& f : flights)
    for (const Event& e : f.events)
      if (e.at == clock_) {
        std::string ignored;
        applyFlightJson(f, e.change, ignored);
      }
}

// Phases should change through here, since move counts phaseTime up from 0 to measure pushback and
// the stay after landing.
void Host::setPhase(Flight& f, Phase p) {
  f.phase = p;
  f.phaseTime = 0;
}

// One second of a flight's life.
void Host::move(Flight& f) {
  ++f.phaseTime;
  // The assigned code reaches the transponder late, as if the pilot had to dial it: with a delay
  // of 3 it shows in the third second.
  if (f.squawkDelay > 0 && --f.squawkDelay == 0 && !f.squawk.empty()) f.liveSquawk = f.squawk;
  const Airport* origin = airport(f.origin);
  const Airport* dest = airport(f.dest);
  double elevOrigin = origin ? origin->elevation : 0, elevDest = dest ? dest->elevation : 0;
  auto forward = [&](double nm) { moveAlong(f.lat, f.lon, f.heading, nm); };

  switch (f.phase) {
    case Phase::Prefiled:
      // A connectAt of 0 leaves the flight prefiled for good, as far as time is concerned.
      if (f.connectAt > 0 && clock_ >= f.connectAt) {
        f.hasTarget = true;
        setPhase(f, f.arrival ? Phase::Inbound : Phase::Stand);
      }
      return;
    case Phase::Stand:
      f.gs = 0;
      f.alt = elevOrigin;
      if (f.ground == "PUSH") setPhase(f, Phase::Pushback);
      else if (f.ground == "TAXI" || f.ground == "DEPA") setPhase(f, Phase::Taxi);
      return;
    case Phase::Pushback:
      if (f.ground == "TAXI" || f.ground == "DEPA") {
        setPhase(f, Phase::Taxi);
        return;
      }
      // Backwards off the stand for about 40 seconds, then wait for taxi.
      if (f.phaseTime <= 40) {
        f.gs = 3;
        // 3 knots for 40 seconds is about 0.033 nm. The heading is kept, so the aircraft moves
        // tail first.
        moveAlong(f.lat, f.lon, std::fmod(f.heading + 180.0, 360.0), 3.0 / 3600.0);
      } else {
        f.gs = 0;
      }
      return;
    case Phase::Taxi: {
      const RunwayEnd* end = runwayEnd(f.origin, f.depRwy);
      // A runway name the airport does not have falls back to the active end; with no end at all
      // the aircraft waits where it is.
      if (!end) end = activeEnd(f.origin, true);
      if (!end) {
        f.gs = 0;
        return;
      }
      double d = distanceNm(f.lat, f.lon, end->lat, end->lon);
      f.gs = approach(f.gs, d < 0.1 ? 8 : 18, 2);
      // Knots over 3600 is the distance of one second: 18 knots gives 0.005 nm.
      double stepNm = f.gs / 3600.0;
      f.heading = bearingDeg(f.lat, f.lon, end->lat, end->lon);
      // Within one step the aircraft is put exactly on the runway end; moving a full step instead
      // would overshoot and make it turn back and forth.
      if (d <= stepNm) {
        f.lat = end->lat;
        f.lon = end->lon;
        f.heading = end->heading;
        f.gs = 0;
        setPhase(f, Phase::Holding);
      } else {
        forward(stepNm);
      }
      return;
    }
    case Phase::Holding:
      f.gs = 0;
      // A DEPA given earlier, even on the stand, still counts here, so the takeoff follows without
      // a further order.
      if (f.ground == "DEPA") setPhase(f, Phase::TakeoffRoll);
      return;
    case Phase::TakeoffRoll:
      // From standstill the speed is 144 after 24 seconds and 150 after 25, which passes the 145
      // needed to climb.
      f.gs = std::min(160.0, f.gs + 6);
      forward(f.gs / 3600.0);
      if (f.gs >= 145) setPhase(f, Phase::Climb);
      return;
    case Phase::Climb: {
      // The cleared level comes first, then the filed one, then 10000 feet; 2400 feet a minute is
      // 40 in each second.
      double target = f.cfl > 0 ? f.cfl : (f.rfl > 0 ? f.rfl : 10000);
      f.alt = approach(f.alt, target, 2400.0 / 60.0);
      f.gs = approach(f.gs, f.alt < 10000 ? 250 : (f.tas > 0 ? f.tas : 420), 2);
      double fromOrigin = origin ? distanceNm(f.lat, f.lon, origin->lat, origin->lon) : 0;
      // Runway heading is held for the first 4 nm, then the turn is at most 3 degrees a second.
      // With an unknown origin the distance stays 0, so neither this turn nor the removal beyond
      // 200 nm happens.
      if (dest && fromOrigin > 4) f.heading = turnToward(f.heading, bearingDeg(f.lat, f.lon, dest->lat, dest->lon), 3);
      forward(f.gs / 3600.0);
      if (fromOrigin > 200) setPhase(f, Phase::Gone);
      return;
    }
    case Phase::Inbound: {
      const RunwayEnd* end = runwayEnd(f.dest, f.arrRwy);
      if (!end) end = activeEnd(f.dest, false);
      // Aims at the runway end, else at the airport, else at the aircraft's own position, which
      // makes the distance 0 and ends the approach at once.
      double tlat = end ? end->lat : (dest ? dest->lat : f.lat), tlon = end ? end->lon : (dest ? dest->lon : f.lon);
      double d = distanceNm(f.lat, f.lon, tlat, tlon);
      // 318 feet per nautical mile is about a three degree slope, so 10 nm out the profile is 3180
      // feet above the field.
      double profile = elevDest + std::min(d * 318.0, f.rfl > 0 ? static_cast<double>(f.rfl) : 36000.0);
      // A cleared level acts as a floor until touchdown, where the altitude is set to the field's.
      if (f.cfl > 0) profile = std::max(profile, static_cast<double>(f.cfl));
      // The inner min keeps an aircraft below the profile level until the slope comes down to it,
      // so an arrival never climbs.
      f.alt = approach(f.alt, std::min(f.alt, profile), 3000.0 / 60.0);
      double speed = d > 40 ? 280 : d > 15 ? 210 : d > 5 ? 170 : 140;
      f.gs = approach(f.gs, speed, 2);
      f.heading = bearingDeg(f.lat, f.lon, tlat, tlon);
      double stepNm = f.gs / 3600.0;
      if (d <= stepNm) {
        f.lat = tlat;
        f.lon = tlon;
        f.alt = elevDest;
        if (end) f.heading = end->heading;
        setPhase(f, Phase::LandingRoll);
      } else {
        forward(stepNm);
      }
      return;
    }
    case Phase::LandingRoll:
      f.alt = elevDest;
      // From 140 knots it takes 32 seconds to slow to 15, after which the aircraft steps aside and
      // stops.
      f.gs = std::max(15.0, f.gs - 4);
      forward(f.gs / 3600.0);
      if (f.gs <= 15) {
        // Off the runway to the right.
        moveAlong(f.lat, f.lon, std::fmod(f.heading + 90.0, 360.0), 0.05);
        f.gs = 0;
        setPhase(f, Phase::Vacated);
      }
      return;
    case Phase::Vacated:
      f.gs = 0;
      // Counted from leaving the runway; 0 keeps the aircraft there.
      if (f.goneAfter > 0 && f.phaseTime >= f.goneAfter) setPhase(f, Phase::Gone);
      return;
    case Phase::Gone:
      return;
  }
}

// Returns "plugin" or "host" for whoever handled the line, and an empty string for a blank or
// unknown one.
std::string Host::typeLine(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  line = line.substr(start);
  if (plugIn_) {
    bool taken = false;
    try {
      // The plug-in sees the line as typed, before any alias, so its commands win over an alias of
      // the same name. If it throws, the line counts as not taken.
      taken = plugInCalls::command(plugIn_, line.c_str());
    } catch (...) {
      ++escapedExceptions;
    }
    if (taken) return "plugin";
  }
  auto list = words(line);
  std::string command = list[0];
  std::string rest = line.substr(command.size());
  bool expanded = false;
  if (const std::string* value = alias(command)) {
    expanded = true;
    // The typed remainder is expanded along with the alias text, so variables work in both. The
    // result is not looked up as an alias again and is not offered to the plug-in.
    line = expandAlias(*value + rest);
    consoleLog.push_back(line);
    list = words(line);
    if (list.empty()) return "host";
    command = list[0];
  }
  std::string lower = command;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == ".msg" && list.size() >= 2) {
    // The search starts after the command so that a short recipient is not found inside it: in
    // ".msg m hi" it finds the m at index 5, leaving "hi". Cutting the line instead of joining
    // words keeps the spacing within the message.
    size_t at = line.find(list[1], command.size()) + list[1].size();
    std::string text = line.substr(at);
    size_t s = text.find_first_not_of(' ');
    text = s == std::string::npos ? "" : text.substr(s);
    sentMessages.emplace_back(list[1], text);
    if (print) print("-> " + list[1] + ": " + text);
    return "host";
  }
  // An alias that expands to anything but a message is still handled: its text is in consoleLog.
  if (expanded) return "host";
  if (print) print("Unknown command: " + command);
  return "";
}

}  // namespace tavrin::sim
