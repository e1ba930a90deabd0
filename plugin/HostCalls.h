// The plug-in's one way to EuroScope: plain functions over the host's objects, with C names
// and plain arguments. HostCalls.cpp implements them with EuroScope's classes; on 32-bit
// Windows it is the one part of the data side compiled in the Microsoft C++ ABI, so the
// rest of the plug-in (GNU C++) reaches the host only through these calls.
//
// A walk is first, then next with the previous object, while the answer is true (the
// object is valid). Texts are the host's and may be null.
#pragma once

namespace EuroScopePlugIn {
class CPlugIn;
}

extern "C" {

// One host object (a flight plan, its data, a controller, a sector element), held as the
// bytes the host gave; only HostCalls.cpp looks inside.
struct HostRef {
  alignas(8) unsigned char bytes[16];
};

// The correlated radar target's current position, when it has one.
struct HostRadar {
  double lat, lon;
  int alt, gs;
  const char* squawk;
};

enum HostFlightField { kFlightCallsign, kFlightGroundState, kFlightTracker, kFlightClearance, kFlightMine };
enum HostDataField {
  kDataOrigin, kDataDestination, kDataPlanType, kDataAircraftType, kDataRoute, kDataRemarks,
  kDataEtd, kDataSid, kDataStar, kDataDepartureRwy, kDataArrivalRwy,
  kDataWtc, kDataEngine, kDataCapabilities, kDataTas, kDataFinalAltitude
};
enum HostAssignedField {
  kAssignedSquawk, kAssignedScratchPad, kAssignedCleared, kAssignedFinal, kAssignedHeading
};
enum HostElementField { kElementName, kElementAirport, kElementRunway };

// CPlugIn's services.
int tavrin_connection_type(EuroScopePlugIn::CPlugIn* host);
void tavrin_display_message(EuroScopePlugIn::CPlugIn* host, const char* handler, const char* sender,
                            const char* text, bool showHandler, bool markUnread, bool overrideBusy,
                            bool flash, bool confirm);
void tavrin_add_alias(EuroScopePlugIn::CPlugIn* host, const char* name, const char* value);
void tavrin_set_asel(EuroScopePlugIn::CPlugIn* host, const HostRef* flight);
void tavrin_select_active_sectorfile(EuroScopePlugIn::CPlugIn* host);

bool tavrin_flight_select(EuroScopePlugIn::CPlugIn* host, const char* callsign, HostRef* out);
bool tavrin_flight_first(EuroScopePlugIn::CPlugIn* host, HostRef* out);
bool tavrin_flight_next(EuroScopePlugIn::CPlugIn* host, const HostRef* current, HostRef* out);
bool tavrin_controller_myself(EuroScopePlugIn::CPlugIn* host, HostRef* out);
bool tavrin_controller_first(EuroScopePlugIn::CPlugIn* host, HostRef* out);
bool tavrin_controller_next(EuroScopePlugIn::CPlugIn* host, const HostRef* current, HostRef* out);
bool tavrin_element_first(EuroScopePlugIn::CPlugIn* host, int type, HostRef* out);
bool tavrin_element_next(EuroScopePlugIn::CPlugIn* host, const HostRef* current, int type, HostRef* out);

// CFlightPlan: texts, flags (0 or 1), its two data objects and its radar position.
const char* tavrin_flight_text(const HostRef* flight, int field);
int tavrin_flight_number(const HostRef* flight, int field);
void tavrin_flight_data(const HostRef* flight, HostRef* data);
void tavrin_flight_assigned(const HostRef* flight, HostRef* assigned);
bool tavrin_flight_radar(const HostRef* flight, HostRadar* out);

// A flight's numbers in one call, as tavrin_data_number, tavrin_assigned_number and
// tavrin_flight_number answer them one by one.
struct HostFlightNumbers {
  int wtc, engine, capabilities, tas, finalAltitude;  // its data
  int cleared, assignedFinal, heading;               // its controller-assigned data
  int clearance, mine;                               // the flight plan
};
void tavrin_flight_numbers(const HostRef* flight, const HostRef* data, const HostRef* assigned,
                           HostFlightNumbers* out);

// CFlightPlanData: texts, numbers (characters as their codes), the route and the amendment.
const char* tavrin_data_text(const HostRef* data, int field);
int tavrin_data_number(const HostRef* data, int field);
bool tavrin_data_set_route(HostRef* data, const char* route);
bool tavrin_data_amend(HostRef* data);

// CFlightPlanControllerAssignedData: squawk and scratch pad are texts, the rest numbers.
const char* tavrin_assigned_text(const HostRef* assigned, int field);
int tavrin_assigned_number(const HostRef* assigned, int field);
bool tavrin_assigned_set_text(HostRef* assigned, int field, const char* text);
bool tavrin_assigned_set_number(HostRef* assigned, int field, int value);

// CController and CSectorElement.
const char* tavrin_controller_callsign(const HostRef* controller);
bool tavrin_controller_is_controller(const HostRef* controller);
double tavrin_controller_frequency(const HostRef* controller);
const char* tavrin_element_text(const HostRef* element, int field, int index);
bool tavrin_element_active(const HostRef* element, bool departure, int index);

}  // extern "C"
