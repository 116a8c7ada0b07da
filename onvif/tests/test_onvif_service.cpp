// The service over a recorded channel: the mapping, the all-or-nothing sets,
// the coalesced stores, focus and presets, SOAP versions and dispatch.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "OnvifTestSupport.h"

using namespace onviftest;
using calvetta::onvif::OnvifService;
using calvetta::onvif::ServiceOptions;
using calvetta::onvif::SoapReply;

namespace {

// Runs a real service over the recording channel, with a new pair for each test. Tests read the
// channel's fields directly to see what reached it, and write them to change what the service
// finds on its next request.
class OnvifServiceTest : public ::testing::Test {
protected:
    // With an hour of quiet time the timer can't fire during a test, so a store comes only from
    // flushStores or from ending the service.
    void SetUp() override { start(std::chrono::hours(1)); }

    void start(std::chrono::milliseconds p_nQuiet) {
        // The old service goes first: ending it writes its waiting stores to the same channel,
        // which must not happen while the new one is running.
        m_pService.reset();
        ServiceOptions stOptions;
        stOptions.user = "admin";
        stOptions.password = "secret";
        stOptions.clock = [] { return kNow; };
        stOptions.storeQuiet = p_nQuiet;
        // With both times equal, a store is due one quiet time after the first change, and later
        // changes don't push it back.
        stOptions.storeLatest = p_nQuiet;
        m_pService.reset(new OnvifService({&m_objChannel}, stOptions));
    }

    SoapReply call(const std::string& p_strOperation, const char* p_szPath = "/onvif/imaging_service") {
        Token stToken;
        // The service refuses a repeated nonce, so each call counts up to a new one.
        stToken.nonce = "nonce-" + std::to_string(++m_nNonce);
        return m_pService->handle({p_szPath, kSoap12Type, "127.0.0.1:8080", request(p_strOperation, securityHeader(stToken))});
    }

    // Binds the tt prefix for the settings passed in. The tail goes after ImagingSettings as its
    // sibling, where ForcePersistence belongs.
    SoapReply set(const std::string& p_strSettings, const std::string& p_strTail = std::string()) {
        return call(std::string("<SetImagingSettings xmlns=\"") + kImagingNs +
                    "\" xmlns:tt=\"http://www.onvif.org/ver10/schema\"><VideoSourceToken>VideoSource_1</VideoSourceToken>"
                    "<ImagingSettings>" + p_strSettings + "</ImagingSettings>" + p_strTail + "</SetImagingSettings>");
    }

    // Unlike set(), this binds no tt prefix, so callers that use it in p_strMore must declare it
    // there themselves.
    SoapReply imaging(const std::string& p_strName, const std::string& p_strMore = std::string()) {
        return call("<" + p_strName + " xmlns=\"" + kImagingNs + "\"><VideoSourceToken>VideoSource_1</VideoSourceToken>" +
                    p_strMore + "</" + p_strName + ">");
    }

    int value(int p_nKey) {
        // Stays -1 when the channel doesn't know the key.
        int nValue = -1;
        m_objChannel.getParameter(p_nKey, nValue);
        return nValue;
    }

