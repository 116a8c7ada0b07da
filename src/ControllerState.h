// The controller's own half (internal, not exported): the state it keeps
// beside the members of ISensorController and every step of its public calls.
//
// ISensorController holds its members and one pointer to this, made by its
// constructor and deleted by its destructor, so what changes here never moves
// the public object's size or layout. The steps name the controller's members
// as the class itself does, through references to them; the public members
// they call go through m_objCtrl.
#ifndef CONTROLLER_STATE_H
#define CONTROLLER_STATE_H

#include <atomic>
#include <mutex>
#include <string>

#include "ISensorController.h"
#include "ParameterSets.h"
#include "RecordDispatch.h"
#include "SchemeSelector.h"
#include "SchemeStore.h"
#include "StyleMemo.h"

struct LightTypePair;

class ControllerState {
public:
    explicit ControllerState(ISensorController& p_objCtrl);
    ControllerState(const ControllerState&) = delete;
    ControllerState& operator=(const ControllerState&) = delete;

    // The state of a controller (tests and the controller's own steps).
    static ControllerState& of(ISensorController& p_objCtrl) { return *p_objCtrl.m_pState; }

    ISensorController& m_objCtrl;

    // ---- the controller's members ----
    // Those the record loop reads come first, so that it finds them in the
    // fewest cache lines; the rest in the class's order.
    SysConfig& m_stSysConf;
    int& m_nLastScheme;
    int& m_nCurScheme;
    KeyVal**& m_ppUserKeyVal;
    KeyVal*& m_pFctKeyVal;
    u32& m_nKeyValSum;
    keycmd*& m_pKeyCmdMap;
    u32& m_nKeyCmdSum;
    std::atomic<u32>& m_nStatus;
    bool& m_bDNScheme;
    bool& m_bThermalChannel;
    bool& m_bisLimitedIrPower;
    NorvMutex& m_objMutex;
    int& m_nCameraID;
    GThread*& m_pSensorThread;
    int& m_nParamMode;
    KeyVal*& m_pstKeyValTmp;
    KeyVal*& m_pstKeyValLpr;
    u32& m_nVersion;
    const VideoStreamModule*& m_pVideoStreamModule;
    MachineInfo& m_objMachineInfo;
    u32& m_nLprLastState;
    bool& m_bLprMode;
    bool& m_bShowWDRFalg;
    bool& m_bTimedScheme;
    bool& m_bHasLens;
    bool& m_bForceShutterAdjust;
    bool& m_bShowLDCFlag;
    SensorZoomFocusParam& m_objZoomFocusParam;

    // ---- the state the controller adds to its members ----
    // The record index and the refused values (src/RecordDispatch.h).
    RecordDispatch m_objRecords;
    // Whether the merge of the last init saved the merged style file; when it
    // did not, a file there is an older merge's and szUIStyle is the merge.
    bool m_bMergedStyleSaved;
    // The zoom/focus lock of m_objZoomFocusParam, for the IA gateway: the
    // direct lens calls reach it without the mutex that guards the object.
    std::atomic<bool> m_bLensLocked;
    // hasStoredSchemes(); read without the mutex.
    std::atomic<bool> m_bSchemesStored;
    // Where the channel's schemes and the version stamp are kept.
    SchemeStore m_objSchemes;
    // Taken inside m_objMutex by every host call, only tried by a sensor pass
    // of the thread (src/ControllerLock.h).
    std::mutex m_objPassGate;
    // The style queries' last results, under m_objMutex; forgotten at init,
    // uinit and reset (src/StyleMemo.h).
    StyleQueryMemo m_stStyleMemo;
    MaxShutterMemo m_stMaxShutterMemo;
    void forgetStyleMemos() {
        m_stStyleMemo.bValid = false;
        m_stMaxShutterMemo.bValid = false;
    }

    // ---- the parameter sets (src/ParameterSets.h) ----
    ParameterSets sets() const;
    // True when p_nScheme indexes a set of the table (0 .. nSchemeSum).
    bool isValidScheme(u32 p_nScheme) const;
    // True when p_nScheme is a user scheme (0 .. nSchemeSum - 1).
    bool isUserScheme(u32 p_nScheme) const;
    // Records the scratch array m_pstKeyValTmp holds (init gives it one at least).
    u32 scratchRecords() const { return m_nKeyValSum > 0 ? m_nKeyValSum : 1; }
    // paramCheck() for callers that hold the mutex.
    int checkWindow();

    // ---- init's phases (src/SensorLifecycle.cpp) ----
    // Who brings the controller up: the host, or a factory reset, which holds
    // m_objMutex already.
    enum class InitCaller { kHost, kReset };
    bool bringUp(const ModuleConfigure& p_objModuleConfigure, InitCaller p_eCaller);
    void beginInit();
    // Fills p_pFactory (SNS_FCT_KEYVAL_MAX records) and sets m_nKeyValSum.
    void buildFactorySet(KeyVal* p_pFactory);
    // The sets (each a copy of the factory set), the scratch arrays and the
    // key-command map for m_stSysConf.nSchemeSum and m_nKeyValSum.
    void layOutStorage(const KeyVal* p_pFactory);
    void layOutSets(const KeyVal* p_pFactory);
    void buildMap();
    // The version stamp, the capability hints and the scheme files, as one
    // step for every channel of the process; p_objMachineInfo receives the
    // machine information as it is now.
    void loadStoredSchemes(MachineInfo& p_objMachineInfo);
    void checkVersionStamp();
    void readCapabilityHints(int p_nDeviceType);
    void loadScheme(u32 p_nScheme);
    void createSchemeFile(u32 p_nScheme);
    const KeyVal* lprNightSet();
    void deriveSchemeRule();
    // The features the style offers, as the video module answers.
    void offerFeatures(const MachineInfo& p_objMachineInfo);
    void askStreamFeatures(const MachineInfo& p_objMachineInfo);
    void askWdrFeatures();
    void askFisheyeFeature();
    bool finishInit();
    // Releases what init() allocated (uinit and the destructor).
    void releaseStorage();

