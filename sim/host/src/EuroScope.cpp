// The host's side of the plug-in interface: every handle resolves through the current Host.
#include <EuroScopePlugIn.h>

#include <cmath>
#include <deque>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "tavrin/sim/Host.h"
#include "tavrin/values.h"

using tavrin::sim::Flight;
using tavrin::sim::Host;

namespace EuroScopePlugIn {

namespace {
// What a handle points at: the host it came from and the host's number for the object.
// Slots live as long as the program, so a handle that outlived its host never points at
// freed memory.
struct Slot {
  // Only compared with the address of the current host and never dereferenced, so a slot may
  // outlive the host it names.
  const Host* host;
  // What the number means depends on the handle's class: a flight id for flight plans and radar
  // targets, -1 or a 1-based position for controllers, and a type and position packed together for
  // sector elements.
  int ref;
};

// The standard library has no hash for std::pair, so the index below needs its own. Two pairs that
// hash alike are still told apart by the pair's own comparison.
struct SlotKeyHash {
  size_t operator()(const std::pair<const Host*, int>& k) const {
    return std::hash<const void*>()(k.first) * 31 + std::hash<int>()(k.second);
  }
};

// Returns one slot per host and ref pair, so asking twice for the same object gives the same
// address. The slots sit in a deque because appending to it leaves existing elements where they
// are; a vector would move them and break the pointers held by handles and by the index.
const Slot* slotFor(const Host* host, int ref) {
  static std::deque<Slot> slots;
  static std::unordered_map<std::pair<const Host*, int>, const Slot*, SlotKeyHash> index;
  // Inserts a null placeholder and learns in the same lookup whether the pair is new. Only a new
  // pair gets a slot, which then replaces the placeholder.
  auto [at, fresh] = index.try_emplace({host, ref}, nullptr);
  if (fresh) at->second = &slots.emplace_back(Slot{host, ref});
  return at->second;
}
}  // namespace

// In this file the handles' m_Position and the plug-in's m_pImplementation are read and set only
// through this struct, so the rules on what counts as a live handle stay in one place.
struct HostAccess {
  template <class H>
  static H make(const Host* host, int ref) {
    // Does not check that the ref names anything. Callers look the object up first, and the handle
    // is resolved again each time it is used.
    H h;
    h.m_Position = slotFor(host, ref);
    return h;
  }
  template <class H>
  static int ref(const H& h) {
    // Gives 0 for an empty handle and does not look at which host the slot names, so a caller has
    // to pair it with host() before using the number on a live host.
    const Slot* slot = static_cast<const Slot*>(h.m_Position);
    return slot ? slot->ref : 0;
  }
  // The live host a handle belongs to, or null when the handle is stale or empty.
  template <class H>
  static Host* host(const H& h) {
    // Checked on each use rather than once when the handle is made: a handle a plug-in has kept
    // from a different host then resolves to null instead of to some flight with the same number
    // in the current one.
    Host* live = Host::current();
    const Slot* slot = static_cast<const Slot*>(h.m_Position);
    return (live && slot && slot->host == live) ? live : nullptr;
  }
  template <class H>
  static Flight* flight(const H& h) {
    // The flight is looked up by id on each call, because a handle stores no Flight pointer that
    // could dangle when the host's list of flights changes.
    Host* live = host(h);
    return live ? live->findId(HostAccess::ref(h)) : nullptr;
  }
  // Decides whether a flight has a radar target: it must exist, have hasTarget set and be past the
  // Prefiled phase. Radar targets and their position data both resolve through here, so they
  // become valid and invalid together.
  static Flight* targetFlight(const Host* live, int ref) {
    Flight* f = live ? const_cast<Host*>(live)->findId(ref) : nullptr;
    return (f && f->hasTarget && f->phase != tavrin::sim::Phase::Prefiled) ? f : nullptr;
  }
  static void* pluginHost(const CPlugIn& p) { return p.m_pImplementation; }
  // The host's part of CPlugIn's constructor.
  static void created(CPlugIn& p, int compatibilityCode, const char* name) {
    // With no current host the pointer stays null, hostOf() then finds nothing, and the plug-in's
    // calls give their empty results. The pointer is stored before plugInCreated() runs.
    Host* h = Host::current();
    p.m_pImplementation = h;
    if (h) h->plugInCreated(compatibilityCode, name ? name : "");
  }
};

namespace {

// A plug-in is tied to the host that was current when it was constructed. Once another host is
// current, or none is, this returns null and the plug-in's calls have no effect on the new one.
Host* hostOf(const CPlugIn& p) {
  Host* live = Host::current();
  return (live && HostAccess::pluginHost(p) == live) ? live : nullptr;
}

// Simulates a host that fails in the middle of a call. The Select calls and ControllerMyself make
// this check before any of their own, except FlightPlanSelectASEL, which does not throw. A null
// host is accepted and does nothing.
void maybeThrow(const Host* h) {
  if (h && h->faults.throwInHostCalls) throw std::runtime_error("simulated host failure");
}

// Handle texts go out through Host::text rather than c_str(), which leaves the host in control of
// what the plug-in receives.
const char* txt(const Host* h, const std::string& s) { return h ? h->text(s) : nullptr; }

// A missing host counts as a refusal, so a setter that has passed this check can use its host
// pointer without testing it again.
bool refused(const Host* h) { return !h || h->faults.refuseSetters; }

}  // namespace

// CPosition ---------------------------------------------------------------------------------

CPosition::CPosition() = default;

double CPosition::DistanceTo(const CPosition other) const {
  return tavrin::sim::distanceNm(m_Latitude, m_Longitude, other.m_Latitude, other.m_Longitude);
}

double CPosition::DirectionTo(const CPosition other) const {
  return tavrin::sim::bearingDeg(m_Latitude, m_Longitude, other.m_Latitude, other.m_Longitude);
}

// CFlightPlanData ---------------------------------------------------------------------------

CFlightPlanData::CFlightPlanData() = default;
bool CFlightPlanData::IsValid() const { return HostAccess::flight(*this) != nullptr; }

// Builds a text getter that resolves the handle and reads one member of the flight. The result is
// null when the handle has no live flight, so callers must test it before using it as a string.
#define FP_TEXT(Class, Getter, member)                          \
  const char* Class::Getter() const {                           \
    Flight* f = HostAccess::flight(*this);                      \
    return f ? txt(HostAccess::host(*this), f->member) : nullptr; \
  }

FP_TEXT(CFlightPlanData, GetOrigin, origin)
FP_TEXT(CFlightPlanData, GetDestination, dest)
FP_TEXT(CFlightPlanData, GetAlternate, alternate)
FP_TEXT(CFlightPlanData, GetPlanType, planType)
FP_TEXT(CFlightPlanData, GetAircraftFPType, acType)
FP_TEXT(CFlightPlanData, GetAircraftInfo, acInfo)
FP_TEXT(CFlightPlanData, GetRoute, route)
FP_TEXT(CFlightPlanData, GetRemarks, remarks)
FP_TEXT(CFlightPlanData, GetEstimatedDepartureTime, etd)
FP_TEXT(CFlightPlanData, GetSidName, sid)
FP_TEXT(CFlightPlanData, GetStarName, star)
FP_TEXT(CFlightPlanData, GetDepartureRwy, depRwy)
FP_TEXT(CFlightPlanData, GetArrivalRwy, arrRwy)

char CFlightPlanData::GetAircraftWtc() const {
  // The one-character getters answer '?' when there is no flight. The numeric ones answer 0, which
  // a caller cannot tell from a stored 0 without asking IsValid().
  Flight* f = HostAccess::flight(*this);
  return f ? f->wtc : '?';
}
char CFlightPlanData::GetEngineType() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->engine : '?';
}
char CFlightPlanData::GetCapibilities() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->cap : '?';
}
int CFlightPlanData::GetTrueAirspeed() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->tas : 0;
}
int CFlightPlanData::GetFinalAltitude() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->rfl : 0;
}

