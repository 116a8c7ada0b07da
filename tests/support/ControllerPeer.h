// Test access to the state of ISensorController (src/ControllerState.h), and a seam that lays
// out the parameter sets, scratch arrays and key-command map with init's own
// layout step, without the style, the files or the thread, so the core can be
// driven with a set chosen by the test.
//
//   ISensorController objCtrl;
//   ISensorControllerPeer::layOut(objCtrl, 4, {{8000, 0}, {8001, 0}, ..., {34, 50}});
//   ISensorControllerPeer::curScheme(objCtrl) = 0;
//   objCtrl.setParameter(34, 60, true);
#ifndef CONTROLLER_PEER_H
#define CONTROLLER_PEER_H

#include <string>
#include <vector>

#include "ControllerState.h"
#include "ISensorController.h"
#include "ParameterSets.h"
#include "SensorStorage.h"

class ISensorControllerPeer {
public:
    static ControllerState& st(ISensorController& c) { return ControllerState::of(c); }

    // ---- layout seam ----
    // Lays out nSchemeSum user sets and the factory set, every one a copy of
    // p_vecFactorySet, the scratch arrays and the map, as init does; sets
    // SNS_STATUS_INITED. What an earlier layOut or init left is released
    // first. The destructor (or uinit) releases it.
    static void layOut(ISensorController& c, u32 p_nSchemeSum, const std::vector<KeyVal>& p_vecFactorySet) {
        st(c).releaseStorage();
        st(c).m_stSysConf.nSchemeSum = p_nSchemeSum;
        st(c).m_nKeyValSum = static_cast<u32>(p_vecFactorySet.size());
        st(c).layOutStorage(p_vecFactorySet.data());
        st(c).setStatus(SNS_STATUS_INITED);
    }
    // Releases what layOut (or init) allocated and clears SNS_STATUS_INITED.
    static void tearDown(ISensorController& c) {
        st(c).releaseStorage();
        st(c).clearStatus(SNS_STATUS_INITED);
    }

    // ---- parameter sets ----
    static KeyVal* set(ISensorController& c, u32 p_nScheme) { return st(c).m_ppUserKeyVal[p_nScheme]; }
    static std::vector<KeyVal> setCopy(ISensorController& c, u32 p_nScheme) {
        return std::vector<KeyVal>(st(c).m_ppUserKeyVal[p_nScheme], st(c).m_ppUserKeyVal[p_nScheme] + st(c).m_nKeyValSum);
    }
    // Value of the key in a set; 0xFFFFFFFF when the set lacks it.
    static u32 value(ISensorController& c, u32 p_nScheme, u32 p_nKey) {
        const int nPos = st(c).sets().find(p_nScheme, p_nKey);
        return nPos >= 0 ? st(c).m_ppUserKeyVal[p_nScheme][nPos].value : 0xFFFFFFFFu;
    }
    // Writes the key in a set directly (the factory set included); false when absent.
    static bool put(ISensorController& c, u32 p_nScheme, u32 p_nKey, u32 p_nVal) {
        const int nPos = st(c).sets().find(p_nScheme, p_nKey);
        if (nPos >= 0) st(c).m_ppUserKeyVal[p_nScheme][nPos].value = p_nVal;
        return nPos >= 0;
    }
    static KeyVal** userKeyVal(ISensorController& c) { return st(c).m_ppUserKeyVal; }
    static KeyVal* fctKeyVal(ISensorController& c) { return st(c).m_pFctKeyVal; }
    static KeyVal* keyValTmp(ISensorController& c) { return st(c).m_pstKeyValTmp; }
    static KeyVal* keyValLpr(ISensorController& c) { return st(c).m_pstKeyValLpr; }
    static keycmd* keyCmdMap(ISensorController& c) { return st(c).m_pKeyCmdMap; }
    static u32 keyValSum(ISensorController& c) { return st(c).m_nKeyValSum; }
    static u32 keyCmdSum(ISensorController& c) { return st(c).m_nKeyCmdSum; }
    static SysConfig& sysConf(ISensorController& c) { return st(c).m_stSysConf; }

    // ---- schemes and status ----
    static int& curScheme(ISensorController& c) { return st(c).m_nCurScheme; }
    static int& lastScheme(ISensorController& c) { return st(c).m_nLastScheme; }
    static int& paramMode(ISensorController& c) { return st(c).m_nParamMode; }
    static u32 status(ISensorController& c) { return st(c).m_nStatus.load(); }
    static void setStatus(ISensorController& c, u32 p_nBits) { st(c).setStatus(p_nBits); }
    static void clearStatus(ISensorController& c, u32 p_nBits) { st(c).clearStatus(p_nBits); }
    static u32& lprLastState(ISensorController& c) { return st(c).m_nLprLastState; }

    // ---- object ----
    static int& cameraId(ISensorController& c) { return st(c).m_nCameraID; }
    static u32 version(ISensorController& c) { return st(c).m_nVersion; }
    static MachineInfo& machineInfo(ISensorController& c) { return st(c).m_objMachineInfo; }
    static const VideoStreamModule* videoModule(ISensorController& c) { return st(c).m_pVideoStreamModule; }
    static GThread* sensorThreadObject(ISensorController& c) { return st(c).m_pSensorThread; }
    static NorvMutex& mutex(ISensorController& c) { return st(c).m_objMutex; }
    static std::mutex& passGate(ISensorController& c) { return st(c).m_objPassGate; }

    // ---- flags ----
    static bool& lprMode(ISensorController& c) { return st(c).m_bLprMode; }
    static bool showWDR(ISensorController& c) { return st(c).m_bShowWDRFalg; }
    static bool& timedScheme(ISensorController& c) { return st(c).m_bTimedScheme; }
    static bool& dnScheme(ISensorController& c) { return st(c).m_bDNScheme; }
    static bool& limitedIrPower(ISensorController& c) { return st(c).m_bisLimitedIrPower; }
    static bool& hasLens(ISensorController& c) { return st(c).m_bHasLens; }
    static bool& forceShutterAdjust(ISensorController& c) { return st(c).m_bForceShutterAdjust; }
    static bool& thermalChannel(ISensorController& c) { return st(c).m_bThermalChannel; }
    static bool& showLDC(ISensorController& c) { return st(c).m_bShowLDCFlag; }

    // ---- passes ----
    // The pass init makes on its own thread: it does not try the pass gate.
    static int directPass(ISensorController& c) { return st(c).sensorPass(ControllerState::SensorPass::kDirect); }

    // ---- private helpers ----
    static bool tryBeginSwitch(ISensorController& c) { return st(c).tryBeginSwitch(); }
    static bool isValidScheme(ISensorController& c, u32 p_nScheme) { return st(c).isValidScheme(p_nScheme); }
    static bool isUserScheme(ISensorController& c, u32 p_nScheme) { return st(c).isUserScheme(p_nScheme); }
    static std::string schemeFileName(ISensorController& c, u32 p_nScheme) { return st(c).m_objSchemes.location(p_nScheme); }
    static std::string deleteSchemeFilesCommand(ISensorController& c) { return st(c).m_objSchemes.removalCommand(); }
    static void postCrossChannelRequest(int p_nChannel, int p_nKey) {
        ControllerState::postCrossChannelRequest(p_nChannel, p_nKey);
    }
    static bool takeCrossChannelRequest(int p_nChannel, int& p_nKey) {
        return ControllerState::takeCrossChannelRequest(p_nChannel, p_nKey);
    }
    static void releaseStorage(ISensorController& c) { st(c).releaseStorage(); }

    // ==== Accessors added by other helpers: append below, one marked section each ====
};

#endif