    // ---- the dispatch, one rule a step (src/RecordDispatch.cpp) ----
    // A whole stored set: goes on past a refused entry and returns minus the
    // first refused key (the host's lists end at their first refusal).
    int applySet(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave);
    // applyRecords and the steps it takes are inlined into setParameters and
    // applySet (src/HotPath.h).
    inline int applyRecords(KeyVal* p_pKeyval, u32 p_nSum, bool p_bSave, bool p_bWholeSet);
    inline int applyRecord(KeyVal& stRecord, u32 i, u32 p_nHint, bool p_bSave);
    // What the rules make of a record: stored, dropped (nothing applied or
    // stored) or refused (the result in p_nRefusal).
    enum class RecordFate { kStore, kDrop, kRefuse };
    inline RecordFate applyByTheRules(KeyVal& stRecord, u32 i, int& p_nRefusal);
    // The key the map applies, and the light-type partner that takes the
    // value too (0 for none).
    struct RecordRoute {
        u32 nDispatchKey;
        u32 nPartnerKey;
    };
    // Store-only keys, the scheme mode and the thermal routes: true when the
    // record goes straight to the store.
    bool settledBeforeTheMap(KeyVal& stRecord);
    bool applySchemeMode(const KeyVal& stRecord);
    bool applyThermalRoute(KeyVal& stRecord);
    bool appliesDayNightKey(const KeyVal& stRecord);
    u32 currentLightType();
    bool withinIrPowerBudget(u32 p_nKey, u32 p_nVal);
    // p_pstPair: the light-type pair that holds the record's key, or null.
    bool takeLightTypePair(const KeyVal& stRecord, const LightTypePair* p_pstPair, u32 p_nLightType,
                           RecordRoute& p_stRoute);
    inline int applyThroughTheMap(KeyVal& stRecord, u32 i, const RecordRoute& p_stRoute);
    inline int dispatchThroughTheMap(KeyVal& stRecord, u32 i, u32 p_nDispatchKey);
    void markInForce(u32 p_nKey, bool p_bInForce);
    // p_nHint: where the key is expected in the current scheme's set.
    void storeRecord(const KeyVal& stRecord, u32 i, u32 p_nHint, u32 p_nGiven);
    // The cache routines with the position where the key is expected (a
    // whole set's record i is at position i), tried before the index;
    // kNoPositionHint for none.
    static constexpr u32 kNoPositionHint = 0xFFFFFFFFu;
    int valueToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bForce, u32 p_nHint);
    int valueFromCache(u32 p_nScheme, u32 p_nKey, u32 p_nHint, u32& p_nVal);
    // p_pnFound, when given, takes the position where the key was found.
    inline bool isInForceAlready(const KeyVal& p_stKeyVal, u32 p_nHint, u32* p_pnFound = nullptr);

    // ---- the sensor pass (src/SensorThread.cpp) ----
    // A pass of the sensor thread only tries the pass gate; the one init makes
    // on its caller's thread runs without it.
    enum class SensorPass { kThreaded, kDirect };
    int sensorPass(SensorPass p_eKind);
    void pauseBeforePass();
    void serveCrossChannelRequest();
    // The step the scheme rule asks of a pass, and the rules' steps
    // (src/SchemeSelector.cpp).
    void followSchemeRule();
    void followDayNight();
    void followSchedule();
    void followLprWindow(int p_nScheme, int p_nSchedule);
    void followLprDayNight();
    int dayNightScheme();
    // Claims the switch to a user scheme when no busy bit is set.
    bool beginAutoSwitch(int p_nScheme);
    void switchReported(int p_nScheme, bool p_bApplyAll);

    // ---- core helpers ----
    void setStatus(u32 p_nBits) { m_nStatus.fetch_or(p_nBits); }
    void clearStatus(u32 p_nBits) { m_nStatus.fetch_and(~p_nBits); }
    bool hasStatus(u32 p_nBits) const { return (m_nStatus.load() & p_nBits) != 0; }
    // Sets SNS_STATUS_SWITCHING only when no busy bit is set, in one atomic step.
    bool tryBeginSwitch();
    // Posts / takes the cross-channel request as one atomic step.
    static void postCrossChannelRequest(int p_nChannel, int p_nKey);
    static bool takeCrossChannelRequest(int p_nChannel, int& p_nKey);
    // Shared by getShutterValue, setShutterValue, shutterUp, shutterDown.
    int parseShutterList(int* p_pnList, int p_nMax);
    // shutterUp (+1) and shutterDown (-1).
    bool stepShutter(int p_nStep);
    // getUICommonFile and getUILanguageFile: the text of the entry's field.
    std::string uiFileText(int p_nId, char* UIFileConf::*p_pText);
    // The module configuration a factory reset initialises with.
    ModuleConfigure moduleConfigForReset() const;
};

// The parameter sets as a view of the table the controller owns.
inline ParameterSets ControllerState::sets() const {
    return m_objRecords.sets(m_ppUserKeyVal, m_stSysConf.nSchemeSum, m_nKeyValSum);
}

#endif