// Only parks the new route: GetRoute() keeps returning the old one, and no notice is queued, until
// AmendFlightPlan() is called. A second call before that replaces the parked route.
bool CFlightPlanData::SetRoute(const char* route) {
  Flight* f = HostAccess::flight(*this);
  if (!f || !route || refused(HostAccess::host(*this))) return false;
  f->newRoute = route;
  f->routePending = true;
  return true;
}

bool CFlightPlanData::AmendFlightPlan() {
  Host* h = HostAccess::host(*this);
  Flight* f = HostAccess::flight(*this);
  if (!f || refused(h)) return false;
  // Amending with no parked route is allowed. The plan keeps its route, but the derived values are
  // worked out again and a notice is still queued.
  if (f->routePending) {
    f->route = f->newRoute;
    f->routePending = false;
  }
  // Has to come after the route is copied, or the values would be derived from the old route.
  h->deriveFromRoute(*f);
  // The 0 stands where notifyAssigned() puts a CTR_DATA_TYPE_ value, which keeps a plan change
  // apart from a change of assigned data.
  h->notices.emplace_back(f->id, 0);
  return true;
}

// CFlightPlanControllerAssignedData ---------------------------------------------------------

CFlightPlanControllerAssignedData::CFlightPlanControllerAssignedData() = default;
bool CFlightPlanControllerAssignedData::IsValid() const { return HostAccess::flight(*this) != nullptr; }
FP_TEXT(CFlightPlanControllerAssignedData, GetSquawk, squawk)
FP_TEXT(CFlightPlanControllerAssignedData, GetScratchPadString, scratch)

int CFlightPlanControllerAssignedData::GetClearedAltitude() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->cfl : 0;
}
int CFlightPlanControllerAssignedData::GetFinalAltitude() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->finalAlt : 0;
}
int CFlightPlanControllerAssignedData::GetAssignedHeading() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->hdg : 0;
}
int CFlightPlanControllerAssignedData::GetAssignedSpeed() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->speed : 0;
}
int CFlightPlanControllerAssignedData::GetAssignedMach() const {
  Flight* f = HostAccess::flight(*this);
  return f ? f->mach : 0;
}

namespace {
// Queues the flight's id with the kind of change instead of calling the plug-in here, so a setter
// does not re-enter the plug-in through its notice.
void notifyAssigned(Host* h, const Flight& f, int what) { h->notices.emplace_back(f.id, what); }
}  // namespace

bool CFlightPlanControllerAssignedData::SetSquawk(const char* squawk) {
  Host* h = HostAccess::host(*this);
  Flight* f = HostAccess::flight(*this);
  // The null test must stand before isSquawk(), which reads the text.
  if (!f || refused(h) || !squawk || !tavrin::isSquawk(squawk)) return false;
  // This is the assigned code, visible at once through the assigned data. The code the radar shows
  // is liveSquawk, which this call leaves alone.
  f->squawk = squawk;
  f->squawkDelay = 5;  // the pilot dials it a few seconds later
  notifyAssigned(h, *f, CTR_DATA_TYPE_SQUAWK);
  return true;
}

