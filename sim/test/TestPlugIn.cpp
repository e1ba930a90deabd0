// A small plug-in that drives the host the way a plug-in does: it walks the host's lists,
// calls its setters and shows what it found. Lines typed as ".simtest ..." go to it.
// Freestanding (our declaration only), so that on Windows it is built in the host's
// Microsoft C++ ABI as a EuroScope plug-in is.
#include <EuroScopePlugIn.h>

using namespace EuroScopePlugIn;

namespace {

// Stops at the first difference or at the end of a, so the last comparison is true only when both
// texts end together: "pad" against "pads" stops at a terminator and an 's' and gives false.
// Neither pointer may be null.
bool same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A message being put together; longer texts are cut.
class Text {
 public:
  // A null text is written as "(null)", so a null answer from the host can be read in the message.
  // Characters beyond 500 are dropped without notice, and the terminator is rewritten after each
  // append.
  Text& operator<<(const char* s) {
    for (s = s ? s : "(null)"; *s && size_ < kMax; ++s) buffer_[size_++] = *s;
    buffer_[size_] = '\0';
    return *this;
  }
  Text& operator<<(int n) {
    // Ten digits are the most a 32-bit value needs. They are gathered lowest first and so are
    // written out backwards below.
    char digits[12];
    int count = 0;
    // The sign is removed in unsigned arithmetic because the lowest int has no positive
    // counterpart: -2147483648 becomes 2147483648 here without overflowing.
    unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    // The loop runs once before it tests, so that 0 gives the digit "0" and not an empty text.
    do digits[count++] = static_cast<char>('0' + u % 10); while ((u /= 10) != 0);
    if (n < 0) *this << "-";
    char one[2] = {0, 0};
    while (count > 0) {
      one[0] = digits[--count];
      *this << one;
    }
    return *this;
  }
  const char* c_str() const { return buffer_; }

 private:
  static constexpr int kMax = 500;
  // One byte more than kMax, so the terminator still fits when 500 characters are stored.
  char buffer_[kMax + 1] = {};
  int size_ = 0;
};

// The next word of `line` (cut at blanks) into `word`; `line` moves past it.
void nextWord(const char*& line, Text& word) {
  while (*line && blank(*line)) ++line;
  char one[2] = {0, 0};
  // Stops on the blank after the word without consuming it. OnCompileCommand relies on this when
  // it passes on the rest of the line as a value.
  for (; *line && !blank(*line); ++line) {
    one[0] = *line;
    word << one;
  }
}

// Unlike the stream operator, this turns null into an empty text. An unset SID then shows as
// nothing, and a null scratch pad is saved as "" and not as the word "(null)".
const char* text(const char* s) { return s ? s : ""; }

class SimTestPlugIn : public CPlugIn {
 public:
  // The message is sent from the constructor, after the CPlugIn base is built, so each load of the
  // module leaves its own "loaded" line.
  SimTestPlugIn() : CPlugIn(COMPATIBILITY_CODE, "SimTest", "1.0", "Tavrin", "Tavrin") { say("loaded"); }
  ~SimTestPlugIn() override = default;
  SimTestPlugIn(const SimTestPlugIn&) = delete;
  SimTestPlugIn& operator=(const SimTestPlugIn&) = delete;

  bool OnCompileCommand(const char* line) override {
    const char* rest = line ? line : "";
    Text word, what;
    nextWord(rest, word);
    nextWord(rest, what);
    // False leaves the line to the host. Once the first word is ".simtest" the line counts as
    // taken, even when the second word is unknown.
    if (!same(word.c_str(), ".simtest")) return false;
    const char* w = what.c_str();
    if (same(w, "timers")) {
      say(Text() << "timers " << timers_);
    } else if (same(w, "walk")) {
      walk();
    } else if (same(w, "show")) {
      Text cs;
      nextWord(rest, cs);
      show(cs.c_str());
    } else if (same(w, "probe")) {
      Text cs;
      nextWord(rest, cs);
      probe(cs.c_str());
    } else if (same(w, "squawk") || same(w, "route") || same(w, "pad")) {
      Text cs;
      nextWord(rest, cs);
      // Drops just the one separating space, so further spaces stay part of the value: after
      // "squawk JZA789" the rest " 4711" becomes "4711".
      if (*rest == ' ') ++rest;
      change(w, cs.c_str(), rest);
    } else if (same(w, "pdc")) {
      Text cs;
      nextWord(rest, cs);
      CFlightPlan f = FlightPlanSelect(cs.c_str());
      SetASELAircraft(f);
      // Here the rest keeps its leading blank, which separates it from "$aircraft": " CLEARED
      // $dep" gives ".msg $aircraft CLEARED $dep". The temporary Text lives until AddAlias
      // returns, so the pointer stays valid for the call.
      AddAlias(".pdc", (Text() << ".msg $aircraft" << rest).c_str());
      say("pdc set");
    } else {
      say("unknown");
    }
    return true;
  }

  void OnTimer(int) override { ++timers_; }

