// The sensor controller of one camera channel: parameter sets (schemes) in
// memory and in files, the key-command map and dispatch to the IA library,
// scheme switching by a background thread, and the sensor page's style.
#ifndef I_SENSOR_CONTROLLER_H
#define I_SENSOR_CONTROLLER_H

#include <atomic>
#include <string>
#include <vector>

#include "CalvettaApi.h"
#include "SensorDefs.h"
#include "SensorFile.h"
#include "SensorKeyVal.h"
#include "sensor.h"
#include "platform/GThread.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/NorvMutex.h"
#include "platform/SensorParams.h"
#include "platform/VideoStreamModule.h"
#include "platform/norv_types.h"

class ControllerState;
class ISensorController;

// Shared signature of the IA gateways and the feature handlers: IA command,
// IA option (IA_CMD_OPT_SET / IA_CMD_OPT_GET), pointer to the value.
typedef int (ISensorController::*keycmd_handler)(u32, u32, void*);

// One entry of the key-command map.
struct keycmd {
    u32 key;
    u32 ia_cmd;              // 0 for entries without a handler
    keycmd_handler handler;  // null for store-only entries
    char name[32];
    char handler_name[64];   // "&ISensorController::..." or "NULL"
};

// Process-wide feature flags of the style (corridor mode, fisheye rotation).
// Any controller's threads read and write them: relaxed atomics of bool's layout.
CALVETTA_API extern std::atomic<bool> g_bShoWBeawayFalg;
CALVETTA_API extern std::atomic<bool> g_bShoWFisheyeRotateFlag;
CALVETTA_API void setshowBeawayFalg(bool p_bShow);
CALVETTA_API bool getshowBeawayFalg();
CALVETTA_API void setshowFisheyeRotateFlag(bool p_bShow);

class CALVETTA_API ISensorController {
public:
    ISensorController();
    ~ISensorController();
    ISensorController(const ISensorController&) = delete;
    ISensorController& operator=(const ISensorController&) = delete;

    // ---- object ----
    void setChannelID(int p_nChannelID);
    void setVideoStreamModule(const VideoStreamModule* p_pVideoStreamModule);
    int getSensorType();
    bool getSensorStatus();
    int paramCheck();
    void printDebugMsg();