bool CFlightPlanControllerAssignedData::SetClearedAltitude(int altitude) {
  Host* h = HostAccess::host(*this);
  Flight* f = HostAccess::flight(*this);
  // Accepts 0 to 99999 inclusive and stores the number as given. A rejected value changes nothing
  // and queues no notice.
  if (!f || refused(h) || altitude < 0 || altitude > 99999) return false;
  f->cfl = altitude;
  // A cleared altitude is announced as the temporary altitude type; the final altitude has a type
  // of its own.
  notifyAssigned(h, *f, CTR_DATA_TYPE_TEMPORARY_ALTITUDE);
  return true;
}

bool CFlightPlanControllerAssignedData::SetFinalAltitude(int altitude) {
  Host* h = HostAccess::host(*this);
  Flight* f = HostAccess::flight(*this);
  if (!f || refused(h) || altitude < 0 || altitude > 99999) return false;
  f->finalAlt = altitude;
  notifyAssigned(h, *f, CTR_DATA_TYPE_FINAL_ALTITUDE);
  return true;
}

bool CFlightPlanControllerAssignedData::SetAssignedHeading(int heading) {
  Host* h = HostAccess::host(*this);
  Flight* f = HostAccess::flight(*this);
  // Both 0 and 360 are accepted and neither is folded into the other, so GetAssignedHeading() can
  // return 360.
  if (!f || refused(h) || heading < 0 || heading > 360) return false;
  f->hdg = heading;
  notifyAssigned(h, *f, CTR_DATA_TYPE_HEADING);
  return true;
}

bool CFlightPlanControllerAssignedData::SetScratchPadString(const char* text) {
  Host* h = HostAccess::host(*this);
  Flight* f = HostAccess::flight(*this);
  if (!f || refused(h) || !text) return false;
  // Both values are copied before the text is applied, because applying it may change them and the
  // comparisons below need the old ones.
  std::string ground = f->ground;
  bool clearance = f->clearance;
  // A text the host does not apply ends the call here, before any notice is queued.
  if (!h->applyScratchPad(*f, text)) return false;
  notifyAssigned(h, *f, CTR_DATA_TYPE_SCRATCH_PAD_STRING);
  // One text can lead to up to three notices. If it changes the ground state but not the clearance
  // flag, two are queued: the scratch pad first, then the ground state.
  if (f->ground != ground) notifyAssigned(h, *f, CTR_DATA_TYPE_GROUND_STATE);
  if (f->clearance != clearance) notifyAssigned(h, *f, CTR_DATA_TYPE_CLEARENCE_FLAG);
  return true;
}

// CRadarTargetPositionData ------------------------------------------------------------------

CRadarTargetPositionData::CRadarTargetPositionData() = default;

namespace {
// A position handle carries the same flight id as its radar target, so it holds no snapshot: each
// getter reads the flight as it is at that moment.
Flight* positionFlight(const CRadarTargetPositionData& p) {
  return HostAccess::targetFlight(HostAccess::host(p), HostAccess::ref(p));
}
}  // namespace

bool CRadarTargetPositionData::IsValid() const { return positionFlight(*this) != nullptr; }

// Without a target the result is a default-constructed position, so callers should test IsValid()
// rather than the coordinates.
CPosition CRadarTargetPositionData::GetPosition() const {
  CPosition p;
  if (Flight* f = positionFlight(*this)) {
    p.m_Latitude = f->lat;
    p.m_Longitude = f->lon;
  }
  return p;
}
const char* CRadarTargetPositionData::GetSquawk() const {
  Flight* f = positionFlight(*this);
  return f ? txt(HostAccess::host(*this), f->liveSquawk) : nullptr;
}
int CRadarTargetPositionData::GetPressureAltitude() const {
  Flight* f = positionFlight(*this);
  // Rounds to the nearest whole number instead of cutting off the fraction: 34999.6 gives 35000,
  // where a plain cast would give 34999.
  return f ? static_cast<int>(std::lround(f->alt)) : 0;
}
int CRadarTargetPositionData::GetFlightLevel() const {
  Flight* f = positionFlight(*this);
  // The same number as GetPressureAltitude(), not divided by 100.
  return f ? static_cast<int>(std::lround(f->alt)) : 0;
}
int CRadarTargetPositionData::GetReportedGS() const {
  Flight* f = positionFlight(*this);
  return f ? static_cast<int>(std::lround(f->gs)) : 0;
}
int CRadarTargetPositionData::GetReportedHeading() const {
  Flight* f = positionFlight(*this);
  // Rounding comes before the remainder so that the result stays below 360: 359.6 rounds to 360
  // and is then returned as 0.
  return f ? static_cast<int>(std::lround(f->heading)) % 360 : 0;
}
bool CRadarTargetPositionData::GetTransponderC() const { return positionFlight(*this) != nullptr; }
int CRadarTargetPositionData::GetReceivedTime() const { return 0; }

// CFlightPlan -------------------------------------------------------------------------------

CFlightPlan::CFlightPlan() = default;
bool CFlightPlan::IsValid() const { return HostAccess::flight(*this) != nullptr; }
FP_TEXT(CFlightPlan, GetCallsign, callsign)
FP_TEXT(CFlightPlan, GetPilotName, pilot)
FP_TEXT(CFlightPlan, GetGroundState, ground)
FP_TEXT(CFlightPlan, GetTrackingControllerCallsign, tracker)

