// The sensor controller of one camera channel: parameter sets (schemes) in
// memory and in files, the key-command map and dispatch to the IA library,
// scheme switching by a background thread, and the sensor page's style.
#ifndef I_SENSOR_CONTROLLER_H
#define I_SENSOR_CONTROLLER_H

#include <atomic>
#include <bitset>
#include <mutex>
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

class ISensorController;
class ParameterSets;
struct LightTypePair;
namespace storage {
class CameraPath;
}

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
    // and cleared as one step under a process-wide lock (see postCrossChannelRequest).
    static int m_nPassKeycmd;
    static int m_nChanneldDosomething;

private:
    friend class ISensorControllerPeer;  // test access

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

    // ---- implementation state beyond the members above ----
    // Record positions whose value in the sets the IA library refused: what the
    // sets hold there is not in force, so it is sent again even when unchanged.
    std::bitset<SNS_FCT_KEYVAL_MAX> m_objNotInForce;
    // Whether the merge of the last init saved the merged style file; when it
    // did not, a file there is an older merge's and szUIStyle is the merge.
    bool m_bMergedStyleSaved;
    // The zoom/focus lock of m_objZoomFocusParam, for the IA gateway: the
    // direct lens calls reach it without the mutex that guards the object.
    std::atomic<bool> m_bLensLocked;
    // hasStoredSchemes(); read without the mutex.
    std::atomic<bool> m_bSchemesStored;
    // Taken inside m_objMutex by every host call, only tried by a sensor pass
    // of the thread (src/ControllerLock.h).
    std::mutex m_objPassGate;
    // The factory set's records ordered by key, ties by position: each entry
    // is a key and, as its value, the key's position in the sets. Every set
    // holds the factory set's keys in its order, so this finds a key's record
    // in any of them (src/ParameterSets.h). m_nRecordsByKey entries; 0 leaves
    // the lookups to a search of the set.
    KeyVal m_astRecordsByKey[SNS_FCT_KEYVAL_MAX];
    u32 m_nRecordsByKey;
    // A hash of each key to its first entry of m_astRecordsByKey.
    u16 m_anRecordSlots[256];
    // No key is twice in the factory set: a record found at its expected
    // position is then the key's only one.
    bool m_bRecordKeysUnique;

    // The controller's own steps below that are marked CALVETTA_LOCAL are not
    // exported: they are no part of the interface, and the calls between them
    // stay direct.

    // ---- the parameter sets (src/ParameterSets.h) ----
    CALVETTA_LOCAL ParameterSets sets() const;
    // True when p_nScheme indexes a set of the table (0 .. nSchemeSum).
    bool isValidScheme(u32 p_nScheme) const;
    // True when p_nScheme is a user scheme (0 .. nSchemeSum - 1).
    bool isUserScheme(u32 p_nScheme) const;
    // A user scheme's file ("sensor%d_%d.cfg" or "sensor-thermal%d.cfg").
    CALVETTA_LOCAL storage::CameraPath schemeFile(u32 p_nScheme) const;
    // Reads a scheme file (real path) into p_pSet of m_nKeyValSum records by
    // position, checked against the factory set's keys; returns the whole
    // records the file supplied. A file whose layout moved is read by key.
    u32 loadSchemeFile(const char* p_szFile, KeyVal* p_pSet);
    // The same by key, whatever the records' positions; returns m_nKeyValSum.
    CALVETTA_LOCAL u32 loadSchemeFileByKey(const char* p_szFile, KeyVal* p_pSet);
    // Records the scratch array m_pstKeyValTmp holds (init gives it one at least).
    u32 scratchRecords() const { return m_nKeyValSum > 0 ? m_nKeyValSum : 1; }
    // paramCheck() for callers that hold the mutex.
    int checkWindow();

    // ---- init's phases (src/SensorLifecycle.cpp) ----
    // Who brings the controller up: the host, or a factory reset, which holds
    // m_objMutex already.
    enum class InitCaller { kHost, kReset };
    CALVETTA_LOCAL bool bringUp(const ModuleConfigure& p_objModuleConfigure, InitCaller p_eCaller);
    CALVETTA_LOCAL void beginInit();
    // Fills p_pFactory (SNS_FCT_KEYVAL_MAX records) and sets m_nKeyValSum.
    CALVETTA_LOCAL void buildFactorySet(KeyVal* p_pFactory);
    // The sets (each a copy of the factory set), the scratch arrays and the
    // key-command map for m_stSysConf.nSchemeSum and m_nKeyValSum.
    CALVETTA_LOCAL void layOutStorage(const KeyVal* p_pFactory);
    CALVETTA_LOCAL void layOutSets(const KeyVal* p_pFactory);
    CALVETTA_LOCAL void buildMap();
    // The version stamp, the capability hints and the scheme files, as one
    // step for every channel of the process; p_objMachineInfo receives the
    // machine information as it is now.
    CALVETTA_LOCAL void loadStoredSchemes(MachineInfo& p_objMachineInfo);
    CALVETTA_LOCAL void checkVersionStamp();
    CALVETTA_LOCAL void readCapabilityHints(int p_nDeviceType);
    CALVETTA_LOCAL void loadScheme(u32 p_nScheme);
    CALVETTA_LOCAL void createSchemeFile(u32 p_nScheme, const char* p_szFile);
    CALVETTA_LOCAL const KeyVal* lprNightSet();
    CALVETTA_LOCAL void deriveSchemeRule();
    // The features the style offers, as the video module answers.
    CALVETTA_LOCAL void offerFeatures(const MachineInfo& p_objMachineInfo);
    CALVETTA_LOCAL void askStreamFeatures(const MachineInfo& p_objMachineInfo);
    CALVETTA_LOCAL void askWdrFeatures();
    CALVETTA_LOCAL void askFisheyeFeature();
    CALVETTA_LOCAL bool finishInit();
    // Releases what init() allocated (uinit and the destructor).
    void releaseStorage();

    // ---- the dispatch, one rule a step (src/SensorDispatch.cpp) ----
    // A whole stored set: goes on past a refused entry and returns minus the
    // first refused key (the host's lists end at their first refusal).
    int applySet(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave);
    // applyRecords and the steps it takes are inlined into setParameters and
    // applySet (src/HotPath.h).
    CALVETTA_LOCAL inline int applyRecords(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave, bool p_bWholeSet);
    CALVETTA_LOCAL inline int applyRecord(KeyVal& stRecord, u32 i, bool p_bSave);
    // What the rules make of a record: stored, dropped (nothing applied or
    // stored) or refused (the result in p_nRefusal).
    enum class RecordFate { kStore, kDrop, kRefuse };
    CALVETTA_LOCAL inline RecordFate applyByTheRules(KeyVal& stRecord, u32 i, int& p_nRefusal);
    // The key the map applies, and the light-type partner that takes the
    // value too (0 for none).
    struct RecordRoute {
        u32 nDispatchKey;
        u32 nPartnerKey;
    };
    // Store-only keys, the scheme mode and the thermal routes: true when the
    // record goes straight to the store.
    CALVETTA_LOCAL bool settledBeforeTheMap(KeyVal& stRecord);
    CALVETTA_LOCAL bool applySchemeMode(const KeyVal& stRecord);
    CALVETTA_LOCAL bool applyThermalRoute(KeyVal& stRecord);
    CALVETTA_LOCAL bool appliesDayNightKey(const KeyVal& stRecord);
    CALVETTA_LOCAL u32 currentLightType();
    bool withinIrPowerBudget(u32 p_nKey, u32 p_nVal);
    // p_pstPair: the light-type pair that holds the record's key, or null.
    CALVETTA_LOCAL bool takeLightTypePair(const KeyVal& stRecord, const LightTypePair* p_pstPair, u32 p_nLightType,
                                          RecordRoute& p_stRoute);
    CALVETTA_LOCAL inline int applyThroughTheMap(KeyVal& stRecord, u32 i, const RecordRoute& p_stRoute);
    CALVETTA_LOCAL inline int dispatchThroughTheMap(KeyVal& stRecord, u32 i, u32 p_nDispatchKey);
    void markInForce(u32 p_nKey, bool p_bInForce);
    // p_nHint: where the key is expected in the current scheme's set.
    CALVETTA_LOCAL void storeRecord(const KeyVal& stRecord, u32 i, u32 p_nHint, u32 p_nGiven);
    // The cache routines with the position where the key is expected (a
    // whole set's record i is at position i), tried before the index;
    // kNoPositionHint for none.
    static constexpr u32 kNoPositionHint = 0xFFFFFFFFu;
    CALVETTA_LOCAL int valueToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bForce, u32 p_nHint);
    CALVETTA_LOCAL int valueFromCache(u32 p_nScheme, u32 p_nKey, u32 p_nHint, u32& p_nVal);
    // p_pnFound, when given, takes the position where the key was found.
    CALVETTA_LOCAL bool isInForceAlready(const KeyVal& p_stKeyVal, u32 p_nHint, u32* p_pnFound = nullptr);

    // ---- the sensor pass (src/SensorThread.cpp) ----
    // A pass of the sensor thread only tries the pass gate; the one init makes
    // on its caller's thread runs without it.
    enum class SensorPass { kThreaded, kDirect };
    CALVETTA_LOCAL int sensorPass(SensorPass p_eKind);
    CALVETTA_LOCAL void pauseBeforePass();
    CALVETTA_LOCAL void serveCrossChannelRequest();
    CALVETTA_LOCAL void followDayNight();
    CALVETTA_LOCAL void followSchedule();
    CALVETTA_LOCAL void followLprWindow(int p_nScheme, int p_nSchedule);
    CALVETTA_LOCAL void followLprDayNight();
    CALVETTA_LOCAL int dayNightScheme();
    // Claims the switch to a user scheme when no busy bit is set.
    CALVETTA_LOCAL bool beginAutoSwitch(int p_nScheme);
    CALVETTA_LOCAL void switchReported(int p_nScheme, bool p_bApplyAll);

    // ---- core helpers ----
    void setStatus(u32 p_nBits) { m_nStatus.fetch_or(p_nBits); }
    void clearStatus(u32 p_nBits) { m_nStatus.fetch_and(~p_nBits); }
    bool hasStatus(u32 p_nBits) const { return (m_nStatus.load() & p_nBits) != 0; }
    // Sets SNS_STATUS_SWITCHING only when no busy bit is set, in one atomic step.
    bool tryBeginSwitch();
    // Shell command that deletes this channel's scheme files 0 to 3.
    std::string deleteSchemeFilesCommand() const;
    // Posts / takes the cross-channel request as one atomic step.
    static void postCrossChannelRequest(int p_nChannel, int p_nKey);
    static bool takeCrossChannelRequest(int p_nChannel, int& p_nKey);
    // Shared by getShutterValue, setShutterValue, shutterUp, shutterDown.
    int parseShutterList(int* p_pnList, int p_nMax);
    // shutterUp (+1) and shutterDown (-1).
    CALVETTA_LOCAL bool stepShutter(int p_nStep);
    // getUICommonFile and getUILanguageFile: the text of the entry's field.
    CALVETTA_LOCAL std::string uiFileText(int p_nId, char* UIFileConf::*p_pText);
    // Runs the deletion of this channel's scheme files; false (each one
    // reported) when a file the command covers is still there.
    bool deleteSchemeFiles();
    // The module configuration a factory reset initialises with.
    ModuleConfigure moduleConfigForReset() const;
};

#endif
