// Our own declaration of the EuroScope plug-in interface, written for Tavrin: the classes and
// calls the plug-in uses, as EuroScope's plug-in library offers them. The host (EuroScope, or
// our simulator in sim/) implements them; a plug-in derives from CPlugIn.
//
// It follows the interface of EuroScope's plug-in SDK for EuroScope 3.2 (compatibility code
// 16) wherever Tavrin or the simulator uses it: class names, the size of every handle's
// private data (handles pass by value), member signatures and const, and the full order of
// CPlugIn's virtual functions. For 32-bit Windows it is compiled in the Microsoft C++ ABI
// (see docs/euroscope-abi.md), which makes the decorated names the host exports.
//
// Objects other than CPlugIn are small value handles that the host fills in. A handle is
// "valid" when it refers to something the host holds; a walk (SelectFirst, then SelectNext
// with the previous handle) ends with a handle that is not valid. Texts are 8-bit and owned by
// the host; a getter may answer null where the host has no text.
#pragma once

#if defined(_WIN32)
#if defined(ESPLUGIN_HOST_BUILD)
#define ESPLUGIN_API __declspec(dllexport)
#else
#define ESPLUGIN_API __declspec(dllimport)
#endif
#else
#if defined(ESPLUGIN_HOST_BUILD)
#define ESPLUGIN_API __attribute__((visibility("default")))
#else
#define ESPLUGIN_API
#endif
#endif

namespace EuroScopePlugIn {

// The compatibility code a plug-in passes to CPlugIn.
const int COMPATIBILITY_CODE = 16;

// Sector file element types.
const int SECTOR_ELEMENT_INFO = 0;
const int SECTOR_ELEMENT_VOR = 1;
const int SECTOR_ELEMENT_NDB = 2;
const int SECTOR_ELEMENT_AIRPORT = 3;
const int SECTOR_ELEMENT_RUNWAY = 4;
const int SECTOR_ELEMENT_FIX = 5;
const int SECTOR_ELEMENT_STAR = 6;
const int SECTOR_ELEMENT_SID = 7;
const int SECTOR_ELEMENT_LOW_AIRWAY = 8;
const int SECTOR_ELEMENT_HIGH_AIRWAY = 9;
const int SECTOR_ELEMENT_ALL = 100;

// Connection types (GetConnectionType).
const int CONNECTION_TYPE_NO = 0;
const int CONNECTION_TYPE_DIRECT = 1;
const int CONNECTION_TYPE_VIA_PROXY = 2;
const int CONNECTION_TYPE_SIMULATOR_SERVER = 3;
const int CONNECTION_TYPE_PLAYBACK = 4;
const int CONNECTION_TYPE_SIMULATOR_CLIENT = 5;
const int CONNECTION_TYPE_SWEATBOX = 6;

// Flight plan states (CFlightPlan::GetState).
const int FLIGHT_PLAN_STATE_NOT_STARTED = 0;
const int FLIGHT_PLAN_STATE_SIMULATED = 1;
const int FLIGHT_PLAN_STATE_TRANSFER_TO_ME_INITIATED = 2;
const int FLIGHT_PLAN_STATE_TRANSFER_FROM_ME_INITIATED = 3;
const int FLIGHT_PLAN_STATE_ASSUMED = 4;
const int FLIGHT_PLAN_STATE_REDUNDANT = 5;
const int FLIGHT_PLAN_STATE_NON_CONCERNED = 6;

// What changed in OnFlightPlanControllerAssignedDataUpdate.
const int CTR_DATA_TYPE_SQUAWK = 1;
const int CTR_DATA_TYPE_FINAL_ALTITUDE = 2;
const int CTR_DATA_TYPE_TEMPORARY_ALTITUDE = 3;
const int CTR_DATA_TYPE_HEADING = 7;
const int CTR_DATA_TYPE_SCRATCH_PAD_STRING = 8;
const int CTR_DATA_TYPE_GROUND_STATE = 9;
const int CTR_DATA_TYPE_CLEARENCE_FLAG = 10;

class CPlugIn;
class CFlightPlan;
class CRadarTarget;
class CRadarScreen;  // radar displays are not offered by this declaration

// Windows types of two callbacks, with the layout of their Win32 namesakes.
struct ScreenPoint {
  int x = 0, y = 0;
};
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A geographic position in degrees, latitude first.
class ESPLUGIN_API CPosition {
 public:
  double m_Latitude = 0.0;
  double m_Longitude = 0.0;

