// The library's own host needs, as the host stand-in fills them in: camera
// paths resolved below the file root (and refused where they could leave it or
// do not fit), the shell form of the root, and every call site that resolves a
// camera path treating a path that does not fit as the failure it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ControllerFixture.h"
#include "ISensorController.h"
#include "SensorDefs.h"
#include "SensorHostNeeds.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/NorvFileRoot.h"
#include "platform/sy_system.h"

namespace {


struct RootCase {
    const char* name;
    std::string root;
    std::string camera;
    bool resolves;
    std::string resolved;  // also the result of path()
    std::string prefix;    // shellPrefix()
};

std::ostream& operator<<(std::ostream& p_objOut, const RootCase& p_stCase) { return p_objOut << p_stCase.name; }

class FileRootTest : public ::testing::TestWithParam<RootCase> {
protected:
    ~FileRootTest() override { NorvFileRoot::set("/"); }
};

// The root comes from the stand-in's host needs; the rules are the library's.
TEST_P(FileRootTest, ResolvesBelowTheRoot) {
    const RootCase& c = GetParam();
    NorvFileRoot::set(c.root);
    char szOut[256];
    memset(szOut, 'x', sizeof(szOut));
    EXPECT_EQ(c.resolves, hostneeds::resolve(c.camera.c_str(), szOut, sizeof(szOut)));
    EXPECT_EQ(c.resolves ? c.resolved : std::string(), szOut);
    std::string strOut = "stale";
    EXPECT_EQ(c.resolves, hostneeds::resolve(c.camera.c_str(), strOut));
    EXPECT_EQ(c.resolves ? c.resolved : std::string(), strOut);
    EXPECT_EQ(c.prefix, hostneeds::shellPrefix());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileRootTest,
    ::testing::Values(
        RootCase{"SlashRootKeepsCameraPath", "/", "/mnt/mtd/log/x.log", true, "/mnt/mtd/log/x.log", ""},
        RootCase{"EmptyRootIsSlash", "", "/tmp/Debug.sign", true, "/tmp/Debug.sign", ""},
        RootCase{"PrivateRoot", "/tmp/r", "/hd1/moduleConfig/moduleConfig.xml", true,
                 "/tmp/r/hd1/moduleConfig/moduleConfig.xml", "'/tmp/r'"},
        RootCase{"TrailingSlashesDropped", "/tmp/r///", "/tmp/a", true, "/tmp/r/tmp/a", "'/tmp/r'"},
        RootCase{"RelativeCameraPathStaysInside", "/tmp/r", "x.cfg", true, "/tmp/r/x.cfg", "'/tmp/r'"},
        RootCase{"ParentComponentRefused", "/tmp/r", "/mnt/../../etc/passwd", false, "", "'/tmp/r'"},
        RootCase{"TrailingParentRefused", "/tmp/r", "/mnt/..", false, "", "'/tmp/r'"},
        RootCase{"DotsInNamesAllowed", "/tmp/r", "/a/..b/c..", true, "/tmp/r/a/..b/c..", "'/tmp/r'"},
        RootCase{"SlashRootPassesParent", "/", "/mnt/../x", true, "/mnt/../x", ""},
        RootCase{"QuoteInRoot", "/tmp/it's", "/tmp/a", true, "/tmp/it's/tmp/a", "'/tmp/it'\\''s'"},
        RootCase{"BlankInRoot", "/tmp/a b", "/tmp/a", true, "/tmp/a b/tmp/a", "'/tmp/a b'"},
        RootCase{"TooLongRootUnusable", "/" + std::string(5000, 'r'), "/tmp/a", true, "/dev/null/tmp/a",
                 "'/dev/null'"}),
    [](const ::testing::TestParamInfo<RootCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST(FileRoot, ResultThatDoesNotFitLeavesBufferEmpty) {
    NorvFileRoot::set("/tmp/root");
    const char* szCamera = "/mnt/mtd/code/config_file/sensor1_0.cfg";  // 39 bytes, 48 resolved
    char szOut[48];
    EXPECT_FALSE(hostneeds::resolve(szCamera, szOut, sizeof(szOut)));
    EXPECT_STREQ("", szOut);
    char szFits[49];
    EXPECT_TRUE(hostneeds::resolve(szCamera, szFits, sizeof(szFits)));
    EXPECT_STREQ("/tmp/root/mnt/mtd/code/config_file/sensor1_0.cfg", szFits);
    EXPECT_FALSE(hostneeds::resolve(nullptr, szFits, sizeof(szFits)));
    EXPECT_STREQ("", szFits);
    EXPECT_EQ("/tmp/root", NorvFileRoot::get());
    NorvFileRoot::set("/");
}

TEST(FileRoot, ShellQuoteSurvivesTheShell) {
    for (const std::string& strText : {std::string(""), std::string("a b"), std::string("it's"),
                                       std::string("'"), std::string("$HOME `x` \"y\" *")}) {
        TestRoot objRoot;
        const std::string strCmd = "printf '%s' " + hostneeds::shellQuote(strText) + " > " +
                                   hostneeds::shellPrefix() + "/tmp/out";
        ASSERT_EQ(0, sy_system(strCmd.c_str(), 5)) << strCmd;
        EXPECT_EQ(strText, objRoot.read("/tmp/out"));
    }
}

TEST(FileRoot, ShellCommandsWithAQuoteInTheRootStayInside) {
    TestRoot objRoot;
    const std::string strInner = objRoot.dir() + "/it's here";
    ASSERT_EQ(0, mkdir(strInner.c_str(), 0755));
    NorvFileRoot::set(strInner);
    const std::string strCmd = "mkdir -p " + hostneeds::shellPrefix() + "/tmp && touch " +
                               hostneeds::shellPrefix() + "/tmp/a " + hostneeds::shellPrefix() + "/tmp/b";
    EXPECT_EQ(0, sy_system(strCmd.c_str(), 5));
    EXPECT_EQ(0, access((strInner + "/tmp/a").c_str(), F_OK));
    // Globs in the camera part still expand below the root.
    const std::string strRm = "rm -f " + hostneeds::shellPrefix() + "/tmp/*";
    EXPECT_EQ(0, sy_system(strRm.c_str(), 5));
    EXPECT_NE(0, access((strInner + "/tmp/a").c_str(), F_OK));
    EXPECT_NE(0, access((strInner + "/tmp/b").c_str(), F_OK));
    NorvFileRoot::set(objRoot.dir());
}

// ------------------------------------------------------ paths that do not fit

// A root long enough that the camera paths no longer fit the library's path
// buffers (a few hundred bytes), while the root itself is a valid directory
// with the device files: every call site must report the path and fail as a
// failed open does, never go on with an empty path.
class LongRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ControllerFixture::writeDeviceFiles(m_objRoot, ControllerOptions());
        m_strLongRoot = m_objRoot.dir() + "/" + std::string(240, 'a') + "/" + std::string(240, 'b');
        const std::string strCmd = "mkdir -p " + hostneeds::shellQuote(m_strLongRoot) + " && cp -a " +
                                   hostneeds::shellQuote(m_objRoot.dir()) + "/mnt " +
                                   hostneeds::shellQuote(m_objRoot.dir()) + "/hd1 " +
                                   hostneeds::shellQuote(m_objRoot.dir()) + "/tmp " + hostneeds::shellQuote(m_strLongRoot);
        ASSERT_EQ(0, sy_system(strCmd.c_str(), 30));
        NorvFileRoot::set(m_strLongRoot);
    }
    void TearDown() override {
        delete m_pCtrl;
        NorvFileRoot::set(m_objRoot.dir());
    }

    // The controller brought up below the long root; what the constructor and
    // init printed.
    std::string bringUp() {
        return captureOutput([this] {
            m_pCtrl = new ISensorController();
            m_pCtrl->setChannelID(1);
            ModuleConfigure objConfig;
            objConfig.setModuleId(3);
            objConfig.setDetail("(max_scheme=4)(lensId=1)");
            m_pCtrl->init(objConfig);
        });
    }

    bool existsBelowLongRoot(const std::string& p_strCameraPath) const {
        return 0 == access((m_strLongRoot + p_strCameraPath).c_str(), F_OK);
    }

    TestRoot m_objRoot;
    std::string m_strLongRoot;
    ISensorController* m_pCtrl = nullptr;
};

TEST_F(LongRootTest, EveryUnfitPathIsReportedAndFailsItsOperation) {
    const std::string strStart = bringUp();
    // The constructor's and init's machine information, and the scheme files.
    EXPECT_TRUE(contains(strStart, "camera path(/mnt/mtd/code/factory_setting/machineinfo.ini)")) << strStart;
    EXPECT_TRUE(contains(strStart, "camera path(/mnt/mtd/code/config_file/sensor1_0.cfg)")) << strStart;
    EXPECT_TRUE(contains(strStart, "[sensor assert]"));
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(existsBelowLongRoot("/mnt/mtd/code/config_file/sensor1_" + std::to_string(s) + ".cfg"));

    // The set still works in memory; only the file cannot be named.
    EXPECT_EQ(SNS_SUCCESS, m_pCtrl->setParameter(34, 61, true));
    int nFlush = SNS_SUCCESS;
    const std::string strFlush = captureOutput([&] { nFlush = m_pCtrl->flush(); });
    EXPECT_NE(SNS_SUCCESS, nFlush);
    EXPECT_TRUE(contains(strFlush, "camera path(/mnt/mtd/code/config_file/sensor1_0.cfg)")) << strFlush;

    bool bReset = true;
    const std::string strReset = captureOutput([&] { bReset = m_pCtrl->resetToLastParameters(); });
    EXPECT_FALSE(bReset);
    EXPECT_TRUE(contains(strReset, "camera path(/mnt/mtd/code/config_file/sensor1_0.cfg)")) << strReset;

    const std::string strFov = captureOutput([&] { m_pCtrl->sync_fov(); });
    EXPECT_TRUE(contains(strFov, "camera path(/mnt/mtd/hd1/program/config/sync_fov.ini)")) << strFov;

    std::string strAll;
    const std::string strQuery = captureOutput([&] { m_pCtrl->getAllParameters(strAll); });
    EXPECT_TRUE(contains(strQuery, "camera path(/tmp/merge_style_ch1.xml)")) << strQuery;

    m_pCtrl->uinit();
}

}  // namespace
