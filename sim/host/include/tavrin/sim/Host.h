// The EuroScope simulator's host: the world the plug-in sees (flights, sector file,
// controllers, the own login), the traffic that moves in it, and the plug-in it drives.
// Everything here runs on one thread, the host's, which also calls the plug-in.
#pragma once
#include <EuroScopePlugIn.h>

#include <functional>
#include <string>
#include <vector>

#include "tavrin/sim/Json.h"

namespace tavrin::sim {

struct RunwayEnd {
  std::string name;  // "36", "13L"
  double lat = 0, lon = 0;  // threshold
  int heading = 0;   // true course along the runway from this threshold
  bool dep = false, arr = false;
};

struct Runway {
  RunwayEnd ends[2];
};

struct Airport {
  std::string icao, name;
  double lat = 0, lon = 0;
  int elevation = 0;  // feet
  std::vector<Runway> runways;
};

struct Procedure {
  int kind = EuroScopePlugIn::SECTOR_ELEMENT_SID;  // SID or STAR element type
  std::string airport, runway, name;
};

struct Controller {
  std::string callsign, name;
  double frequency = 199.998;
  bool isController = true;
  int rating = 5, facility = 4;
};

// Where a flight is in its life.
enum class Phase {
  Prefiled,     // flight plan only, the pilot is not connected yet
  Stand,        // at the stand: waits for start-up, push-back or taxi
  Pushback,
  Taxi,         // to the departure runway, under 30 kt
  Holding,      // at the runway, waits for the take-off order (DEPA)
  TakeoffRoll,
  Climb,
  Inbound,      // arrival on its straight line to the runway
  LandingRoll,
  Vacated,      // off the runway, parked
  Gone,
};
TAVRIN_SIM_API const char* phaseName(Phase phase);

// One scripted change of a flight at a scenario time (seconds).
struct Event {
  int at = 0;
  Json change;  // the same members the control interface takes for a flight
};

struct Flight {
  int id = 0;
  std::string callsign, pilot;
  bool arrival = false;
  // Filed plan.
  std::string origin, dest, alternate, planType = "I", acType, acInfo, route, remarks, etd;
  char wtc = 'M', engine = 'J', cap = 'L';
  int tas = 0, rfl = 0;
  // Worked out from the route.
  std::string sid, star, depRwy, arrRwy;
  // A route set with SetRoute and not yet amended.
  std::string newRoute;
  bool routePending = false;
  // Controller-assigned data.
  std::string squawk, scratch;
  int cfl = 0, finalAlt = 0, hdg = 0, speed = 0, mach = 0;
  std::string ground;  // "", "ST-UP", "PUSH", "TAXI", "DEPA"
  bool clearance = false;
  std::string tracker;
  // Radar target.
  bool hasTarget = true;
  double lat = 0, lon = 0;
  double alt = 0;     // pressure altitude, feet
  double gs = 0;      // knots
  double heading = 0;
  std::string liveSquawk = "2000";
  int squawkDelay = -1;  // seconds until the pilot dials the assigned code
  // Traffic.
  Phase phase = Phase::Stand;
  int phaseTime = 0;    // seconds in this phase
  int connectAt = 0;    // a prefiled flight connects at this scenario time
  int appearAt = 0;     // the flight plan appears at this scenario time
  int goneAfter = 0;
  std::vector<Event> events;
};

// A message a plug-in showed with DisplayUserMessage.
struct UserMessage {
  std::string handler, sender, text;
  bool showHandler = false, markUnread = false, overrideBusy = false, flash = false, confirm = false;
};

// Faults a test can switch on.
struct Faults {
  bool selectOther = false;    // FlightPlanSelect answers a flight with another callsign
  bool nullTexts = false;      // text getters answer null
  bool refuseSetters = false;  // every setter answers false
  bool throwInHostCalls = false;  // walks and selections throw
};

class TAVRIN_SIM_API Host {
 public:
  using InitFn = void (*)(EuroScopePlugIn::CPlugIn**);
  using ExitFn = void (*)();

  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host of this process (the plug-in's calls go to it), or null.
  static Host* current();

  // Scenario files (format in docs/simulator.md). Returns false and a reason on error.
  bool loadScenario(const std::string& path, std::string& error);
  // `folder` is where a scenario's "ese" file name is looked up.
  bool loadScenarioText(const std::string& json, std::string& error, const std::string& folder = "");
  // Adds the SIDs and STARs of a sector extension file's [SIDSSTARS] section.
  int importEse(const std::string& text);

  // The plug-in. `load` calls init; `unload` calls exit (or deletes an attached object).
  bool load(InitFn init, ExitFn exit, std::string& error);
  void attach(EuroScopePlugIn::CPlugIn* plugIn);  // the host takes ownership
  void unload();
  EuroScopePlugIn::CPlugIn* plugIn() const { return plugIn_; }
  // Called by CPlugIn's constructor.
  void plugInCreated(int compatibilityCode, const std::string& name);
  std::string plugInName;
  int plugInCompatibility = 0;
  // Exceptions that left a plug-in callback (a host would crash; we count them).
  int escapedExceptions = 0;

  // One second of host time: traffic moves, scripted events run, the plug-in's timer fires.
  void tick();
  void step(int seconds);
  int clock() const { return clock_; }

  // A console line: the plug-in first, then the host's own commands (aliases, .msg).
  // Answers "plugin", "host" or "" (nobody took it).
  std::string typeLine(const std::string& line);

  // Where message lines go ("[Tavrin] text"); by default nowhere.
  std::function<void(const std::string&)> print;

  // The control interface: one request, answered with a status and a JSON document.
  std::pair<int, std::string> control(const std::string& method, const std::string& path,
                                      const std::string& body);

  // The world.
  std::vector<Airport> airports;
  std::vector<Procedure> procedures;
  std::vector<Controller> controllers;
  std::vector<Flight> flights;
  Controller me;
  bool meValid = true;
  int connection = EuroScopePlugIn::CONNECTION_TYPE_DIRECT;
  Faults faults;

  // What the plug-in did.
  std::vector<UserMessage> messages;
  std::vector<std::pair<std::string, std::string>> aliases;
  std::vector<std::pair<std::string, std::string>> sentMessages;  // .msg: to, text
  std::vector<std::string> consoleLog;  // every line the host handled itself
  int aselId = 0;
  std::vector<Flight> waiting;  // flights whose plan appears later (appearAt)

  Flight* find(const std::string& callsign);
  Flight* findId(int id);
  size_t findHint = 0;  // index of the flight findId found last
  Airport* airport(const std::string& icao);
  const std::string* alias(const std::string& name) const;

  // Host rules the plug-in relies on.
  void deriveFromRoute(Flight& f) const;
  bool applyScratchPad(Flight& f, const std::string& text);
  std::string expandAlias(const std::string& text) const;

  // Changes made through the plug-in's setters are told to it on the next timer call, not
  // from inside its own call: flight id and what changed (0 for the flight plan data).
  std::vector<std::pair<int, int>> notices;

  // The plug-in's handle of a flight.
  EuroScopePlugIn::CFlightPlan handleOf(const Flight& f) const;

  // Adds or changes a flight from JSON members; false and a reason when a value is bad.
  bool applyFlightJson(Flight& f, const Json& j, std::string& error);
  Json flightJson(const Flight& f) const;
  Json stateJson() const;

  // Sector file elements as the plug-in walks them: runways, then per kind.
  struct Element {
    int type = 0;
    int index = 0;  // into airports[a].runways or procedures
    int airportIndex = 0;
  };
  std::vector<Element> elements(int type) const;

  // The plug-in's view of the host's texts (null when texts are faulted).
  const char* text(const std::string& s) const { return faults.nullTexts ? nullptr : s.c_str(); }

 private:
  void move(Flight& f);
  void runEvents();
  void setPhase(Flight& f, Phase p);
  const RunwayEnd* runwayEnd(const std::string& icao, const std::string& name) const;
  const RunwayEnd* activeEnd(const std::string& icao, bool departure) const;
  void disconnect(Flight& f);

  EuroScopePlugIn::CPlugIn* plugIn_ = nullptr;
  ExitFn exit_ = nullptr;
  // The entry points of the last plug-in loaded, for loading it again after an unload.
  InitFn lastInit_ = nullptr;
  ExitFn lastExit_ = nullptr;
  int clock_ = 0;
  int counter_ = 0;
  int nextId_ = 1;
};

// Great-circle helpers, nautical miles and degrees.
TAVRIN_SIM_API double distanceNm(double lat1, double lon1, double lat2, double lon2);
TAVRIN_SIM_API double bearingDeg(double lat1, double lon1, double lat2, double lon2);
TAVRIN_SIM_API void moveAlong(double& lat, double& lon, double bearing, double nm);

}  // namespace tavrin::sim