  CPosition();
  // Great-circle distance in nautical miles.
  double DistanceTo(const CPosition other) const;
  // True course to the other position, degrees 0 to 360.
  double DirectionTo(const CPosition other) const;
};

// A handle's private data is only the host's; HostAccess is the host's way in. The sizes are
// the SDK's: one pointer, or a pointer and a number where the SDK has two members.
#define ESPLUGIN_HANDLE_POINTER \
 private:                       \
  const void* m_Position = nullptr; \
  friend struct HostAccess;
#define ESPLUGIN_HANDLE_POINTER_AND_INDEX \
 private:                                 \
  const void* m_Position = nullptr;       \
  int m_Index = 0;                        \
  friend struct HostAccess;

struct HostAccess;

class ESPLUGIN_API CFlightPlanData {
 public:
  CFlightPlanData();
  bool IsValid() const;
  const char* GetOrigin() const;
  const char* GetDestination() const;
  const char* GetAlternate() const;
  // "I" (IFR), "V" (VFR), or another letter of the host.
  const char* GetPlanType() const;
  // The aircraft type as filed (for example "B738" or "H/B744/L").
  const char* GetAircraftFPType() const;
  // The whole aircraft text as filed ("B738/M-SDE2FGHIRWY/LB1").
  const char* GetAircraftInfo() const;
  char GetAircraftWtc() const;
  char GetEngineType() const;
  char GetCapibilities() const;
  const char* GetRoute() const;
  const char* GetRemarks() const;
  const char* GetEstimatedDepartureTime() const;
  int GetTrueAirspeed() const;
  int GetFinalAltitude() const;
  // Worked out by the host from the route's first and last words.
  const char* GetSidName() const;
  const char* GetStarName() const;
  const char* GetDepartureRwy() const;
  const char* GetArrivalRwy() const;
  // Changes the route; the change takes effect with AmendFlightPlan.
  bool SetRoute(const char* route);
  bool AmendFlightPlan();

  ESPLUGIN_HANDLE_POINTER
};

class ESPLUGIN_API CFlightPlanControllerAssignedData {
 public:
  CFlightPlanControllerAssignedData();
  bool IsValid() const;
  const char* GetSquawk() const;
  int GetClearedAltitude() const;
  int GetFinalAltitude() const;
  int GetAssignedHeading() const;
  int GetAssignedSpeed() const;
  int GetAssignedMach() const;
  const char* GetScratchPadString() const;
  bool SetSquawk(const char* squawk);
  bool SetClearedAltitude(int altitude);
  bool SetFinalAltitude(int altitude);
  bool SetAssignedHeading(int heading);
  // Certain texts are orders to the host (clearance flag, ground state).
  bool SetScratchPadString(const char* text);

  ESPLUGIN_HANDLE_POINTER
};

class ESPLUGIN_API CRadarTargetPositionData {
 public:
  CRadarTargetPositionData();
  bool IsValid() const;
  CPosition GetPosition() const;
  const char* GetSquawk() const;
  int GetPressureAltitude() const;
  int GetFlightLevel() const;
  int GetReportedGS() const;
  int GetReportedHeading() const;
  bool GetTransponderC() const;
  // Seconds since this position was received.
  int GetReceivedTime() const;

  ESPLUGIN_HANDLE_POINTER_AND_INDEX
};

class ESPLUGIN_API CFlightPlan {
 public:
  CFlightPlan();
  bool IsValid() const;
  const char* GetCallsign() const;
  const char* GetPilotName() const;
  int GetState() const;
  bool GetSimulated() const;
  CFlightPlanData GetFlightPlanData() const;
  CFlightPlanControllerAssignedData GetControllerAssignedData() const;
  // "" (no status), "ST-UP", "PUSH", "TAXI" or "DEPA".
  const char* GetGroundState() const;
  bool GetClearenceFlag() const;
  const char* GetTrackingControllerCallsign() const;
  bool GetTrackingControllerIsMe() const;
  CRadarTarget GetCorrelatedRadarTarget() const;
  double GetDistanceToDestination() const;
  double GetDistanceFromOrigin() const;

  ESPLUGIN_HANDLE_POINTER
};

class ESPLUGIN_API CRadarTarget {
 public:
  CRadarTarget();
  bool IsValid() const;
  const char* GetCallsign() const;
  const char* GetSystemID() const;
  CRadarTargetPositionData GetPosition() const;
  CRadarTargetPositionData GetPreviousPosition(CRadarTargetPositionData current) const;
  CFlightPlan GetCorrelatedFlightPlan() const;
  int GetGS() const;

  ESPLUGIN_HANDLE_POINTER
};

class ESPLUGIN_API CController {
 public:
  CController();
  bool IsValid() const;
  const char* GetCallsign() const;
  const char* GetFullName() const;
  const char* GetPositionId() const;
  // True for a controlling position, false for observers and pilots.
  bool IsController() const;
  double GetPrimaryFrequency() const;
  int GetRating() const;
  int GetFacility() const;
  int GetRange() const;
  CPosition GetPosition() const;

