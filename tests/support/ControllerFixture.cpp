#include "ControllerFixture.h"

#include "CameraPaths.h"

#include <cstdio>
#include <sstream>

#include "TestUtil.h"

namespace {

struct StyleParam {
    u32 key;
    int value;
};

// Writes the items in vector order, each without children; a parameter with options has to be
// written by hand.
void appendParams(std::ostringstream& p_objOut, const std::vector<StyleParam>& p_vecParams) {
    for (const StyleParam& stParam : p_vecParams)
        p_objOut << "    <item id=\"" << stParam.key << "\" value=\"" << stParam.value << "\"/>\n";
}

// A condition on a detail field that no fixture detail carries.
const char kNoMatchDiversity[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Condition fixture_never=\"x\">\n"
    "  <Delete tab_key=\"image\"/>\n"
    "</Condition>\n";

}  // namespace

// Only the values of keys 8000 and 49 vary; the others are fixed, so tests can rely on them as
// starting values.
std::string ControllerFixture::defaultStyle(int p_nSchemeMode, int p_nMaxShutter) {
    std::ostringstream objOut;
    objOut << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Style>\n  <tab key=\"scheme\">\n";
    appendParams(objOut, {{8000, p_nSchemeMode}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0}});
    objOut << "  </tab>\n  <tab key=\"image\">\n";
    appendParams(objOut, {{34, 50}, {2337, 128}, {2353, 50}, {16, 0}});
    // Key 49 is written out here because its item holds four option children, which appendParams
    // cannot produce.
    objOut << "    <item id=\"49\" value=\"" << p_nMaxShutter << "\">\n"
           << "      <option index=\"0\"/>\n      <option index=\"1\"/>\n      <option index=\"2\"/>\n"
           << "      <option index=\"3\"/>\n    </item>\n";
    appendParams(objOut, {{51, 5}, {96, 0}});
    objOut << "  </tab>\n  <tab key=\"daynight\">\n";
    appendParams(objOut, {{144, 1}, {145, 20}, {146, 60}, {149, 18}, {150, 0}, {151, 6}, {152, 0}});
    objOut << "  </tab>\n  <tab key=\"light\">\n";
    appendParams(objOut,
                 {{160, 1}, {161, 0}, {163, 50}, {165, 50}, {167, 50}, {168, 0}, {170, 0}, {171, 0}, {224, 0}});
    objOut << "  </tab>\n  <tab key=\"enhance\">\n";
    appendParams(objOut, {{2368, 0}, {2369, 50}, {2384, 0}, {2385, 0}, {2386, 0}, {2048, 0}, {2064, 30}, {1536, 0}});
    objOut << "  </tab>\n</Style>\n";
    return objOut.str();
}

void ControllerFixture::writeDeviceFiles(TestRoot& p_objRoot, const ControllerOptions& p_stOptions) {
    std::ostringstream objInfo;
    objInfo << "deviceType=" << p_stOptions.deviceType << "\nhardwareModel=" << p_stOptions.hardwareModel
            << "\nhardwareCode=" << p_stOptions.hardwareCode << "\n";
    p_objRoot.write(camerapaths::kMachineInfoFile, objInfo.str());

    std::ostringstream objModules;
    objModules << "<moduleConfig>\n  <hardware model=\"" << p_stOptions.hardwareModel << "\" code=\""
               << p_stOptions.hardwareCode << "\">\n    <module id=\"" << p_stOptions.moduleId << "\" detail=\""
               << p_stOptions.detail << "\" parameters=\"" << p_stOptions.parameters << "\"/>\n  </hardware>\n"
               << "</moduleConfig>\n";
    p_objRoot.write(camerapaths::kModuleConfigFile, objModules.str());

    const std::string strStyle = p_stOptions.style.empty() ? defaultStyle() : p_stOptions.style;
    for (const char* szFile : kStyleFiles) p_objRoot.write(szFile, strStyle);
    for (const char* szFile : kDiversityFiles) {
        if (p_stOptions.writeStyleDiversity)
            p_objRoot.write(szFile, p_stOptions.styleDiversity.empty() ? kNoMatchDiversity : p_stOptions.styleDiversity);
        else
            p_objRoot.remove(szFile);
    }
}

// The result of init is not kept here; a test that needs it uses withoutInit() and calls init()
// itself.
ControllerFixture::ControllerFixture(TestRoot& p_objRoot, const ControllerOptions& p_stOptions)
    : m_objRoot(p_objRoot), m_stOptions(p_stOptions), m_objVideo(), m_pCtrl(nullptr) {
    writeDeviceFiles(m_objRoot, m_stOptions);
    // Process-wide style flags back to their load values, so an earlier test
    // does not shape this controller's factory set.
    setshowBeawayFalg(true);
    setshowFisheyeRotateFlag(true);
    // The constructor reads the machine information written above.
    m_pCtrl = new ISensorController();
    // Channel and video module are set before init runs, so init already finds them in place.
    m_pCtrl->setChannelID(m_stOptions.channel);
    if (m_stOptions.withVideo) m_pCtrl->setVideoStreamModule(&m_objVideo);
    if (m_stOptions.init) init();
}