    // ---- parameter-set cache ----
    // The cache routines, the IA gateways, the dispatch setParameters(KeyVal*,
    // u32, bool), switch_to, LPR_switch_to, judgeCurScheme, sensorThread and
    // the feature handlers are the controller's own steps: their callers hold
    // m_objMutex (or are init and the sensor thread). A host that calls them
    // directly must not do so alongside another call on the same controller;
    // every other public call is safe at any time but alongside init and uinit.
    int setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bForce);
    int getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nVal);
    bool isKeyValSame(const KeyVal& p_stKeyVal);

    // ---- IA gateways (keycmd_handler) ----
    int doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIoCrtl(u32 p_nKey, u32 p_nDir, void* p_pVal);

    // ---- key-command map and dispatch ----
    int findFromKeyCmdMap(keycmd* p_pKeyCmdMap, u32 p_nKey, keycmd& p_stKeyCmd);
    int setParameters(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave);

    // ---- host parameter calls ----
    int setParameter(int p_nKey, int p_nVal, bool p_bSave);
    int setParameters(const std::string& p_strParameters, bool p_bSave);
    bool getParameter(int p_nKey, int& p_nVal);
    bool getParameters(const std::string& p_strIds, std::string& p_strParameters);
    bool parseSensorParameter(const std::string& p_strIds, std::vector<std::string>& p_vecIds);
    bool getAllParameters(std::string& p_strParameters);

    // ---- lifecycle ----
    bool init(const ModuleConfigure& p_objModuleConfigure);
    void uinit();

    // ---- schemes ----
    int switch_to(int p_nScheme, bool p_bApplyAll);
    int LPR_switch_to(int p_nScheme);
    int judgeCurScheme(int& nScheme, int& nSchedule);
    bool setParamScheme(int p_nScheme);
    bool getParamScheme(int& p_nScheme);
    bool setParamMode(int p_nMode);
    bool getParamMode(int& p_nMode);
    int getParamSchemeTime(int p_nKey);

    // ---- sensor thread ----
    int sensorThread();
    bool sync_fov();

    // ---- flush, restore, reset ----
    // Stores the current scheme in its file: SNS_SUCCESS; SNS_ERR_START_TIME,
    // SNS_ERR_END_TIME or SNS_ERR_WINDOW for an invalid time window (nothing
    // written); SNS_ERR_NOT_STORED when the file could not be replaced.
    int flush();
    // Whether the channel's schemes are stored: true after an init that made
    // or found every scheme file and wrote the version stamp, and after each
    // flush that stored its file; false before init, after uinit, when init
    // could not store them (its directories could not be made, say: the
    // channel then runs on the schemes in memory, which a restart loses; init
    // still returns true and reports it), and after a flush that returned
    // SNS_ERR_NOT_STORED.
    bool hasStoredSchemes() const;
    int restore(int p_nKey);
    bool restoreAeMode();
    bool resetToLastParameters();
    bool resetParameters();
    bool setMirrorMode(int p_nMode);

    // ---- style queries ----
    std::string getUIStyleFile();
    std::string getUICommonFile(int p_nId);
    std::string getUILanguageFile(int p_nId);

    // ---- feature handlers (keycmd_handler) ----
    int doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int notifyToVideo(int p_nKey, int p_nVal);
    int doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doFisheyeRotate(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int test_debugParam(u32 p_nKey, u32 p_nDir, void* p_pVal);
    void setShowWDRFalg(bool p_bShow);
    bool getShowWDRFalg(bool& p_bShow);
    void setShowBeawayFalg(bool p_bShow);
    bool getShowBeawayFalg(bool& p_bShow);

    // ---- lens, iris and shutter ----
    bool focusFar();
    bool focusNear();
    bool irisUp();
    bool irisDown();
    bool zoomIn();
    bool zoomOut();
    bool getZoomValue(int& p_nPos, int& p_nRatio);
    bool setZoomValue(int p_nPos);
    bool setPTZRunState(int p_nState);
    bool setFocusValue(int p_nPos);
    bool getFocusValue(int& p_nPos);
    bool setFocusMode(int p_nMode);
    bool getFocusMode(int& p_nMode);
    bool getFocus(int& p_nVal);
    bool getIrisValue(int& p_nVal);
    bool setIrisValue(int p_nVal);
    bool getShutterValue(int& p_nIndex);
    bool setShutterValue(int p_nIndex);
    bool shutterUp();
    bool shutterDown();
    int getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);
    int setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);

    // ---- typed accessors: cache path ----
    bool getDNMode(int& p_nVal);
    bool getWDRSwitch(int& p_nVal);
    bool getWDRStrength(int& p_nVal);
    bool getHLCSwitch(int& p_nVal);
    bool getHLCStrength(int& p_nVal);
    bool getBLCSwitch(int& p_nVal);
    bool getBLCStrength(int& p_nVal);
    bool getDefogSwitch(int& p_nVal);
    bool getDefogStrength(int& p_nVal);
    bool get2DSwitch(int& p_nVal);
    bool get2DMode(int& p_nVal);
    bool get2DAutoMaxStrength(int& p_nVal);
    bool get2DManualMaxStrength(int& p_nVal);
    bool get3DSwitch(int& p_nVal);
    bool get3DMode(int& p_nVal);
    bool get3DAutoMaxStrength(int& p_nVal);
    bool get3DManualMaxStrength(int& p_nVal);
    bool getBeaway(int& p_nVal);
    bool getMirrorValue(int& p_nVal);

    // ---- typed accessors: store path ----
    bool setDNMode(int p_nVal);
    bool setWDRSwitch(int& p_nVal);
    bool setWDRStrength(int& p_nVal);
    bool setHLCSwitch(int& p_nVal);
    bool setHLCStrength(int& p_nVal);
    bool setBLCSwitch(int& p_nVal);
    bool setBLCStrength(int& p_nVal);
    bool setDefogSwitch(int& p_nVal);
    bool setDefogStrength(int& p_nVal);
    bool set2DSwitch(int& p_nVal);
    bool set2DMode(int& p_nVal);
    bool set2DAutoMaxStrength(int& p_nVal);
    bool set2DManualMaxStrength(int& p_nVal);
    bool set3DSwitch(int& p_nVal);
    bool set3DMode(int& p_nVal);
    bool set3DAutoMaxStrength(int& p_nVal);
    bool set3DManualMaxStrength(int& p_nVal);
    bool setBeaway(int& p_nVal);
    bool setWhiteMode(int p_nVal);
    bool setLightType(int p_nVal);
    bool setIRSwitch(int p_nVal);
    bool setWhiteSwitch(int p_nVal);

    // ---- typed accessors: direct path and status queries ----
    bool getDNState(int& p_nVal);
    bool setDNState(int p_nVal);
    bool getWDR(int& p_nVal);
    bool getIRSwitch(int& p_nVal);
    bool getWhiteSwitch(int& p_nVal);
    bool getWhiteMode(int& p_nVal);
    bool getLightType(int& p_nVal);
    bool getAFStatistic(unsigned int& p_nVal);
    bool getHeatStatus(bool& p_bOn);
    bool getTempValue(int& p_nVal);
    bool setExposureStrategy(int& p_nVal);
    bool setIrLedInfo(void* p_pInfo);
    bool getCmdExecStatus(int p_nCmd, int& p_nStatus);
    bool getAutoExposureInfo(int& p_nP1, int& p_nP2, int& p_nP3);
    bool getCameraVerInf(std::string& p_strVersion);
    int SensorCheck(std::string& p_strIds);

    // ---- parameter ranges ----
    bool getSensorParamRange(int p_nKey, int& p_nDefault, std::string& p_strRange);

    // Cross-channel request (key 8104): carried out by the sensor thread of the
    // controller whose m_nCameraID equals m_nChanneldDosomething. Posted, read
    // and cleared as one step under a process-wide lock.
    static int m_nPassKeycmd;
    static int m_nChanneldDosomething;

private:
    friend class ControllerState;

    // ---- members, in this order ----
    SysConfig m_stSysConf;
    int m_nCameraID;
    NorvMutex m_objMutex;
    GThread* m_pSensorThread;
    int m_nLastScheme;
    int m_nCurScheme;
    int m_nParamMode;
    KeyVal** m_ppUserKeyVal;
    KeyVal* m_pstKeyValTmp;
    KeyVal* m_pFctKeyVal;
    u32 m_nKeyValSum;
    KeyVal* m_pstKeyValLpr;
    keycmd* m_pKeyCmdMap;
    u32 m_nVersion;
    const VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    std::atomic<u32> m_nStatus;  // changed only by atomic read-modify-write
    u32 m_nKeyCmdSum;
    u32 m_nLprLastState;
    bool m_bLprMode;
    bool m_bShowWDRFalg;
    bool m_bTimedScheme;
    bool m_bDNScheme;
    bool m_bisLimitedIrPower;
    bool m_bHasLens;
    bool m_bForceShutterAdjust;
    bool m_bThermalChannel;
    bool m_bShowLDCFlag;
    SensorZoomFocusParam m_objZoomFocusParam;

    // What the controller keeps beside these members, and its own steps
    // (src/ControllerState.h): made by the constructor, never replaced.
    ControllerState* m_pState;
};

#endif