int CFlightPlan::GetState() const {
  Flight* f = HostAccess::flight(*this);
  // Tested before the host is used below; a flight that was found implies a live host.
  if (!f) return FLIGHT_PLAN_STATE_NOT_STARTED;
  Host* h = HostAccess::host(*this);
  // An empty tracker is dealt with first, otherwise it would match an own callsign that is empty
  // too and the flight would count as assumed.
  if (f->tracker.empty()) return FLIGHT_PLAN_STATE_NON_CONCERNED;
  return f->tracker == h->me.callsign ? FLIGHT_PLAN_STATE_ASSUMED : FLIGHT_PLAN_STATE_NON_CONCERNED;
}
bool CFlightPlan::GetSimulated() const { return false; }

// Plan, assigned data, radar target and position of one aircraft share its flight id, so going
// from one to another only wraps the same ref in a different handle class.
CFlightPlanData CFlightPlan::GetFlightPlanData() const {
  return IsValid() ? HostAccess::make<CFlightPlanData>(HostAccess::host(*this), HostAccess::ref(*this)) : CFlightPlanData();
}
CFlightPlanControllerAssignedData CFlightPlan::GetControllerAssignedData() const {
  return IsValid() ? HostAccess::make<CFlightPlanControllerAssignedData>(HostAccess::host(*this), HostAccess::ref(*this))
                   : CFlightPlanControllerAssignedData();
}
bool CFlightPlan::GetClearenceFlag() const {
  Flight* f = HostAccess::flight(*this);
  return f && f->clearance;
}
bool CFlightPlan::GetTrackingControllerIsMe() const {
  Flight* f = HostAccess::flight(*this);
  Host* h = HostAccess::host(*this);
  // Needs a valid own login as well as a matching callsign, so the answer is false while meValid
  // is unset.
  return f && h->meValid && !f->tracker.empty() && f->tracker == h->me.callsign;
}
CRadarTarget CFlightPlan::GetCorrelatedRadarTarget() const {
  Host* h = HostAccess::host(*this);
  // The plan's own ref is tested as a target, since both sides use the same id. A flight that is
  // prefiled or has no target gives an empty handle.
  if (!HostAccess::targetFlight(h, HostAccess::ref(*this))) return CRadarTarget();
  return HostAccess::make<CRadarTarget>(h, HostAccess::ref(*this));
}
double CFlightPlan::GetDistanceToDestination() const {
  Flight* f = HostAccess::flight(*this);
  Host* h = HostAccess::host(*this);
  if (!f) return 0;
  auto* a = h->airport(f->dest);
  // An airport the host does not know also gives 0, so 0 alone does not mean the aircraft is at
  // its destination. The flight's stored position is used whether or not it has a radar target.
  return a ? tavrin::sim::distanceNm(f->lat, f->lon, a->lat, a->lon) : 0;
}
double CFlightPlan::GetDistanceFromOrigin() const {
  Flight* f = HostAccess::flight(*this);
  Host* h = HostAccess::host(*this);
  if (!f) return 0;
  auto* a = h->airport(f->origin);
  return a ? tavrin::sim::distanceNm(f->lat, f->lon, a->lat, a->lon) : 0;
}

// CRadarTarget ------------------------------------------------------------------------------

CRadarTarget::CRadarTarget() = default;
bool CRadarTarget::IsValid() const {
  return HostAccess::targetFlight(HostAccess::host(*this), HostAccess::ref(*this)) != nullptr;
}
const char* CRadarTarget::GetCallsign() const {
  Flight* f = HostAccess::targetFlight(HostAccess::host(*this), HostAccess::ref(*this));
  return f ? txt(HostAccess::host(*this), f->callsign) : nullptr;
}
const char* CRadarTarget::GetSystemID() const {
  // The callsign also serves as the system id.
  Flight* f = HostAccess::targetFlight(HostAccess::host(*this), HostAccess::ref(*this));
  return f ? txt(HostAccess::host(*this), f->callsign) : nullptr;
}
CRadarTargetPositionData CRadarTarget::GetPosition() const {
  return IsValid() ? HostAccess::make<CRadarTargetPositionData>(HostAccess::host(*this), HostAccess::ref(*this))
                   : CRadarTargetPositionData();
}
CRadarTargetPositionData CRadarTarget::GetPreviousPosition(CRadarTargetPositionData) const {
  return CRadarTargetPositionData();  // the host keeps no history
}
CFlightPlan CRadarTarget::GetCorrelatedFlightPlan() const {
  return IsValid() ? HostAccess::make<CFlightPlan>(HostAccess::host(*this), HostAccess::ref(*this)) : CFlightPlan();
}
int CRadarTarget::GetGS() const {
  Flight* f = HostAccess::targetFlight(HostAccess::host(*this), HostAccess::ref(*this));
  return f ? static_cast<int>(std::lround(f->gs)) : 0;
}

// CController -------------------------------------------------------------------------------

CController::CController() = default;

namespace {
// Ref -1 is the own login, 1.. the controllers online.
const tavrin::sim::Controller* controllerOf(const CController& c) {
  // The pointer returned leads into the host's own data, so use it within the call and do not keep
  // it.
  Host* h = HostAccess::host(c);
  if (!h) return nullptr;
  int ref = HostAccess::ref(c);
  if (ref == -1) return h->meValid ? &h->me : nullptr;
  // The lower bound is tested before the cast, as a negative ref would turn into a huge size_t.
  // With three controllers, ref 3 reads index 2 and ref 4 gives null. A ref is a position, so a
  // handle means whichever controller stands there now.
  if (ref >= 1 && static_cast<size_t>(ref) <= h->controllers.size()) return &h->controllers[static_cast<size_t>(ref - 1)];
  return nullptr;
}
}  // namespace