 private:
  void walk() {
    int flights = 0, controllers = 0, runways = 0, sids = 0, stars = 0;
    for (CFlightPlan f = FlightPlanSelectFirst(); f.IsValid(); f = FlightPlanSelectNext(f)) ++flights;
    for (CController c = ControllerSelectFirst(); c.IsValid(); c = ControllerSelectNext(c)) ++controllers;
    // Chosen before the element walks below, so that they run over the active sector file.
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
    // The validity test comes before the callsign is asked for; an invalid or unnamed own
    // controller shows as "-". The program test compares this line word for word, so a change in
    // its wording has to be made there too.
    say(Text() << "flights " << flights << " controllers " << controllers << " runways " << runways << " sids "
               << sids << " stars " << stars << " me " << (me.IsValid() && me.GetCallsign() ? me.GetCallsign() : "-")
               << " connection " << GetConnectionType());
  }

  void show(const char* cs) {
    CFlightPlan f = FlightPlanSelect(cs);
    if (!f.IsValid()) {
      say(Text() << "no flight " << cs);
      return;
    }
    CRadarTarget rt = f.GetCorrelatedRadarTarget();
    say(Text() << f.GetCallsign() << " squawk " << f.GetControllerAssignedData().GetSquawk() << " sid "
               << text(f.GetFlightPlanData().GetSidName()) << " rwy " << text(f.GetFlightPlanData().GetDepartureRwy())
               << " ground " << text(f.GetGroundState()) << " radar " << (rt.IsValid() ? "yes" : "no"));
  }

  // The rest of the interface a plug-in may call: radar targets, selections by name, the
  // ASEL aircraft, runway geometry and the position arithmetic.
  void probe(const char* cs) {
    CRadarTarget rt = RadarTargetSelect(cs);
    int targets = 0;
    for (CRadarTarget t = RadarTargetSelectFirst(); t.IsValid(); t = RadarTargetSelectNext(t)) ++targets;
    SetASELAircraft(rt);
    CSectorElement runway = SectorFileElementSelectFirst(SECTOR_ELEMENT_RUNWAY);
    CPosition threshold;
    // Index 0 is the same runway end whose name and heading are reported below.
    bool placed = runway.GetPosition(&threshold, 0);
    CPosition where = rt.GetPosition().GetPosition();
    CController ground = ControllerSelect("CYWG_GND");
    // Adding 0.5 before the cast rounds to the nearest whole number. A frequency of 121.9 may
    // become slightly less than 121900 when multiplied, and a plain cast would then give 121899.
    say(Text() << "probe " << GetPlugInName() << " target " << rt.GetCallsign() << " plan "
               << rt.GetCorrelatedFlightPlan().GetCallsign() << " targets " << targets << " asel "
               << FlightPlanSelectASEL().GetCallsign() << " previous "
               << (rt.GetPreviousPosition(rt.GetPosition()).IsValid() ? "yes" : "no") << " ground "
               << static_cast<int>(ground.GetPrimaryFrequency() * 1000 + 0.5) << " runway "
               << text(runway.GetRunwayName(0)) << "/" << runway.GetRunwayHeading(0) << " threshold "
               << (placed ? "yes" : "no") << " tenths of nm "
               << static_cast<int>(where.DistanceTo(threshold) * 10 + 0.5));
  }

  void change(const char* what, const char* cs, const char* value) {
    CFlightPlan f = FlightPlanSelect(cs);
    bool ok = false;
    if (same(what, "squawk")) {
      ok = f.GetControllerAssignedData().SetSquawk(value);
    } else if (same(what, "route")) {
      CFlightPlanData d = f.GetFlightPlanData();
      // The new route takes effect with the amendment, which is skipped when SetRoute refuses the
      // value.
      ok = d.SetRoute(value) && d.AmendFlightPlan();
    } else {
      // An order through the scratch pad, with the shown text restored.
      CFlightPlanControllerAssignedData a = f.GetControllerAssignedData();
      // The old text is copied before the order is written, so restoring it does not depend on
      // what the host's pointer shows afterwards.
      Text saved;
      saved << text(a.GetScratchPadString());
      // The answer reported is that of the order itself; the restore runs either way and its
      // result is not looked at.
      ok = a.SetScratchPadString(value);
      a.SetScratchPadString(saved.c_str());
    }
    say(Text() << what << (ok ? " ok" : " refused"));
  }

  void say(const Text& t) { DisplayUserMessage("SimTest", "SimTest", t.c_str(), true, true, false, false, false); }
  void say(const char* s) { DisplayUserMessage("SimTest", "SimTest", s, true, true, false, false, false); }
  int timers_ = 0;
};

// Owned by this module: the init function creates it and lends the pointer to the host, and the
// exit function deletes it.
SimTestPlugIn* instance = nullptr;

}  // namespace

#if defined(_WIN32)
#define SIMTEST_EXPORT __declspec(dllexport)
#else
#define SIMTEST_EXPORT __attribute__((visibility("default")))
#endif

SIMTEST_EXPORT void EuroScopePlugInInit(EuroScopePlugIn::CPlugIn** made) {
  instance = new SimTestPlugIn();
  *made = instance;
}

SIMTEST_EXPORT void EuroScopePlugInExit() {
  delete instance;
  // Cleared so that a second exit call would delete a null pointer, which does nothing.
  instance = nullptr;
}