// Does nothing more if the test has already called destroy() or destroyWithoutUinit().
ControllerFixture::~ControllerFixture() { destroy(); }

ModuleConfigure ControllerFixture::moduleConfigure() const {
    ModuleConfigure objConfig;
    objConfig.setModuleId(m_stOptions.moduleId);
    objConfig.setDetail(m_stOptions.detail);
    objConfig.setParameters(m_stOptions.parameters);
    return objConfig;
}

bool ControllerFixture::init() { return m_pCtrl->init(moduleConfigure()); }

void ControllerFixture::destroy() {
    if (m_pCtrl == nullptr) return;
    m_pCtrl->uinit();
    delete m_pCtrl;
    m_pCtrl = nullptr;
}

void ControllerFixture::destroyWithoutUinit() {
    delete m_pCtrl;
    // Cleared so that the fixture's destructor neither calls uinit nor deletes a second time.
    m_pCtrl = nullptr;
}

// Device type 13 is camera 2 whatever channel was asked for; other types use the channel as given.
int ControllerFixture::cameraId() const { return 13 == m_stOptions.deviceType ? 2 : m_stOptions.channel; }

bool ControllerFixture::thermal() const {
    const int nType = m_stOptions.deviceType;
    // Type 13 is therefore thermal on every channel, while 14, 17, 19 and 23 are thermal only on
    // channel 2: type 14 on channel 1 is not.
    return 2 == cameraId() && (13 == nType || 14 == nType || 17 == nType || 19 == nType || 23 == nType);
}

std::string ControllerFixture::schemeFile(u32 p_nScheme) const {
    char szName[128];
    if (thermal())
        snprintf(szName, sizeof(szName), camerapaths::kThermalSchemeFile, static_cast<int>(p_nScheme));
    else
        snprintf(szName, sizeof(szName), camerapaths::kSchemeFile, cameraId(), static_cast<int>(p_nScheme));
    return szName;
}

// A missing file reads as no bytes and so gives an empty set.
std::vector<KeyVal> ControllerFixture::readScheme(u32 p_nScheme) const {
    return keyValsFromBytes(m_objRoot.readBytes(schemeFile(p_nScheme)));
}

// Replaces the whole file; records absent from p_vecSet are gone afterwards.
void ControllerFixture::writeScheme(u32 p_nScheme, const std::vector<KeyVal>& p_vecSet) const {
    m_objRoot.writeBytes(schemeFile(p_nScheme), keyValBytes(p_vecSet));
}

u32 keyValueOf(const std::vector<KeyVal>& p_vecSet, u32 p_nKey) {
    for (const KeyVal& stRecord : p_vecSet)
        if (stRecord.key == p_nKey) return stRecord.value;
    // A record that really holds 0xFFFFFFFF cannot be told from a missing key by this result.
    return 0xFFFFFFFFu;
}

bool setKeyValueOf(std::vector<KeyVal>& p_vecSet, u32 p_nKey, u32 p_nValue) {
    for (KeyVal& stRecord : p_vecSet) {
        if (stRecord.key == p_nKey) {
            stRecord.value = p_nValue;
            return true;
        }
    }
    return false;
}

std::string keyValString(const std::vector<KeyVal>& p_vecSet) {
    std::string strOut;
    char szPair[32];
    for (const KeyVal& stRecord : p_vecSet) {
        // The casts print both numbers as signed, so 0xFFFFFFFF appears as -1. The longest pair
        // takes 25 characters, which fits the buffer with its terminator.
        snprintf(szPair, sizeof(szPair), "(%d,%d)", static_cast<int>(stRecord.key), static_cast<int>(stRecord.value));
        strOut += szPair;
    }
    return strOut;
}

std::vector<unsigned char> keyValBytes(const std::vector<KeyVal>& p_vecSet) {
    std::vector<unsigned char> vecBytes;
    // Shifting instead of copying memory makes the bytes independent of the host's byte order: key
    // 34 with value 60 becomes 22 00 00 00 3C 00 00 00 in hex.
    for (const KeyVal& stRecord : p_vecSet) {
        for (u32 nWord : {stRecord.key, stRecord.value})
            for (int i = 0; i < 4; ++i) vecBytes.push_back(static_cast<unsigned char>(nWord >> (8 * i)));
    }
    return vecBytes;
}

std::vector<KeyVal> keyValsFromBytes(const std::vector<unsigned char>& p_vecBytes) {
    std::vector<KeyVal> vecSet;
    // Each byte is widened to u32 before the shift; as an int, a top byte of 0x80 or more would
    // not fit after moving 24 bits. The caller must ensure that four bytes follow p_nAt.
    auto word = [&p_vecBytes](size_t p_nAt) {
        return static_cast<u32>(p_vecBytes[p_nAt]) | static_cast<u32>(p_vecBytes[p_nAt + 1]) << 8 |
               static_cast<u32>(p_vecBytes[p_nAt + 2]) << 16 | static_cast<u32>(p_vecBytes[p_nAt + 3]) << 24;
    };
    // Only whole records are taken: 20 bytes give two records and the last 4 bytes are ignored.
    for (size_t i = 0; i + 8 <= p_vecBytes.size(); i += 8) vecSet.push_back(KeyVal{word(i), word(i + 4)});
    return vecSet;
}