bool CController::IsValid() const { return controllerOf(*this) != nullptr; }
const char* CController::GetCallsign() const {
  auto* c = controllerOf(*this);
  return c ? txt(HostAccess::host(*this), c->callsign) : nullptr;
}
const char* CController::GetFullName() const {
  auto* c = controllerOf(*this);
  return c ? txt(HostAccess::host(*this), c->name) : nullptr;
}
const char* CController::GetPositionId() const {
  // The callsign is used as the position id too.
  auto* c = controllerOf(*this);
  return c ? txt(HostAccess::host(*this), c->callsign) : nullptr;
}
bool CController::IsController() const {
  auto* c = controllerOf(*this);
  return c && c->isController;
}
double CController::GetPrimaryFrequency() const {
  auto* c = controllerOf(*this);
  return c ? c->frequency : 0.0;
}
int CController::GetRating() const {
  auto* c = controllerOf(*this);
  return c ? c->rating : 0;
}
int CController::GetFacility() const {
  auto* c = controllerOf(*this);
  return c ? c->facility : 0;
}
// The same fixed range for each valid controller.
int CController::GetRange() const { return IsValid() ? 50 : 0; }
CPosition CController::GetPosition() const {
  CPosition p;
  Host* h = HostAccess::host(*this);
  // Controllers are placed at the first airport in the host's list, whichever one they serve. With
  // no airports the position stays at its defaults.
  if (h && IsValid() && !h->airports.empty()) {
    p.m_Latitude = h->airports.front().lat;
    p.m_Longitude = h->airports.front().lon;
  }
  return p;
}

// CSectorElement ----------------------------------------------------------------------------

CSectorElement::CSectorElement() = default;

namespace {
// Ref: element type * 100000 + position in the host's list of that type + 1.
bool elementOf(const CSectorElement& e, Host*& h, Host::Element& out) {
  // Resolves a handle to a copy of its element. `out` is filled only when the result is true, so
  // callers must not read it after a false one.
  h = HostAccess::host(e);
  if (!h) return false;
  int ref = HostAccess::ref(e);
  // Undoes the packing: ref 300002 gives type 3 and position 1, the second entry. An empty
  // handle's ref of 0 gives position -1 and is turned away on the next line.
  int type = ref / 100000, pos = ref % 100000 - 1;
  if (pos < 0) return false;
  auto list = h->elements(type);
  if (static_cast<size_t>(pos) >= list.size()) return false;
  out = list[static_cast<size_t>(pos)];
  return true;
}
}  // namespace

bool CSectorElement::IsValid() const {
  Host* h;
  Host::Element el;
  return elementOf(*this, h, el);
}
int CSectorElement::GetElementType() const {
  Host* h;
  Host::Element el;
  // An invalid handle answers -1 instead of a type.
  return elementOf(*this, h, el) ? el.type : -1;
}
const char* CSectorElement::GetName() const {
  Host* h;
  Host::Element el;
  if (!elementOf(*this, h, el)) return nullptr;
  if (el.type == SECTOR_ELEMENT_RUNWAY) {
    // For a runway, `index` counts within the airport that airportIndex selects. For other types
    // it counts within the host's list of procedures.
    auto& rw = h->airports[static_cast<size_t>(el.airportIndex)].runways[static_cast<size_t>(el.index)];
    // The joined name exists nowhere in the host, so it needs storage that outlives the call. The
    // next runway name asked for on the same thread overwrites it; callers that keep it must copy
    // it.
    static thread_local std::string name;
    name = rw.ends[0].name + "-" + rw.ends[1].name;
    // The joined name does not pass through Host::text, so the null text fault is applied by hand.
    // Ends "09" and "27" give "09-27".
    return h->faults.nullTexts ? nullptr : name.c_str();
  }
  return h->text(h->procedures[static_cast<size_t>(el.index)].name);
}
const char* CSectorElement::GetAirportName() const {
  Host* h;
  Host::Element el;
  if (!elementOf(*this, h, el)) return nullptr;
  if (el.type == SECTOR_ELEMENT_RUNWAY) {
    // Runway elements carry the airport's code and name, as sector files write them.
    auto& a = h->airports[static_cast<size_t>(el.airportIndex)];
    // A separate buffer from the one in GetName(), so both results for one runway can be used
    // together.
    static thread_local std::string name;
    // Code "EDDF" with name "Frankfurt" gives "EDDF Frankfurt"; with an empty name it gives just
    // "EDDF", with no trailing space.
    name = a.name.empty() ? a.icao : a.icao + " " + a.name;
    return h->faults.nullTexts ? nullptr : name.c_str();
  }
  return h->text(h->procedures[static_cast<size_t>(el.index)].airport);
}
const char* CSectorElement::GetRunwayName(int index) const {
  Host* h;
  Host::Element el;
  if (!elementOf(*this, h, el) || index < 0 || index > 1) return nullptr;
  if (el.type == SECTOR_ELEMENT_RUNWAY)
    return h->text(h->airports[static_cast<size_t>(el.airportIndex)].runways[static_cast<size_t>(el.index)].ends[index].name);
  // A procedure has a single runway, found at index 0. Index 1 is in range but answers with an
  // empty text, while an index outside 0 and 1 gives null.
  if (index == 0) return h->text(h->procedures[static_cast<size_t>(el.index)].runway);
  return h->faults.nullTexts ? nullptr : "";
}
int CSectorElement::GetRunwayHeading(int index) const {
  Host* h;
  Host::Element el;
  if (!elementOf(*this, h, el) || el.type != SECTOR_ELEMENT_RUNWAY || index < 0 || index > 1) return 0;
  return h->airports[static_cast<size_t>(el.airportIndex)].runways[static_cast<size_t>(el.index)].ends[index].heading;
}
bool CSectorElement::GetPosition(CPosition* position, int index) const {
  Host* h;
  Host::Element el;
  // On a false result the caller's position is left untouched; only runway ends have one to give.
  if (!position || !elementOf(*this, h, el) || index < 0 || index > 1) return false;
  if (el.type == SECTOR_ELEMENT_RUNWAY) {
    auto& end = h->airports[static_cast<size_t>(el.airportIndex)].runways[static_cast<size_t>(el.index)].ends[index];
    position->m_Latitude = end.lat;
    position->m_Longitude = end.lon;
    return true;
  }
  return false;
}
bool CSectorElement::IsElementActive(bool isDeparture, int index) const {
  Host* h;
  Host::Element el;
  if (!elementOf(*this, h, el) || el.type != SECTOR_ELEMENT_RUNWAY || index < 0 || index > 1) return false;
  auto& end = h->airports[static_cast<size_t>(el.airportIndex)].runways[static_cast<size_t>(el.index)].ends[index];
  // Active use is kept per runway end and separately for departures and arrivals, so one end can
  // be active for one and not the other.
  return isDeparture ? end.dep : end.arr;
}

