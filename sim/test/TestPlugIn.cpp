// A small plug-in that drives the host the way a plug-in does: it walks the host's lists,
// calls its setters and shows what it found. Lines typed as ".simtest ..." go to it.
#include <EuroScopePlugIn.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

using namespace EuroScopePlugIn;

namespace {

class SimTestPlugIn : public CPlugIn {
 public:
  SimTestPlugIn() : CPlugIn(COMPATIBILITY_CODE, "SimTest", "1.0", "Tavrin", "Tavrin") {
    say("loaded");
  }
  ~SimTestPlugIn() override = default;

  bool OnCompileCommand(const char* line) override {
    std::istringstream in(line ? line : "");
    std::string word, what;
    in >> word >> what;
    if (word != ".simtest") return false;
    if (what == "timers") {
      say("timers " + std::to_string(timers_));
    } else if (what == "walk") {
      int flights = 0, controllers = 0, runways = 0, sids = 0, stars = 0;
      for (CFlightPlan f = FlightPlanSelectFirst(); f.IsValid(); f = FlightPlanSelectNext(f)) ++flights;
      for (CController c = ControllerSelectFirst(); c.IsValid(); c = ControllerSelectNext(c)) ++controllers;
      SelectActiveSectorfile();
      for (CSectorElement e = SectorFileElementSelectFirst(SECTOR_ELEMENT_RUNWAY); e.IsValid();
           e = SectorFileElementSelectNext(e, SECTOR_ELEMENT_RUNWAY))
        ++runways;
      for (CSectorElement e = SectorFileElementSelectFirst(SECTOR_ELEMENT_SID); e.IsValid();
           e = SectorFileElementSelectNext(e, SECTOR_ELEMENT_SID))
        ++sids;
      for (CSectorElement e = SectorFileElementSelectFirst(SECTOR_ELEMENT_STAR); e.IsValid();
           e = SectorFileElementSelectNext(e, SECTOR_ELEMENT_STAR))
        ++stars;
      CController me = ControllerMyself();
      say("flights " + std::to_string(flights) + " controllers " + std::to_string(controllers) + " runways " +
          std::to_string(runways) + " sids " + std::to_string(sids) + " stars " + std::to_string(stars) + " me " +
          (me.IsValid() && me.GetCallsign() ? me.GetCallsign() : "-") + " connection " +
          std::to_string(GetConnectionType()));
    } else if (what == "show") {
      std::string cs;
      in >> cs;
      CFlightPlan f = FlightPlanSelect(cs.c_str());
      if (!f.IsValid()) {
        say("no flight " + cs);
      } else {
        CRadarTarget rt = f.GetCorrelatedRadarTarget();
        const char* sq = f.GetControllerAssignedData().GetSquawk();
        say(std::string(f.GetCallsign() ? f.GetCallsign() : "(null)") + " squawk " + (sq ? sq : "(null)") + " sid " +
            text(f.GetFlightPlanData().GetSidName()) + " rwy " + text(f.GetFlightPlanData().GetDepartureRwy()) +
            " ground " + text(f.GetGroundState()) + " radar " + (rt.IsValid() ? "yes" : "no"));
      }
    } else if (what == "squawk" || what == "route" || what == "pad") {
      std::string cs, value;
      in >> cs;
      std::getline(in, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      CFlightPlan f = FlightPlanSelect(cs.c_str());
      bool ok = false;
      if (what == "squawk") {
        ok = f.GetControllerAssignedData().SetSquawk(value.c_str());
      } else if (what == "route") {
        CFlightPlanData d = f.GetFlightPlanData();
        ok = d.SetRoute(value.c_str()) && d.AmendFlightPlan();
      } else {
        // An order through the scratch pad, with the shown text restored.
        CFlightPlanControllerAssignedData a = f.GetControllerAssignedData();
        std::string saved = text(a.GetScratchPadString());
        ok = a.SetScratchPadString(value.c_str());
        a.SetScratchPadString(saved.c_str());
      }
      say(what + (ok ? " ok" : " refused"));
    } else if (what == "pdc") {
      std::string cs, value;
      in >> cs;
      std::getline(in, value);
      CFlightPlan f = FlightPlanSelect(cs.c_str());
      SetASELAircraft(f);
      AddAlias(".pdc", (".msg $aircraft" + value).c_str());
      say("pdc set");
    } else {
      say("unknown");
    }
    return true;
  }

  void OnTimer(int) override { ++timers_; }

 private:
  static std::string text(const char* s) { return s ? s : ""; }
  void say(const std::string& s) { DisplayUserMessage("SimTest", "SimTest", s.c_str(), true, true, false, false, false); }
  int timers_ = 0;
};

SimTestPlugIn* instance = nullptr;

}  // namespace

#if defined(_WIN32)
#define SIMTEST_EXPORT
#else
#define SIMTEST_EXPORT __attribute__((visibility("default")))
#endif

SIMTEST_EXPORT void EuroScopePlugInInit(EuroScopePlugIn::CPlugIn** made) {
  instance = new SimTestPlugIn();
  *made = instance;
}

SIMTEST_EXPORT void EuroScopePlugInExit() {
  delete instance;
  instance = nullptr;
}