  ESPLUGIN_HANDLE_POINTER
};

class ESPLUGIN_API CSectorElement {
 public:
  CSectorElement();
  bool IsValid() const;
  int GetElementType() const;
  const char* GetName() const;
  const char* GetAirportName() const;
  // Runways: index 0 and 1 are the two ends. SIDs and STARs: index 0 is their runway.
  const char* GetRunwayName(int index) const;
  int GetRunwayHeading(int index) const;
  bool GetPosition(CPosition* position, int index) const;
  // Runways: whether the end is active for departures (true) or arrivals (false).
  bool IsElementActive(bool isDeparture, int index = 0) const;

  ESPLUGIN_HANDLE_POINTER_AND_INDEX
};

// Passed by value to callbacks this declaration does not otherwise offer.
class CFlightPlanList {
  ESPLUGIN_HANDLE_POINTER_AND_INDEX
};
class CGrountToAirChannel {
  ESPLUGIN_HANDLE_POINTER
};

#undef ESPLUGIN_HANDLE_POINTER
#undef ESPLUGIN_HANDLE_POINTER_AND_INDEX

class ESPLUGIN_API CPlugIn {
 public:
  CPlugIn(int compatibilityCode, const char* name, const char* version, const char* author,
          const char* copyright);
  CPlugIn(const CPlugIn&) = delete;
  CPlugIn& operator=(const CPlugIn&) = delete;

  // Callbacks, in the host's order; the host calls them through this order of the virtual
  // table. Each default, defined here as the SDK does, does nothing.
  virtual ~CPlugIn();
  virtual void OnControllerPositionUpdate(CController) {}
  virtual void OnControllerDisconnect(CController) {}
  virtual void OnRadarTargetPositionUpdate(CRadarTarget) {}
  virtual void OnFlightPlanDisconnect(CFlightPlan) {}
  virtual void OnFlightPlanFlightPlanDataUpdate(CFlightPlan) {}
  virtual void OnPlaneInformationUpdate(const char*, const char*, const char*) {}
  virtual void OnFlightPlanControllerAssignedDataUpdate(CFlightPlan, int) {}
  virtual void OnFlightPlanFlightStripPushed(CFlightPlan, const char*, const char*) {}
  virtual CRadarScreen* OnRadarScreenCreated(const char*, bool, bool, bool, bool) { return nullptr; }
  // A command line typed in the host; true when the plug-in handled it.
  virtual bool OnCompileCommand(const char*) { return false; }
  virtual void OnCompileFrequencyChat(const char*, double, const char*) {}
  virtual void OnCompilePrivateChat(const char*, const char*, const char*) {}
  virtual void OnGetTagItem(CFlightPlan, CRadarTarget, int, int, char*, int*, unsigned long*, double*) {}
  virtual void OnRefreshFpListContent(CFlightPlanList) {}
  virtual void OnNewMetarReceived(const char*, const char*) {}
  virtual void OnFunctionCall(int, const char*, ScreenPoint, ScreenRect) {}
  virtual void OnAirportRunwayActivityChanged() {}
  // Called again and again at the host's pace (about once a second).
  virtual void OnTimer(int) {}
  virtual void OnVoiceTransmitStarted(bool) {}
  virtual void OnVoiceTransmitEnded(bool) {}
  virtual void OnVoiceReceiveStarted(CGrountToAirChannel) {}
  virtual void OnVoiceReceiveEnded(CGrountToAirChannel) {}

  // Services.
  const char* GetPlugInName() const;
  void DisplayUserMessage(const char* handler, const char* sender, const char* message,
                          bool showHandler, bool markUnread, bool overrideBusy, bool flash,
                          bool confirm);
  void AddAlias(const char* name, const char* value);
  void SetASELAircraft(const CFlightPlan flightPlan);
  void SetASELAircraft(const CRadarTarget radarTarget);
  CFlightPlan FlightPlanSelectASEL() const;
  CFlightPlan FlightPlanSelect(const char* callsign) const;
  CFlightPlan FlightPlanSelectFirst() const;
  CFlightPlan FlightPlanSelectNext(CFlightPlan current) const;
  CRadarTarget RadarTargetSelect(const char* callsign) const;
  CRadarTarget RadarTargetSelectFirst() const;
  CRadarTarget RadarTargetSelectNext(CRadarTarget current) const;
  CController ControllerMyself() const;
  CController ControllerSelect(const char* callsign) const;
  CController ControllerSelectFirst() const;
  CController ControllerSelectNext(CController current) const;
  int GetConnectionType() const;
  void SelectActiveSectorfile();
  CSectorElement SectorFileElementSelectFirst(int elementType);
  CSectorElement SectorFileElementSelectNext(CSectorElement current, int elementType);

 private:
  void* m_pImplementation = nullptr;
  friend struct HostAccess;
};

}  // namespace EuroScopePlugIn