// CPlugIn -----------------------------------------------------------------------------------

CPlugIn::CPlugIn(int compatibilityCode, const char* name, const char*, const char*, const char*) {
  // Only the compatibility code and the name reach the host; the other three texts are ignored.
  HostAccess::created(*this, compatibilityCode, name);
}

CPlugIn::~CPlugIn() = default;

const char* CPlugIn::GetPlugInName() const {
  Host* h = hostOf(*this);
  // Unlike the handles' texts this is empty rather than null without a host. The pointer belongs
  // to the host's string and is good only as long as that string is unchanged.
  return h ? h->plugInName.c_str() : "";
}

void CPlugIn::DisplayUserMessage(const char* handler, const char* sender, const char* message,
                                 bool showHandler, bool markUnread, bool overrideBusy, bool flash,
                                 bool confirm) {
  Host* h = hostOf(*this);
  if (!h) return;
  // Null texts become empty ones, since constructing a std::string from a null pointer is
  // undefined.
  tavrin::sim::UserMessage m{handler ? handler : "", sender ? sender : "", message ? message : "",
                             showHandler, markUnread, overrideBusy, flash, confirm};
  h->messages.push_back(m);
  // The print callback is optional. The message has been recorded by now, with its flags, which
  // the printed line leaves out.
  if (h->print) h->print("[" + m.sender + "] " + m.text);
}

void CPlugIn::AddAlias(const char* name, const char* value) {
  Host* h = hostOf(*this);
  if (!h || !name || !value) return;
  // A name that is already present has its value replaced where it stands, so adding the same
  // alias twice leaves one entry in its original place.
  for (auto& a : h->aliases)
    if (a.first == name) {
      a.second = value;
      return;
    }
  h->aliases.emplace_back(name, value);
}

void CPlugIn::SetASELAircraft(const CFlightPlan flightPlan) {
  Host* h = hostOf(*this);
  Flight* f = HostAccess::flight(flightPlan);
  // A handle without a live flight leaves the earlier selection as it was; it does not clear it.
  if (h && f) h->aselId = f->id;
}

void CPlugIn::SetASELAircraft(const CRadarTarget radarTarget) {
  Host* h = hostOf(*this);
  Flight* f = HostAccess::targetFlight(h, HostAccess::ref(radarTarget));
  // targetFlight() looks at the number alone, so the handle's host is compared here as well.
  // Otherwise a handle from another host could select an unrelated flight with the same id.
  if (h && f && HostAccess::host(radarTarget) == h) h->aselId = f->id;
}

CFlightPlan CPlugIn::FlightPlanSelectASEL() const {
  Host* h = hostOf(*this);
  // The selected id can outlast its flight, so it is looked up again before a handle is made.
  if (!h || !h->findId(h->aselId)) return CFlightPlan();
  return HostAccess::make<CFlightPlan>(h, h->aselId);
}

CFlightPlan CPlugIn::FlightPlanSelect(const char* callsign) const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || !callsign) return CFlightPlan();
  // This fault returns the first flight whose callsign differs from the one asked for. With
  // flights A1 and B2, asking for A1 gives B2, and asking for an unknown callsign gives A1.
  if (h->faults.selectOther) {
    for (const Flight& f : h->flights)
      if (f.callsign != callsign) return HostAccess::make<CFlightPlan>(h, f.id);
    return CFlightPlan();
  }
  Flight* f = h->find(callsign);
  return f ? HostAccess::make<CFlightPlan>(h, f->id) : CFlightPlan();
}

CFlightPlan CPlugIn::FlightPlanSelectFirst() const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || h->flights.empty()) return CFlightPlan();
  return HostAccess::make<CFlightPlan>(h, h->flights.front().id);
}

CFlightPlan CPlugIn::FlightPlanSelectNext(CFlightPlan current) const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || HostAccess::host(current) != h) return CFlightPlan();
  // findId starts at the flight it found last, so a walk costs one step per flight.
  Flight* f = h->findId(HostAccess::ref(current));
  // If the current flight has gone there is no place to continue from, so the walk ends here.
  if (!f) return CFlightPlan();
  // findId() returns a pointer into the host's own list, so the distance from its start is the
  // flight's index. In a list of three, the last has index 2, next becomes 3 and the empty handle
  // ends the walk.
  size_t next = static_cast<size_t>(f - h->flights.data()) + 1;
  return next < h->flights.size() ? HostAccess::make<CFlightPlan>(h, h->flights[next].id) : CFlightPlan();
}

