// EuroScope's classes behind the plain calls of HostCalls.h. On 32-bit Windows this file is
// compiled in the Microsoft C++ ABI without a standard library: nothing here may throw,
// allocate or use anything but the host's declaration.
#include "HostCalls.h"

#include <EuroScopePlugIn.h>

namespace ES = EuroScopePlugIn;

#if defined(_MSC_VER) && defined(_M_IX86)
// EuroScope passes and returns these by value: their sizes are the SDK's, and a change here
// would break every call silently.
static_assert(sizeof(ES::CPosition) == 16 && sizeof(ES::CFlightPlan) == 4 && sizeof(ES::CFlightPlanData) == 4 &&
              sizeof(ES::CFlightPlanControllerAssignedData) == 4 && sizeof(ES::CRadarTarget) == 4 &&
              sizeof(ES::CRadarTargetPositionData) == 8 && sizeof(ES::CController) == 4 &&
              sizeof(ES::CSectorElement) == 8 && sizeof(ES::CPlugIn) == 8,
              "a host class no longer has the SDK's layout");
#endif

namespace {

template <class T>
struct Bytes {
  alignas(T) unsigned char bytes[sizeof(T)];
};

// The handle from its bytes, without calling (and so importing) its constructor.
template <class T>
T get(const HostRef* ref) {
  static_assert(sizeof(T) <= sizeof(HostRef), "a host handle does not fit in HostRef");
  Bytes<T> raw;
  __builtin_memcpy(raw.bytes, ref->bytes, sizeof(T));
  return __builtin_bit_cast(T, raw);
}

template <class T>
void keep(const T& value, HostRef* ref) {
  __builtin_memcpy(ref->bytes, static_cast<const void*>(&value), sizeof(T));
}

template <class T>
bool put(const T& value, HostRef* ref) {
  keep(value, ref);
  return value.IsValid();
}

}  // namespace