    // Must outlive the service, which may still store through it while it is being destroyed;
    // members are destroyed in reverse order of declaration.
    FakeChannel m_objChannel;
    std::unique_ptr<OnvifService> m_pService;
    int m_nNonce = 0;
};

// A plain substring search. An expected text that spans several elements therefore also checks
// their order and that nothing stands between them.
bool holds(const SoapReply& p_stReply, const std::string& p_strText) {
    return p_stReply.body.find(p_strText) != std::string::npos;
}

TEST_F(OnvifServiceTest, OptionsFollowTheMergedStyle) {
    const SoapReply stReply = imaging("GetOptions");
    ASSERT_EQ(200, stReply.status) << stReply.body;
    // The limits are those of the style in the fixture, which tells clients the range that a set
    // is then held to.
    EXPECT_TRUE(holds(stReply, "<tt:Brightness><tt:Min>10</tt:Min><tt:Max>90</tt:Max></tt:Brightness>")) << stReply.body;
    // Day/night offers no black-and-white mode, so no IR cut filter OFF.
    EXPECT_TRUE(holds(stReply, "<tt:IrCutFilterModes>AUTO</tt:IrCutFilterModes><tt:IrCutFilterModes>ON</tt:IrCutFilterModes><tt:Sharpness>"));
    EXPECT_TRUE(holds(stReply, "<tt:WideDynamicRange><tt:Mode>OFF</tt:Mode><tt:Mode>ON</tt:Mode><tt:Level>"));
    // The style hides the backlight switch and shows no exposure or saturation.
    EXPECT_FALSE(holds(stReply, "BacklightCompensation"));
    EXPECT_FALSE(holds(stReply, "ColorSaturation"));
    EXPECT_TRUE(holds(stReply, "<tt:Focus><tt:AutoFocusModes>AUTO</tt:AutoFocusModes><tt:AutoFocusModes>MANUAL</tt:AutoFocusModes><tt:NearLimit>"));
    // The lens is taken away from a running service, and the next answer must already leave out
    // Focus.
    m_objChannel.lens = false;
    EXPECT_FALSE(holds(imaging("GetOptions"), "Focus"));
}

// Keys 51 and 1537 hold option numbers, while clients see the quantities behind them: option 5 of
// key 51 reads as 20000. The conversion is tested in both directions.
TEST_F(OnvifServiceTest, LabelledOptionsConvert) {
    const SoapReply stOptions = imaging("GetOptions");
    EXPECT_TRUE(holds(stOptions, "<tt:Exposure><tt:Mode>AUTO</tt:Mode><tt:Mode>MANUAL</tt:Mode>"
                                 "<tt:MinExposureTime><tt:Min>2000</tt:Min><tt:Max>40000</tt:Max></tt:MinExposureTime></tt:Exposure>"))
        << stOptions.body;
    EXPECT_TRUE(holds(stOptions, "<tt:NearLimit><tt:Min>0.1</tt:Min><tt:Max>1.5</tt:Max></tt:NearLimit>"));
    EXPECT_TRUE(holds(imaging("GetImagingSettings"), "<tt:MinExposureTime>20000</tt:MinExposureTime>"));
    // A set takes the nearest option.
    ASSERT_EQ(200, set("<tt:Exposure><tt:MinExposureTime>2100</tt:MinExposureTime></tt:Exposure>"
                       "<tt:Focus><tt:NearLimit>1.2</tt:NearLimit></tt:Focus>").status);
    // 2100 is no option itself and becomes option 9; in the same way 1.2 becomes option 4 of key
    // 1537. They start at 5 and 1, so both were really written.
    EXPECT_EQ(9, value(51));
    EXPECT_EQ(4, value(1537));
}

TEST_F(OnvifServiceTest, TheIaLibrarysListNarrowsTheStyle) {
    // Only values that both the style and the library list are offered. That leaves option 5
    // alone, so minimum and maximum are both 20000.
    m_objChannel.lists[51] = {5, 18};  // 18 is no option of the style
    const SoapReply stOptions = imaging("GetOptions");
    EXPECT_TRUE(holds(stOptions, "<tt:MinExposureTime><tt:Min>20000</tt:Min><tt:Max>20000</tt:Max></tt:MinExposureTime>"))
        << stOptions.body;
    // The style by itself would take 2000, so this refusal comes from the library's list. Key 51
    // keeps its 5.
    const SoapReply stSet = set("<tt:Exposure><tt:MinExposureTime>2000</tt:MinExposureTime></tt:Exposure>");
    EXPECT_TRUE(holds(stSet, "Exposure/MinExposureTime 2000 is outside 20000 to 20000")) << stSet.body;
    EXPECT_EQ(5, value(51));
}

TEST_F(OnvifServiceTest, AChangedStyleIsSeenAtOnce) {
    ASSERT_TRUE(holds(imaging("GetOptions"), "<tt:Brightness><tt:Min>10</tt:Min>"));
    const std::string strFrom = "min=\"10\" max=\"90\"";
    // Edits the first match in the fixture's text, which must be the brightness range. If the
    // fixture no longer has this text, find returns npos and replace throws, so the test can't
    // pass by accident.
    m_objChannel.style.replace(m_objChannel.style.find(strFrom), strFrom.size(), "min=\"20\" max=\"90\"");
    EXPECT_TRUE(holds(imaging("GetOptions"), "<tt:Brightness><tt:Min>20</tt:Min>"));
    // 15 was valid under the old minimum of 10; its refusal shows that sets use the new style too,
    // not just GetOptions.
    EXPECT_TRUE(holds(set("<tt:Brightness>15</tt:Brightness>"), "Brightness 15 is outside 20 to 90"));
}

// Values are placed directly in the channel, so this tests the reading side without relying on a
// set: 1 in key 144 reads as filter ON, and 2 in key 2368 as WDR ON, with its level taken from key
// 2369.
TEST_F(OnvifServiceTest, SettingsReadThroughTheConversions) {
    m_objChannel.values[144] = 1;
    m_objChannel.values[2368] = 2;
    m_objChannel.values[34] = 63;
    const SoapReply stReply = imaging("GetImagingSettings");
    ASSERT_EQ(200, stReply.status) << stReply.body;
    EXPECT_TRUE(holds(stReply, "<tt:Brightness>63</tt:Brightness>"));
    EXPECT_TRUE(holds(stReply, "<tt:IrCutFilter>ON</tt:IrCutFilter>"));
    EXPECT_TRUE(holds(stReply, "<tt:WideDynamicRange><tt:Mode>ON</tt:Mode><tt:Level>50</tt:Level></tt:WideDynamicRange>"));
    EXPECT_FALSE(holds(stReply, "BacklightCompensation"));
}

TEST_F(OnvifServiceTest, SetWritesTheValueTheChannelOffers) {
    // The channel takes whole numbers, so 70.4 is written as 70.
    const SoapReply stReply = set("<tt:Brightness>70.4</tt:Brightness><tt:WideDynamicRange><tt:Mode>ON</tt:Mode></tt:WideDynamicRange>");
    ASSERT_EQ(200, stReply.status) << stReply.body;
    EXPECT_EQ(70, value(34));
    EXPECT_EQ(2, value(2368));  // WDR ON is hardware WDR here: digital WDR is not offered
    // Both fields must go out in a single call, because the service treats a set as one unit.
    EXPECT_EQ(1, m_objChannel.setCalls);
}

struct InvalidCase {
    const char* name;
    const char* settings;
    // Text expected in the fault. It starts with the path of the field, so that a client can tell
    // which of its settings was refused.
    const char* field;
};

// Cases print as their names.
void PrintTo(const InvalidCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }


class InvalidSettings : public OnvifServiceTest, public ::testing::WithParamInterface<InvalidCase> {};

// No call at all may reach the channel, which shows that the whole request is checked before the
// first write and not undone afterwards.
TEST_P(InvalidSettings, RefusedWithTheFieldNamedAndNothingApplied) {
    // A good field first: it must not be applied either.
    const SoapReply stReply = set(std::string("<tt:Contrast>60</tt:Contrast>") + GetParam().settings);
    EXPECT_EQ(400, stReply.status);
    EXPECT_TRUE(holds(stReply, "ter:SettingsInvalid")) << stReply.body;
    EXPECT_TRUE(holds(stReply, GetParam().field)) << stReply.body;
    EXPECT_EQ(0, m_objChannel.setCalls);
    EXPECT_EQ(50, value(2353));
}

// Out-of-range values are reported as they were sent, not rounded. 1999 is refused although option
// 2000 is very near, so the range is checked before the nearest option is chosen. The case "twice"
// relies on the Contrast that the test itself puts in front. The last case shows that a known
// local name in a foreign namespace isn't accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidSettings,
    ::testing::Values(InvalidCase{"above", "<tt:Brightness>90.6</tt:Brightness>", "Brightness 90.6 is outside 10 to 90"},
                      InvalidCase{"below", "<tt:Brightness>-1</tt:Brightness>", "Brightness -1 is outside"},
                      InvalidCase{"notNumber", "<tt:Brightness>bright</tt:Brightness>", "Brightness must be a number"},
                      InvalidCase{"modeNotOffered", "<tt:IrCutFilter>OFF</tt:IrCutFilter>", "IrCutFilter OFF is not offered"},
                      InvalidCase{"unknownName", "<tt:IrCutFilter>MAYBE</tt:IrCutFilter>", "IrCutFilter MAYBE"},
                      InvalidCase{"hidden", "<tt:BacklightCompensation><tt:Mode>ON</tt:Mode></tt:BacklightCompensation>",
                                  "BacklightCompensation/Mode is not offered"},
                      InvalidCase{"notInStyle", "<tt:ColorSaturation>50</tt:ColorSaturation>", "ColorSaturation is not offered"},
                      InvalidCase{"unmapped", "<tt:Exposure><tt:MinIris>10</tt:MinIris></tt:Exposure>",
                                  "Exposure/MinIris is not supported"},
                      InvalidCase{"shutterTooFast", "<tt:Exposure><tt:MinExposureTime>1999</tt:MinExposureTime></tt:Exposure>",
                                  "Exposure/MinExposureTime 1999 is outside 2000 to 40000"},
                      InvalidCase{"shutterNotOffered", "<tt:Exposure><tt:MaxExposureTime>40000</tt:MaxExposureTime></tt:Exposure>",
                                  "Exposure/MaxExposureTime is not offered"},
                      InvalidCase{"twice", "<tt:Contrast>61</tt:Contrast>", "Contrast is given twice"},
                      InvalidCase{"otherNamespace", "<Sharpness xmlns=\"urn:other\">5</Sharpness>", "Sharpness is not supported"}),
    [](const ::testing::TestParamInfo<InvalidCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(OnvifServiceTest, LibraryRefusalTakesTheAppliedPairsBack) {
    // Both values are valid, so the failure comes only from the channel, which may have applied
    // brightness by the time it refuses contrast. The service must then write the old 50 back.
    m_objChannel.refusedKey = 2353;
    const SoapReply stReply = set("<tt:Brightness>70</tt:Brightness><tt:Contrast>60</tt:Contrast>");
    // A 500 and not a 400, since the request was good and the device failed to carry it out.
    EXPECT_EQ(500, stReply.status);
    EXPECT_TRUE(holds(stReply, "nothing applied")) << stReply.body;
    EXPECT_EQ(50, value(34));
    EXPECT_EQ(50, value(2353));
}

TEST_F(OnvifServiceTest, BurstOfSetsIsStoredOnce) {
    // The values run from 10 to 89 and then start again at 10, so each one stays within 10 to 90
    // and all 100 sets ask for a store.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(200, set("<tt:Brightness>" + std::to_string(10 + i % 80) + "</tt:Brightness>").status);
    EXPECT_EQ(0, m_objChannel.stores.load());  // still inside the quiet time
    // The flush clears the channel's mark when it writes, which is why ending the service below
    // adds no second store.
    m_pService->flushStores();
    EXPECT_EQ(1, m_objChannel.stores.load());
    EXPECT_EQ(1u, m_pService->storesWritten());
    m_pService.reset();  // nothing left for the shutdown
    EXPECT_EQ(1, m_objChannel.stores.load());
}

TEST_F(OnvifServiceTest, StoreFollowsTheQuietTime) {
    // Replaces the service from SetUp with one whose quiet time is short enough to wait for.
    start(std::chrono::milliseconds(20));
    ASSERT_EQ(200, set("<tt:Brightness>30</tt:Brightness>").status);
    // The loop ends at the first store; the 20 seconds only limit how long a failing run takes and
    // leave room for a slow machine.
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_objChannel.stores.load() == 0 && std::chrono::steady_clock::now() < tDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1, m_objChannel.stores.load());
}

TEST_F(OnvifServiceTest, ShutdownWritesTheWaitingStore) {
    ASSERT_EQ(200, set("<tt:Brightness>30</tt:Brightness>").status);
    // The hour of quiet time has not passed, so this store can only come from ending the service.
    m_pService.reset();
    EXPECT_EQ(1, m_objChannel.stores.load());
}

TEST_F(OnvifServiceTest, ForcePersistenceFalseAppliesWithoutStoring) {
    ASSERT_EQ(200, set("<tt:Brightness>30</tt:Brightness>", "<ForcePersistence>false</ForcePersistence>").status);
    EXPECT_EQ(30, value(34));
    // Ending the service would write any store still waiting, so a count of zero proves that none
    // was asked for, not just that it was late.
    m_pService.reset();
    EXPECT_EQ(0, m_objChannel.stores.load());
}

// Follows one focus position through the three kinds of move, so the steps depend on each other:
// 300 absolute, then 50 back to 250. A continuous move keeps the status at MOVING until Stop is
// called.
TEST_F(OnvifServiceTest, FocusMovesOnALens) {
    const char* const kSchema = "xmlns:tt=\"http://www.onvif.org/ver10/schema\"";
    EXPECT_EQ(200, imaging("Move", std::string("<Focus ") + kSchema + "><tt:Absolute><tt:Position>300</tt:Position></tt:Absolute></Focus>").status);
    EXPECT_EQ(300, m_objChannel.focus);
    EXPECT_EQ(200, imaging("Move", std::string("<Focus ") + kSchema + "><tt:Relative><tt:Distance>-50</tt:Distance></tt:Relative></Focus>").status);
    EXPECT_EQ(250, m_objChannel.focus);
    EXPECT_TRUE(holds(imaging("GetStatus"), "<tt:Position>250</tt:Position><tt:MoveStatus>IDLE</tt:MoveStatus>"));
    EXPECT_EQ(200, imaging("Move", std::string("<Focus ") + kSchema + "><tt:Continuous><tt:Speed>0.5</tt:Speed></tt:Continuous></Focus>").status);
    EXPECT_TRUE(holds(imaging("GetStatus"), "MOVING"));
    EXPECT_EQ(200, imaging("Stop").status);
    EXPECT_TRUE(holds(imaging("GetStatus"), "IDLE"));
    const SoapReply stFar = imaging("Move", std::string("<Focus ") + kSchema + "><tt:Absolute><tt:Position>65536</tt:Position></tt:Absolute></Focus>");
    EXPECT_TRUE(holds(stFar, "ter:SettingsInvalid")) << stFar.body;
    // The positive speed moved the fake by one step, from 250 to 251. The refused position 65536
    // must leave that unchanged.
    EXPECT_EQ(251, m_objChannel.focus);
}

TEST_F(OnvifServiceTest, FocusWithoutALensIsNotSupported) {
    // Without a lens, Move is refused with a different fault from the other focus operations, so
    // it is checked apart from the loop.
    m_objChannel.lens = false;
    for (const char* szOp : {"GetMoveOptions", "Stop", "GetStatus"}) {
        const SoapReply stReply = imaging(szOp);
        EXPECT_EQ(500, stReply.status) << szOp;
        EXPECT_TRUE(holds(stReply, "ter:ActionNotSupported")) << szOp << stReply.body;
    }
    EXPECT_TRUE(holds(imaging("Move", "<Focus><Absolute xmlns=\"http://www.onvif.org/ver10/schema\"><Position>3</Position></Absolute></Focus>"),
                      "ter:NoImagingForSource"));
    // The focus still stands at its starting value, so the refused move never reached the channel.
    EXPECT_EQ(0, m_objChannel.focus);
}

// A preset token is "Scheme_" and the scheme's index, counted from 0. The fake has three schemes,
// so Scheme_2 is the last one and Scheme_3 must be refused.
TEST_F(OnvifServiceTest, PresetsAreTheSchemes) {
    const SoapReply stList = imaging("GetPresets");
    EXPECT_TRUE(holds(stList, "<timg:Preset token=\"Scheme_0\" type=\"Custom\"><timg:Name>day</timg:Name></timg:Preset>"
                              "<timg:Preset token=\"Scheme_1\" type=\"Night\"><timg:Name>night</timg:Name></timg:Preset>"
                              "<timg:Preset token=\"Scheme_2\" type=\"Custom\"><timg:Name>timed</timg:Name></timg:Preset></timg:GetPresetsResponse>"))
        << stList.body;
    EXPECT_EQ(200, imaging("SetCurrentPreset", "<PresetToken>Scheme_1</PresetToken>").status);
    EXPECT_EQ(1, m_objChannel.scheme);
    EXPECT_TRUE(holds(imaging("GetCurrentPreset"), "token=\"Scheme_1\" type=\"Night\""));
    EXPECT_TRUE(holds(imaging("SetCurrentPreset", "<PresetToken>Scheme_3</PresetToken>"), "ter:NoImagingPreset"));
    // Set in the channel directly, since the service refuses this index. The answer is then an
    // empty response and not a fault: having no current preset is a valid state.
    m_objChannel.scheme = 3;  // the factory set is no preset
    EXPECT_TRUE(holds(imaging("GetCurrentPreset"), "<timg:GetCurrentPresetResponse/>"));
}

// The fixture has one channel, whose token is VideoSource_1: tokens count from 1, so the next
// number names no source.
TEST_F(OnvifServiceTest, UnknownVideoSourceIsRefused) {
    const SoapReply stReply = call(std::string("<GetImagingSettings xmlns=\"") + kImagingNs +
                                   "\"><VideoSourceToken>VideoSource_2</VideoSourceToken></GetImagingSettings>");
    EXPECT_TRUE(holds(stReply, "ter:NoSource")) << stReply.body;
}

// The path has to be a known one but doesn't choose the service: an imaging request is served on
// the device path, while an unknown path gives a 404 whatever the body holds.
TEST_F(OnvifServiceTest, DispatchFollowsTheBodysNamespaceOnAnyPath) {
    const SoapReply stReply = call(std::string("<GetPresets xmlns=\"") + kImagingNs +
                                       "\"><VideoSourceToken>VideoSource_1</VideoSourceToken></GetPresets>",
                                   "/onvif/device_service");
    EXPECT_EQ(200, stReply.status);
    EXPECT_TRUE(holds(stReply, "GetPresetsResponse"));
    // The same name in the device namespace is no imaging operation.
    const SoapReply stOther = call("<GetPresets xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", "/onvif/imaging_service");
    EXPECT_EQ(500, stOther.status);
    EXPECT_TRUE(holds(stOther, "ter:ActionNotSupported"));
    EXPECT_EQ(404, call("<GetPresets xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", "/onvif/other").status);
}

// The version has to agree in two places, the content type and the namespace of the envelope. The
// first request matches in both and is answered in kind; the other two each pair one version's
// type with the other's envelope. No token is needed for this operation, so only the version is
// tested.
TEST_F(OnvifServiceTest, Soap11IsAnsweredInSoap11) {
    const std::string strBody =
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
        "<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></e:Body></e:Envelope>";
    const SoapReply stReply = m_pService->handle({"/onvif/device_service", "text/xml; charset=utf-8", "h", strBody});
    EXPECT_EQ(200, stReply.status);
    EXPECT_EQ("text/xml; charset=utf-8", stReply.contentType);
    EXPECT_TRUE(holds(stReply, "xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\""));
    EXPECT_TRUE(holds(stReply, "<tt:Year>2026</tt:Year>"));
    // A SOAP 1.1 envelope sent as SOAP 1.2, and the reverse.
    const SoapReply stMixed = m_pService->handle({"/onvif/device_service", kSoap12Type, "h", strBody});
    EXPECT_TRUE(holds(stMixed, "env:VersionMismatch")) << stMixed.body;
    const SoapReply stMixed2 = m_pService->handle(
        {"/onvif/device_service", "text/xml", "h", request("<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>")});
    EXPECT_TRUE(holds(stMixed2, "VersionMismatch")) << stMixed2.body;
}

// The addresses in the answers are built from the host that the request named, which call() passes
// along, so a client gets links that work from where it stands.
TEST_F(OnvifServiceTest, DeviceServicesNameTheirAddresses) {
    const SoapReply stServices =
        call("<GetServices xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><IncludeCapability>true</IncludeCapability></GetServices>",
             "/onvif/device_service");
    EXPECT_TRUE(holds(stServices, "<tds:XAddr>http://127.0.0.1:8080/onvif/imaging_service</tds:XAddr><tds:Capabilities><timg:Capabilities"))
        << stServices.body;
    EXPECT_TRUE(holds(call("<GetCapabilities xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", "/onvif/device_service"),
                      "<tt:Imaging><tt:XAddr>http://127.0.0.1:8080/onvif/imaging_service</tt:XAddr></tt:Imaging>"));
    // The profile names the same source token that the imaging requests use, which is how a client
    // finds it.
    EXPECT_TRUE(holds(call("<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>", "/onvif/media_service"),
                      "<tt:SourceToken>VideoSource_1</tt:SourceToken>"));
    const SoapReply stOther = call("<GetStreamUri xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>", "/onvif/media_service");
    EXPECT_TRUE(holds(stOther, "ter:ActionNotSupported")) << stOther.body;
}

}  // namespace