CRadarTarget CPlugIn::RadarTargetSelect(const char* callsign) const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  Flight* f = (h && callsign) ? h->find(callsign) : nullptr;
  // A known callsign is not enough: the flight must also have a radar target at this moment.
  return f && HostAccess::targetFlight(h, f->id) ? HostAccess::make<CRadarTarget>(h, f->id) : CRadarTarget();
}

CRadarTarget CPlugIn::RadarTargetSelectFirst() const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h) return CRadarTarget();
  for (const Flight& f : h->flights)
    if (HostAccess::targetFlight(h, f.id)) return HostAccess::make<CRadarTarget>(h, f.id);
  return CRadarTarget();
}

CRadarTarget CPlugIn::RadarTargetSelectNext(CRadarTarget current) const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || HostAccess::host(current) != h) return CRadarTarget();
  Flight* at = h->findId(HostAccess::ref(current));
  if (!at) return CRadarTarget();
  // Flights without a target are passed over, so the walk goes on to the next one that has one.
  // The current flight itself only has to exist; it may have lost its target since.
  for (size_t i = static_cast<size_t>(at - h->flights.data()) + 1; i < h->flights.size(); ++i)
    if (HostAccess::targetFlight(h, h->flights[i].id)) return HostAccess::make<CRadarTarget>(h, h->flights[i].id);
  return CRadarTarget();
}

CController CPlugIn::ControllerMyself() const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  // Ref -1 leads controllerOf() to the own login. It is kept out of the First and Next walk, which
  // covers refs from 1 up.
  return h && h->meValid ? HostAccess::make<CController>(h, -1) : CController();
}

CController CPlugIn::ControllerSelect(const char* callsign) const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || !callsign) return CController();
  for (size_t i = 0; i < h->controllers.size(); ++i)
    if (h->controllers[i].callsign == callsign) return HostAccess::make<CController>(h, static_cast<int>(i + 1));
  return CController();
}

CController CPlugIn::ControllerSelectFirst() const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  return h && !h->controllers.empty() ? HostAccess::make<CController>(h, 1) : CController();
}

CController CPlugIn::ControllerSelectNext(CController current) const {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || HostAccess::host(current) != h) return CController();
  int ref = HostAccess::ref(current);
  // Because refs are 1-based, `ref` is also the index of the next controller. With three online,
  // ref 2 moves on to 3 and ref 3 ends the walk; the own login's -1 is refused.
  if (ref < 1 || static_cast<size_t>(ref) >= h->controllers.size()) return CController();
  return HostAccess::make<CController>(h, ref + 1);
}

int CPlugIn::GetConnectionType() const {
  Host* h = hostOf(*this);
  return h ? h->connection : CONNECTION_TYPE_NO;
}

// Nothing to switch: sector elements are read from the host's lists, with no selected file in
// between.
void CPlugIn::SelectActiveSectorfile() {}

CSectorElement CPlugIn::SectorFileElementSelectFirst(int elementType) {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || h->elements(elementType).empty()) return CSectorElement();
  // The added 1 keeps a remainder of 0 free to mean no element. The first element of type 2 gets
  // ref 200001.
  return HostAccess::make<CSectorElement>(h, elementType * 100000 + 1);
}

CSectorElement CPlugIn::SectorFileElementSelectNext(CSectorElement current, int elementType) {
  Host* h = hostOf(*this);
  maybeThrow(h);
  if (!h || HostAccess::host(current) != h) return CSectorElement();
  int ref = HostAccess::ref(current);
  // A walk stays within one type; asking for the next element of another type ends it rather than
  // starting that type's list.
  if (ref / 100000 != elementType) return CSectorElement();
  int pos = ref % 100000;  // the next one's position in the list
  // The stored position is 1-based, so it equals the next element's index. In a list of two,
  // 200001 leads to 200002, and from there position 2 is past the end.
  if (pos < 1 || static_cast<size_t>(pos) >= h->elements(elementType).size()) return CSectorElement();
  return HostAccess::make<CSectorElement>(h, ref + 1);
}

}  // namespace EuroScopePlugIn

// The handle is bound to this host, so it resolves only while this host is the current one.
EuroScopePlugIn::CFlightPlan tavrin::sim::Host::handleOf(const Flight& f) const {
  return EuroScopePlugIn::HostAccess::make<EuroScopePlugIn::CFlightPlan>(this, f.id);
}

#if defined(TAVRIN_SIM_MSVC_BOUNDARY)
// The GNU C++ half of the Windows host library's boundary (Boundary.h): the calls its
// Microsoft-ABI classes make, answered by the classes above (same layout, this namespace).
#include <cstring>

#include "Boundary.h"

namespace {
namespace ES = EuroScopePlugIn;
// Views the caller's bytes as an object of this side's class without copying them. The pointer
// must lead to a real object of that class; null is not checked for.
template <class T>
const T& as(const void* bytes) {
  return *static_cast<const T*>(bytes);
}
template <class T>
void give(const T& value, void* out) {
  // Copies the bytes over the caller's storage, which must hold at least sizeof(T), and runs no
  // constructor there. The source may be a temporary destroyed right after, so T must not own
  // anything its destructor would free.
  std::memcpy(out, static_cast<const void*>(&value), sizeof(T));
}
}  // namespace

