// The Windows host library's classes in the Microsoft C++ ABI: what a plug-in built for
// EuroScope imports from EuroScopePlugInDll.dll, by decorated names. Each member hands over
// to the host's GNU C++ half (Boundary.h); the host's calls into the plug-in go through its
// virtual table here. Freestanding: nothing but our declaration.
#include <EuroScopePlugIn.h>

#include "Boundary.h"

namespace EuroScopePlugIn {

// Defaulting these constructors outside their classes makes them ordinary functions emitted here,
// which a plug-in can import by name.
CPosition::CPosition() = default;
// The by-value parameter belongs to the plug-in's interface; only its address goes on to the host,
// and it is valid just for the length of the call.
double CPosition::DistanceTo(const CPosition other) const { return esim_CPosition_DistanceTo(this, &other); }
double CPosition::DirectionTo(const CPosition other) const { return esim_CPosition_DirectionTo(this, &other); }

CFlightPlanData::CFlightPlanData() = default;
CFlightPlanControllerAssignedData::CFlightPlanControllerAssignedData() = default;
CRadarTargetPositionData::CRadarTargetPositionData() = default;
CFlightPlan::CFlightPlan() = default;
CRadarTarget::CRadarTarget() = default;
CController::CController() = default;
CSectorElement::CSectorElement() = default;

// Pastes class and member into the boundary function's name: ES_GET(int, CRadarTarget, Foo) would
// call esim_CRadarTarget_Foo(this). These macros have to be defined ahead of Methods.h.
#define ES_GET(type, cls, member) \
  type cls::member() const { return esim_##cls##_##member(this); }
// The two ABIs may return class objects differently, so the object is built on this side and the
// host only fills it through a pointer.
#define ES_GET_OBJECT(type, cls, member) \
  type cls::member() const {             \
    type out;                            \
    esim_##cls##_##member(this, &out);   \
    return out;                          \
  }
// The index is passed on without a range check here.
#define ES_GET_AT(type, cls, member) \
  type cls::member(int index) const { return esim_##cls##_##member(this, index); }
#define ES_SET(cls, member, type) \
  bool cls::member(type value) { return esim_##cls##_##member(this, value); }
#define ES_DO(cls, member) \
  bool cls::member() { return esim_##cls##_##member(this); }
#include "Methods.h"

// Both the current position and the result cross as addresses, for the same reason as in
// ES_GET_OBJECT.
CRadarTargetPositionData CRadarTarget::GetPreviousPosition(CRadarTargetPositionData current) const {
  CRadarTargetPositionData out;
  esim_CRadarTarget_GetPreviousPosition(this, &current, &out);
  return out;
}
bool CSectorElement::GetPosition(CPosition* position, int index) const {
  return esim_CSectorElement_GetPosition(this, position, index);
}
bool CSectorElement::IsElementActive(bool isDeparture, int index) const {
  return esim_CSectorElement_IsElementActive(this, isDeparture, index);
}

// The three unnamed strings are dropped. The host gets the pointer while the plug-in's derived
// class is not yet built, so a virtual call made at this point would not reach its overrides.
CPlugIn::CPlugIn(int compatibilityCode, const char* name, const char*, const char*, const char*) {
  esim_CPlugIn_Created(this, compatibilityCode, name);
}
// The host is not told of the destruction from here, although it was told of the creation.
CPlugIn::~CPlugIn() = default;

void CPlugIn::DisplayUserMessage(const char* handler, const char* sender, const char* message, bool showHandler,
                                 bool markUnread, bool overrideBusy, bool flash, bool confirm) {
  esim_CPlugIn_DisplayUserMessage(this, handler, sender, message, showHandler, markUnread, overrideBusy, flash,
                                  confirm);
}
void CPlugIn::AddAlias(const char* name, const char* value) { esim_CPlugIn_AddAlias(this, name, value); }
// The two overloads differ only by parameter type, so each goes to a boundary function with its
// own name.
void CPlugIn::SetASELAircraft(const CFlightPlan flightPlan) { esim_CPlugIn_SetASELFlightPlan(this, &flightPlan); }
void CPlugIn::SetASELAircraft(const CRadarTarget radarTarget) { esim_CPlugIn_SetASELRadarTarget(this, &radarTarget); }

#define ES_SELECT_BY_NAME(type, member)            \
  type CPlugIn::member(const char* callsign) const { \
    type out;                                      \
    esim_CPlugIn_##member(this, callsign, &out);   \
    return out;                                    \
  }
// The current item is passed in as the place to go on from, so this side keeps no state between
// calls.
#define ES_SELECT_NEXT(type, member)            \
  type CPlugIn::member(type current) const {    \
    type out;                                   \
    esim_CPlugIn_##member(this, &current, &out); \
    return out;                                 \
  }
ES_SELECT_BY_NAME(CFlightPlan, FlightPlanSelect)
ES_SELECT_NEXT(CFlightPlan, FlightPlanSelectNext)
ES_SELECT_BY_NAME(CRadarTarget, RadarTargetSelect)
ES_SELECT_NEXT(CRadarTarget, RadarTargetSelectNext)
ES_SELECT_BY_NAME(CController, ControllerSelect)
ES_SELECT_NEXT(CController, ControllerSelectNext)

void CPlugIn::SelectActiveSectorfile() { esim_CPlugIn_SelectActiveSectorfile(this); }
CSectorElement CPlugIn::SectorFileElementSelectFirst(int elementType) {
  CSectorElement out;
  esim_CPlugIn_SectorFileElementSelectFirst(this, elementType, &out);
  return out;
}
CSectorElement CPlugIn::SectorFileElementSelectNext(CSectorElement current, int elementType) {
  CSectorElement out;
  esim_CPlugIn_SectorFileElementSelectNext(this, &current, elementType, &out);
  return out;
}

}  // namespace EuroScopePlugIn

namespace ES = EuroScopePlugIn;

namespace {
// A cast from void* adjusts nothing, so the pointer must be that of the CPlugIn base itself, as
// the constructor reports it.
ES::CPlugIn* plugInOf(void* p) { return static_cast<ES::CPlugIn*>(p); }
// Rebuilds a flight plan handle from the host's bytes. There must be at least sizeof(CFlightPlan)
// of them, in the same layout on both sides.
ES::CFlightPlan flightOf(const void* bytes) {
  struct Raw {
    alignas(ES::CFlightPlan) unsigned char b[sizeof(ES::CFlightPlan)];
  } raw;
  // Copying bytewise puts no alignment demand on the source.
  __builtin_memcpy(raw.b, bytes, sizeof raw.b);
  // The cast compiles only while CFlightPlan is trivially copyable; a member with its own copy
  // logic would stop the build here.
  return __builtin_bit_cast(ES::CFlightPlan, raw);
}
}  // namespace

extern "C" {
void esim_call_timer(void* plugIn, int counter) { plugInOf(plugIn)->OnTimer(counter); }
// The result is the plug-in's own answer to whether it handled the line.
bool esim_call_command(void* plugIn, const char* line) { return plugInOf(plugIn)->OnCompileCommand(line); }
// One entry serves three callbacks. dataType matters only for assigned data, and an unknown call
// value does nothing.
void esim_call_flight(void* plugIn, int call, const void* flightPlan, int dataType) {
  // The plug-in works on this local copy, so the host's bytes stay unchanged.
  ES::CFlightPlan fp = flightOf(flightPlan);
  if (call == kEsimFlightDataUpdate) plugInOf(plugIn)->OnFlightPlanFlightPlanDataUpdate(fp);
  else if (call == kEsimAssignedDataUpdate) plugInOf(plugIn)->OnFlightPlanControllerAssignedDataUpdate(fp, dataType);
  else if (call == kEsimFlightDisconnect) plugInOf(plugIn)->OnFlightPlanDisconnect(fp);
}
void esim_call_runways(void* plugIn) { plugInOf(plugIn)->OnAirportRunwayActivityChanged(); }
// Ends the object's life, so the host must not use the pointer afterwards.
void esim_call_delete(void* plugIn) { delete plugInOf(plugIn); }
}