extern "C" {

int tavrin_connection_type(ES::CPlugIn* host) { return host->GetConnectionType(); }

void tavrin_display_message(ES::CPlugIn* host, const char* handler, const char* sender, const char* text,
                            bool showHandler, bool markUnread, bool overrideBusy, bool flash, bool confirm) {
  host->DisplayUserMessage(handler, sender, text, showHandler, markUnread, overrideBusy, flash, confirm);
}

void tavrin_add_alias(ES::CPlugIn* host, const char* name, const char* value) { host->AddAlias(name, value); }

void tavrin_set_asel(ES::CPlugIn* host, const HostRef* flight) {
  host->SetASELAircraft(get<ES::CFlightPlan>(flight));
}

void tavrin_select_active_sectorfile(ES::CPlugIn* host) { host->SelectActiveSectorfile(); }

bool tavrin_flight_select(ES::CPlugIn* host, const char* callsign, HostRef* out) {
  return put(host->FlightPlanSelect(callsign), out);
}
bool tavrin_flight_first(ES::CPlugIn* host, HostRef* out) { return put(host->FlightPlanSelectFirst(), out); }
bool tavrin_flight_next(ES::CPlugIn* host, const HostRef* current, HostRef* out) {
  return put(host->FlightPlanSelectNext(get<ES::CFlightPlan>(current)), out);
}
bool tavrin_controller_myself(ES::CPlugIn* host, HostRef* out) { return put(host->ControllerMyself(), out); }
bool tavrin_controller_first(ES::CPlugIn* host, HostRef* out) { return put(host->ControllerSelectFirst(), out); }
bool tavrin_controller_next(ES::CPlugIn* host, const HostRef* current, HostRef* out) {
  return put(host->ControllerSelectNext(get<ES::CController>(current)), out);
}
bool tavrin_element_first(ES::CPlugIn* host, int type, HostRef* out) {
  return put(host->SectorFileElementSelectFirst(type), out);
}
bool tavrin_element_next(ES::CPlugIn* host, const HostRef* current, int type, HostRef* out) {
  return put(host->SectorFileElementSelectNext(get<ES::CSectorElement>(current), type), out);
}

const char* tavrin_flight_text(const HostRef* flight, int field) {
  ES::CFlightPlan fp = get<ES::CFlightPlan>(flight);
  switch (field) {
    case kFlightCallsign: return fp.GetCallsign();
    case kFlightGroundState: return fp.GetGroundState();
    case kFlightTracker: return fp.GetTrackingControllerCallsign();
    default: return nullptr;
  }
}

int tavrin_flight_number(const HostRef* flight, int field) {
  ES::CFlightPlan fp = get<ES::CFlightPlan>(flight);
  switch (field) {
    case kFlightClearance: return fp.GetClearenceFlag() ? 1 : 0;
    case kFlightMine: return fp.GetTrackingControllerIsMe() ? 1 : 0;
    default: return 0;
  }
}

void tavrin_flight_data(const HostRef* flight, HostRef* data) {
  keep(get<ES::CFlightPlan>(flight).GetFlightPlanData(), data);  // no answer, so no validity call
}
void tavrin_flight_assigned(const HostRef* flight, HostRef* assigned) {
  keep(get<ES::CFlightPlan>(flight).GetControllerAssignedData(), assigned);
}

void tavrin_flight_numbers(const HostRef* flight, const HostRef* data, const HostRef* assigned,
                           HostFlightNumbers* out) {
  ES::CFlightPlanData d = get<ES::CFlightPlanData>(data);
  out->wtc = d.GetAircraftWtc();
  out->engine = d.GetEngineType();
  out->capabilities = d.GetCapibilities();
  out->tas = d.GetTrueAirspeed();
  out->finalAltitude = d.GetFinalAltitude();
  ES::CFlightPlanControllerAssignedData a = get<ES::CFlightPlanControllerAssignedData>(assigned);
  out->cleared = a.GetClearedAltitude();
  out->assignedFinal = a.GetFinalAltitude();
  out->heading = a.GetAssignedHeading();
  ES::CFlightPlan fp = get<ES::CFlightPlan>(flight);
  out->clearance = fp.GetClearenceFlag() ? 1 : 0;
  out->mine = fp.GetTrackingControllerIsMe() ? 1 : 0;
}

bool tavrin_flight_radar(const HostRef* flight, HostRadar* out) {
  ES::CRadarTarget target = get<ES::CFlightPlan>(flight).GetCorrelatedRadarTarget();
  if (!target.IsValid()) return false;
  ES::CRadarTargetPositionData position = target.GetPosition();
  if (!position.IsValid()) return false;
  ES::CPosition where = position.GetPosition();
  out->lat = where.m_Latitude;
  out->lon = where.m_Longitude;
  out->alt = position.GetPressureAltitude();
  out->gs = position.GetReportedGS();
  out->squawk = position.GetSquawk();
  return true;
}

const char* tavrin_data_text(const HostRef* data, int field) {
  ES::CFlightPlanData d = get<ES::CFlightPlanData>(data);
  switch (field) {
    case kDataOrigin: return d.GetOrigin();
    case kDataDestination: return d.GetDestination();
    case kDataPlanType: return d.GetPlanType();
    case kDataAircraftType: return d.GetAircraftFPType();
    case kDataRoute: return d.GetRoute();
    case kDataRemarks: return d.GetRemarks();
    case kDataEtd: return d.GetEstimatedDepartureTime();
    case kDataSid: return d.GetSidName();
    case kDataStar: return d.GetStarName();
    case kDataDepartureRwy: return d.GetDepartureRwy();
    case kDataArrivalRwy: return d.GetArrivalRwy();
    default: return nullptr;
  }
}

int tavrin_data_number(const HostRef* data, int field) {
  ES::CFlightPlanData d = get<ES::CFlightPlanData>(data);
  switch (field) {
    case kDataWtc: return d.GetAircraftWtc();
    case kDataEngine: return d.GetEngineType();
    case kDataCapabilities: return d.GetCapibilities();
    case kDataTas: return d.GetTrueAirspeed();
    case kDataFinalAltitude: return d.GetFinalAltitude();
    default: return 0;
  }
}

bool tavrin_data_set_route(HostRef* data, const char* route) {
  ES::CFlightPlanData d = get<ES::CFlightPlanData>(data);
  return d.SetRoute(route);
}
bool tavrin_data_amend(HostRef* data) {
  ES::CFlightPlanData d = get<ES::CFlightPlanData>(data);
  return d.AmendFlightPlan();
}

const char* tavrin_assigned_text(const HostRef* assigned, int field) {
  ES::CFlightPlanControllerAssignedData a = get<ES::CFlightPlanControllerAssignedData>(assigned);
  switch (field) {
    case kAssignedSquawk: return a.GetSquawk();
    case kAssignedScratchPad: return a.GetScratchPadString();
    default: return nullptr;
  }
}

int tavrin_assigned_number(const HostRef* assigned, int field) {
  ES::CFlightPlanControllerAssignedData a = get<ES::CFlightPlanControllerAssignedData>(assigned);
  switch (field) {
    case kAssignedCleared: return a.GetClearedAltitude();
    case kAssignedFinal: return a.GetFinalAltitude();
    case kAssignedHeading: return a.GetAssignedHeading();
    default: return 0;
  }
}

bool tavrin_assigned_set_text(HostRef* assigned, int field, const char* text) {
  ES::CFlightPlanControllerAssignedData a = get<ES::CFlightPlanControllerAssignedData>(assigned);
  switch (field) {
    case kAssignedSquawk: return a.SetSquawk(text);
    case kAssignedScratchPad: return a.SetScratchPadString(text);
    default: return false;
  }
}

bool tavrin_assigned_set_number(HostRef* assigned, int field, int value) {
  ES::CFlightPlanControllerAssignedData a = get<ES::CFlightPlanControllerAssignedData>(assigned);
  switch (field) {
    case kAssignedCleared: return a.SetClearedAltitude(value);
    case kAssignedFinal: return a.SetFinalAltitude(value);
    case kAssignedHeading: return a.SetAssignedHeading(value);
    default: return false;
  }
}

const char* tavrin_controller_callsign(const HostRef* controller) {
  return get<ES::CController>(controller).GetCallsign();
}
bool tavrin_controller_is_controller(const HostRef* controller) {
  return get<ES::CController>(controller).IsController();
}
double tavrin_controller_frequency(const HostRef* controller) {
  return get<ES::CController>(controller).GetPrimaryFrequency();
}

const char* tavrin_element_text(const HostRef* element, int field, int index) {
  ES::CSectorElement e = get<ES::CSectorElement>(element);
  switch (field) {
    case kElementName: return e.GetName();
    case kElementAirport: return e.GetAirportName();
    case kElementRunway: return e.GetRunwayName(index);
    default: return nullptr;
  }
}

bool tavrin_element_active(const HostRef* element, bool departure, int index) {
  return get<ES::CSectorElement>(element).IsElementActive(departure, index);
}

}  // extern "C"