extern "C" {

// Boundary.h has already expanded the same list into declarations and undefined its macros.
// Expanding it again with these bodies gives the definitions, so a method added to Methods.h gets
// both.
#define ES_GET(type, cls, member) \
  type esim_##cls##_##member(const void* self) { return as<ES::cls>(self).member(); }
// Objects are returned through a pointer instead of by value, since the two C++ ABIs need not
// agree on how a class is returned.
#define ES_GET_OBJECT(type, cls, member) \
  void esim_##cls##_##member(const void* self, void* out) { give(as<ES::cls>(self).member(), out); }
#define ES_GET_AT(type, cls, member) \
  type esim_##cls##_##member(const void* self, int index) { return as<ES::cls>(self).member(index); }
// The setters are not const but the handle arrives as const, so the call is made on a copy.
// Nothing is lost, because the change goes to the host's flight and not into the handle.
#define ES_SET(cls, member, type) \
  bool esim_##cls##_##member(const void* self, type value) { return ES::cls(as<ES::cls>(self)).member(value); }
// Works on a copy for the same reason; state such as a parked route lives in the flight, so the
// copy finds it.
#define ES_DO(cls, member) \
  bool esim_##cls##_##member(const void* self) { return ES::cls(as<ES::cls>(self)).member(); }
#include "Methods.h"

double esim_CPosition_DistanceTo(const void* self, const void* other) {
  return as<ES::CPosition>(self).DistanceTo(as<ES::CPosition>(other));
}
double esim_CPosition_DirectionTo(const void* self, const void* other) {
  return as<ES::CPosition>(self).DirectionTo(as<ES::CPosition>(other));
}
void esim_CRadarTarget_GetPreviousPosition(const void* self, const void* current, void* out) {
  give(as<ES::CRadarTarget>(self).GetPreviousPosition(as<ES::CRadarTargetPositionData>(current)), out);
}
bool esim_CSectorElement_GetPosition(const void* self, void* position, int index) {
  // Writes straight into the caller's position, with no copy through give().
  return as<ES::CSectorElement>(self).GetPosition(static_cast<ES::CPosition*>(position), index);
}
bool esim_CSectorElement_IsElementActive(const void* self, bool isDeparture, int index) {
  return as<ES::CSectorElement>(self).IsElementActive(isDeparture, index);
}

// The plug-in object is the Microsoft side's; only its host pointer is read or written here.
void esim_CPlugIn_Created(void* self, int compatibilityCode, const char* name) {
  // The host pointer written here is what hostOf() compares later, so this call has to come before
  // the plug-in's other calls.
  ES::HostAccess::created(*static_cast<ES::CPlugIn*>(self), compatibilityCode, name);
}
void esim_CPlugIn_DisplayUserMessage(void* self, const char* handler, const char* sender, const char* message,
                                     bool showHandler, bool markUnread, bool overrideBusy, bool flash,
                                     bool confirm) {
  static_cast<ES::CPlugIn*>(self)->DisplayUserMessage(handler, sender, message, showHandler, markUnread,
                                                      overrideBusy, flash, confirm);
}
void esim_CPlugIn_AddAlias(void* self, const char* name, const char* value) {
  static_cast<ES::CPlugIn*>(self)->AddAlias(name, value);
}
// Functions with C linkage cannot be overloaded, so the two forms of SetASELAircraft() have
// separate names here.
void esim_CPlugIn_SetASELFlightPlan(void* self, const void* flightPlan) {
  static_cast<ES::CPlugIn*>(self)->SetASELAircraft(as<ES::CFlightPlan>(flightPlan));
}
void esim_CPlugIn_SetASELRadarTarget(void* self, const void* radarTarget) {
  static_cast<ES::CPlugIn*>(self)->SetASELAircraft(as<ES::CRadarTarget>(radarTarget));
}
void esim_CPlugIn_FlightPlanSelect(const void* self, const char* callsign, void* out) {
  // When nothing matches, an empty handle is still written to `out`, so the caller can test its
  // IsValid().
  give(as<ES::CPlugIn>(self).FlightPlanSelect(callsign), out);
}
void esim_CPlugIn_FlightPlanSelectNext(const void* self, const void* current, void* out) {
  give(as<ES::CPlugIn>(self).FlightPlanSelectNext(as<ES::CFlightPlan>(current)), out);
}
void esim_CPlugIn_RadarTargetSelect(const void* self, const char* callsign, void* out) {
  give(as<ES::CPlugIn>(self).RadarTargetSelect(callsign), out);
}
void esim_CPlugIn_RadarTargetSelectNext(const void* self, const void* current, void* out) {
  give(as<ES::CPlugIn>(self).RadarTargetSelectNext(as<ES::CRadarTarget>(current)), out);
}
void esim_CPlugIn_ControllerSelect(const void* self, const char* callsign, void* out) {
  give(as<ES::CPlugIn>(self).ControllerSelect(callsign), out);
}
void esim_CPlugIn_ControllerSelectNext(const void* self, const void* current, void* out) {
  give(as<ES::CPlugIn>(self).ControllerSelectNext(as<ES::CController>(current)), out);
}
void esim_CPlugIn_SelectActiveSectorfile(void* self) { static_cast<ES::CPlugIn*>(self)->SelectActiveSectorfile(); }
void esim_CPlugIn_SectorFileElementSelectFirst(void* self, int elementType, void* out) {
  // The sector element calls are not const members, so the plug-in is cast directly instead of
  // being read through as().
  give(static_cast<ES::CPlugIn*>(self)->SectorFileElementSelectFirst(elementType), out);
}
void esim_CPlugIn_SectorFileElementSelectNext(void* self, const void* current, int elementType, void* out) {
  give(static_cast<ES::CPlugIn*>(self)->SectorFileElementSelectNext(as<ES::CSectorElement>(current), elementType),
       out);
}

}  // extern "C"
#endif
