// sensor-lint through its command line, in-process: every rule on its
// fixture, the project's data clean, the JSON report, the exit statuses and
// the explanation of a device.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CameraPaths.h"
#include "Cli.h"
#include "Rules.h"
#include "TextRepeat.h"
#include "platform/NorvFileRoot.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Ends in a slash, so a fixture's relative name can be appended as it stands. Reports repeat a
// path as it was given, so tests compare a finding's "file" with kFixtures plus that same name.
// LINT_TEST_DIR must reach the compiler as a string literal.
const std::string kFixtures = std::string(LINT_TEST_DIR) + "/fixtures/";
// Has the trailing slash that the directory runLint hands to runCli lacks. The explanation tests
// expect the tool's own joined paths to equal kData plus a relative name, so exactly one slash may
// stand between the two.
const std::string kData = std::string(CALVETTA_SOURCE_DIR) + "/data/";

// What one run leaves behind. Findings and explanations are expected in strOut, the summary line
// and the reasons for a refusal in strErr, and the tests rely on the two never mixing.
struct CliRun {
    int nExit;
    std::string strOut;
    std::string strErr;
};

// Calls the command line's entry point inside the test process, so whatever static state a run
// changes is still there for the next test. The streams are string buffers, which keeps the output
// away from the test runner's own.
CliRun runLint(const std::vector<std::string>& p_vecArgs) {
    std::vector<const char*> vecArgv = {"sensor-lint"};
    // Borrows the characters of p_vecArgs, which stays alive and unchanged until runCli returns.
    // The vector gets no closing null pointer, so the count passed beside it is what bounds the
    // arguments.
    for (const std::string& strArg : p_vecArgs) vecArgv.push_back(strArg.c_str());
    std::ostringstream objOut;
    std::ostringstream objErr;
    const int nExit =
        sensorlint::runCli(static_cast<int>(vecArgv.size()), vecArgv.data(), objOut, objErr,
                           std::string(CALVETTA_SOURCE_DIR) + "/data");
    return {nExit, objOut.str(), objErr.str()};
}

// Arguments naming fixtures: everything that is not an option (and does not
// follow one that takes a value other than a file) is a fixture path.
std::vector<std::string> fixtureArgs(const std::vector<std::string>& p_vecArgs) {
    std::vector<std::string> vecOut;
    for (const std::string& strArg : p_vecArgs) {
        // Judges an argument by the one before it, already in vecOut; options are stored
        // unchanged, so the comparison still works there. {"--profile", "bullet",
        // "context/StyleDiversity.xml"} keeps "bullet" and prefixes only the last. --data,
        // --machineinfo, --module-config and --ia-profile are not listed, so their values do
        // become fixture paths. A new option whose value is no path has to be added here.
        const bool bPlain = strArg.rfind("--", 0) != 0 &&
                            (vecOut.empty() || (vecOut.back() != "--profile" && vecOut.back() != "--format" &&
                                                vecOut.back() != "--explain-rule"));
        vecOut.push_back(bPlain ? kFixtures + strArg : strArg);
    }
    return vecOut;
}

// Looks at one directory level only and expects the extension with its dot, as ".xml". A directory
// that does not exist throws, which fails the calling test.
std::vector<std::string> filesIn(const std::string& p_strDir, const std::string& p_strExtension) {
    std::vector<std::string> vecFiles;
    for (const fs::directory_entry& objEntry : fs::directory_iterator(p_strDir))
        if (objEntry.path().extension() == p_strExtension) vecFiles.push_back(objEntry.path().string());
    // The directory iterator gives entries in no specified order; sorting makes the argument list
    // the same on each machine.
    std::sort(vecFiles.begin(), vecFiles.end());
    return vecFiles;
}

// The plain styles come first and the diversity files after them, each group sorted by itself.
// Callers use the list as arguments and its size to work out the expected file count.
std::vector<std::string> dataStyles() {
    std::vector<std::string> vecFiles = filesIn(kData + "style", ".xml");
    for (const std::string& strFile : filesIn(kData + "styleDiversity", ".xml")) vecFiles.push_back(strFile);
    return vecFiles;
}

// Takes the arguments by value because it puts the format option in front of them. The exit status
// goes out through p_nExit, and standard output must be one JSON document: anything else makes
// parse throw and the test fail.
json runJson(std::vector<std::string> p_vecArgs, int& p_nExit) {
    p_vecArgs.insert(p_vecArgs.begin(), {"--format", "json"});
    const CliRun stRun = runLint(p_vecArgs);
    p_nExit = stRun.nExit;
    return json::parse(stRun.strOut);
}

// ---- one fixture per rule ----

struct RuleCase {
    // Must be the rule's name as the report and the rule table spell it; RuleTable looks its rows
    // up by this text.
    const char* szRule;
    std::vector<std::string> vecArgs;  // fixture paths and options
    // Relative to kFixtures and spelled as in vecArgs, since the finding's path is compared as
    // text. It need not be the file at fault: for style-file-missing it is the machine
    // information, as the absent style has no line to point to.
    const char* szFile;                // the fixture the finding is in
    int nLine;
    // Rules tolerated beside szRule but not required to fire. Any rule outside this list and
    // szRule fails the case.
    std::vector<std::string> vecAlso;  // other rules the fixture cannot help firing
};

// GoogleTest finds this operator by the argument's type and prints the rule's name for a failing
// parameter instead of the bytes of the struct. It has to stay in the same namespace as RuleCase.
std::ostream& operator<<(std::ostream& p_objOut, const RuleCase& p_stCase) { return p_objOut << p_stCase.szRule; }

// One row or more for each rule in the tool's table; RuleTable fails for a rule that has none.
// Rows that need a companion bring the clean files under ok/, so that the finding can come only
// from the fixture. An edit that moves lines in a fixture has to be followed by its number here.
const std::vector<RuleCase> kRuleCases = {
    {"xml-malformed", {"xml-malformed.xml"}, "xml-malformed.xml", 6, {}},
    {"style-no-tabs", {"style-no-tabs.xml"}, "style-no-tabs.xml", 3, {}},
    {"tab-missing-key", {"tab-missing-key.xml"}, "tab-missing-key.xml", 22, {}},
    {"tab-duplicate-key", {"tab-duplicate-key.xml"}, "tab-duplicate-key.xml", 22, {}},
    {"id-not-decimal", {"id-not-decimal.xml"}, "id-not-decimal.xml", 17, {}},
    {"id-unknown", {"id-unknown.xml"}, "id-unknown.xml", 17, {}},
    {"id-duplicate", {"id-duplicate.xml"}, "id-duplicate.xml", 17, {}},
    {"value-missing", {"value-missing.xml"}, "value-missing.xml", 17, {}},
    {"value-not-decimal", {"value-not-decimal.xml"}, "value-not-decimal.xml", 16, {}},
    {"index-not-decimal", {"index-not-decimal.xml"}, "index-not-decimal.xml", 18, {}},
    {"index-duplicate", {"index-duplicate.xml"}, "index-duplicate.xml", 19, {}},
    {"default-not-an-option", {"default-not-an-option.xml"}, "default-not-an-option.xml", 16, {}},
    // Known keys run out before 171 records: the filler ids are unknown ones.
    {"factory-set-overflow", {"factory-set-overflow.xml"}, "factory-set-overflow.xml", 181, {"id-unknown"}},
    {"scheme-keys-not-first", {"scheme-keys-not-first.xml"}, "scheme-keys-not-first.xml", 5, {}},
    {"condition-field-unknown",
     {"condition-field-unknown.xml", "ok/Style.xml", "ok/moduleConfig.xml"},
     "condition-field-unknown.xml",
     3,
     {}},
    {"condition-no-actions", {"condition-no-actions.xml", "ok/Style.xml", "ok/moduleConfig.xml"},
     "condition-no-actions.xml", 3, {}},
    {"action-unknown", {"action-unknown.xml", "ok/Style.xml", "ok/moduleConfig.xml"}, "action-unknown.xml", 4, {}},
    {"tab-key-unknown", {"tab-key-unknown.xml", "ok/Style.xml", "ok/moduleConfig.xml"}, "tab-key-unknown.xml", 4, {}},
    {"action-without-tab", {"action-without-tab.xml", "ok/Style.xml", "ok/moduleConfig.xml"},
     "action-without-tab.xml", 4, {}},
    {"device-type-invalid", {"device-type-invalid.ini"}, "device-type-invalid.ini", 3, {}},
    {"machineinfo-key-unknown", {"machineinfo-key-unknown.ini"}, "machineinfo-key-unknown.ini", 4, {}},
    {"hardware-unmatched", {"hardware-unmatched.ini", "ok/moduleConfig.xml"}, "hardware-unmatched.ini", 4, {}},
    {"hardware-too-few-modules", {"hardware-too-few-modules.xml", "ok/machineinfo-dual.ini"},
     "hardware-too-few-modules.xml", 4, {}},
    {"module-config-root", {"--machineinfo", "ok/machineinfo.ini", "--module-config", "module-config-root.xml"},
     "module-config-root.xml", 3, {}},
    {"detail-malformed", {"detail-malformed.xml"}, "detail-malformed.xml", 5, {}},
    {"detail-field-shadowed", {"detail-field-shadowed.xml"}, "detail-field-shadowed.xml", 5, {}},
    {"max-scheme-range", {"max-scheme-range.xml"}, "max-scheme-range.xml", 5, {}},
    {"xml-too-deep", {"xml-too-deep.xml"}, "xml-too-deep.xml", 67, {}},
    {"xml-too-wide", {"xml-too-wide.xml"}, "xml-too-wide.xml", 5, {}},
    {"schema-element", {"schema-element.xml"}, "schema-element.xml", 16, {}},
    {"schema-attribute", {"schema-attribute.xml"}, "schema-attribute.xml", 16, {}},
    {"schema-value", {"schema-value.xml"}, "schema-value.xml", 16, {}},
    {"range-inverted", {"range-inverted.xml"}, "range-inverted.xml", 16, {}},
    {"value-out-of-range", {"value-out-of-range.xml"}, "value-out-of-range.xml", 16, {}},
    {"options-over-ia-list", {"options-over-ia-list.xml"}, "options-over-ia-list.xml", 16, {}},
    {"module-duplicate", {"module-duplicate.xml"}, "module-duplicate.xml", 6, {}},
    {"hardware-duplicate", {"hardware-duplicate.xml"}, "hardware-duplicate.xml", 7, {}},
    {"machineinfo-key-missing", {"machineinfo-key-missing.ini"}, "machineinfo-key-missing.ini", 1, {}},
    // A data directory without the thermal channel's files.
    {"style-file-missing",
     {"--data", "style-file-missing", "--machineinfo", "ok/machineinfo-dual.ini", "--module-config",
      "ok/moduleConfig.xml"},
     "ok/machineinfo-dual.ini",
     3,
     {}},
    {"diversity-id-duplicate", {"diversity-id-duplicate.xml", "ok/Style.xml", "ok/moduleConfig.xml"},
     "diversity-id-duplicate.xml", 14, {}},
    // The thermal types' style without the mirror of the thermal channel.
    {"device-key-missing", {"--data", "device-key-missing", "device-key-missing/style/Style_Thermal.xml"},
     "device-key-missing/style/Style_Thermal.xml", 3, {}},
};

class RuleFixture : public ::testing::TestWithParam<RuleCase> {};

// Searches the whole report for the expected finding rather than taking the first one. Further
// findings of the same rule are accepted at other lines, while a finding of a rule neither
// expected nor listed in vecAlso fails.
TEST_P(RuleFixture, FiresOnItsFixtureAtItsLineAndNothingElseFires) {
    const RuleCase& stCase = GetParam();
    // Starts at a value no case expects, so a status that was never written cannot pass for a
    // success.
    int nExit = -1;
    const json objReport = runJson(fixtureArgs(stCase.vecArgs), nExit);

    const std::string strFile = kFixtures + stCase.szFile;
    bool bFound = false;
    for (const json& objFinding : objReport["findings"]) {
        const std::string strRule = objFinding["rule"];
        if (strRule == stCase.szRule && objFinding["file"] == strFile && objFinding["line"] == stCase.nLine)
            bFound = true;
        // Lines and columns count from 1, so a zero would mean a finding that has lost its
        // position. This is asked of each finding, the tolerated ones included.
        EXPECT_GT(objFinding["line"].get<int>(), 0) << objFinding.dump();
        EXPECT_GT(objFinding["column"].get<int>(), 0) << objFinding.dump();
        const bool bAllowed = strRule == stCase.szRule ||
                              std::find(stCase.vecAlso.begin(), stCase.vecAlso.end(), strRule) != stCase.vecAlso.end();
        EXPECT_TRUE(bAllowed) << "unexpected finding: " << objFinding.dump();
    }
    EXPECT_TRUE(bFound) << objReport.dump(2);

    // Ties the exit status to the report's own error count. These cases run without --werror, so a
    // fixture that only raises warnings, such as tab-missing-key.xml, has to end with 0.
    const bool bError = objReport["errors"].get<int>() > 0;
    EXPECT_EQ(bError ? 1 : 0, nExit);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleFixture, ::testing::ValuesIn(kRuleCases));

// Keeps three lists in step with the rule table: the enumeration, the fixture rows above and the
// README. Adding a rule means touching all of them, and this test names the one that was
// forgotten.
TEST(RuleTable, EveryRuleHasAFixtureAndARowInTheReadme) {
    std::ifstream objReadme(std::string(CALVETTA_SOURCE_DIR) + "/README.md");
    std::stringstream objText;
    objText << objReadme.rdbuf();
    const std::string strReadme = objText.str();
    std::set<std::string> setNames;
    for (size_t i = 0; i < sensorlint::g_nRuleCount; ++i) {
        const sensorlint::RuleInfo& stRule = sensorlint::g_astRules[i];
        // Compares addresses, not contents: looking a rule up by its enumerator has to land on
        // this very row. A row placed out of the enumeration's order would give one rule another's
        // name and severity.
        EXPECT_EQ(&stRule, &sensorlint::ruleInfo(stRule.eRule)) << stRule.szName << " is out of order";
        // insert reports false in second when the name is already in the set, so the later of two
        // equal names is the one reported.
        EXPECT_TRUE(setNames.insert(stRule.szName).second) << stRule.szName << " twice";
        // The conversion to std::string makes this a comparison of text; two char pointers would
        // be compared by address.
        const bool bFixture = std::any_of(kRuleCases.begin(), kRuleCases.end(),
                                          [&](const RuleCase& c) { return c.szRule == std::string(stRule.szName); });
        EXPECT_TRUE(bFixture) << stRule.szName << " has no fixture";
        // The README row is matched to the letter, spaces and backquotes included. For
        // range-inverted, an error, the text sought is "| `range-inverted` | error |", so changing
        // a severity in the table requires the README to change too.
        const std::string strRow = std::string("| `") + stRule.szName + "` | " +
                                   sensorlint::severityName(stRule.eSeverity) + " |";
        EXPECT_NE(std::string::npos, strReadme.find(strRow)) << "README lacks the row " << strRow;
    }
}

// ---- the project's own files ----

TEST(DataFiles, EveryProfileWithTheStylesIsCleanUnderWerror) {
    for (const fs::directory_entry& objEntry : fs::directory_iterator(kData + "profiles")) {
        std::vector<std::string> vecArgs = {"--werror", "--profile", objEntry.path().filename().string()};
        // Passing every style, not just those the profile loads, has the unused ones checked as
        // well. It also fixes the expected count: with 10 styles the summary must say 12 files.
        for (const std::string& strFile : dataStyles()) vecArgs.push_back(strFile);
        const CliRun stRun = runLint(vecArgs);
        EXPECT_EQ(0, stRun.nExit) << objEntry.path();
        EXPECT_EQ("", stRun.strOut) << objEntry.path();
        // The device's two files and the styles.
        EXPECT_EQ("sensor-lint: " + std::to_string(dataStyles().size() + 2) + " files checked: 0 errors, 0 warnings\n",
                  stRun.strErr)
            << objEntry.path();
    }
}

// Gives all machine information files and the one module configuration in a single run, with no
// option naming their kinds. Each device described there must therefore find its hardware in that
// configuration, without a warning.
TEST(DataFiles, MachineInformationWithTheModuleConfigurationIsCleanUnderWerror) {
    std::vector<std::string> vecArgs = {"--werror", kData + "moduleConfig/moduleConfig.xml"};
    for (const std::string& strFile : filesIn(kData + "machineinfo", ".ini")) vecArgs.push_back(strFile);
    for (const std::string& strFile : dataStyles()) vecArgs.push_back(strFile);
    const CliRun stRun = runLint(vecArgs);
    EXPECT_EQ(0, stRun.nExit);
    EXPECT_EQ("", stRun.strOut);
}

// The rule cases borrow these files as context and allow no stray finding. If one of them stops
// being clean, this test points at the companion itself instead of leaving many rule cases to
// fail.
TEST(DataFiles, TheCompanionFixturesAreClean) {
    const CliRun stSingle = runLint(fixtureArgs({"--werror", "ok/Style.xml", "ok/StyleDiversity.xml",
                                                 "ok/moduleConfig.xml", "ok/machineinfo.ini",
                                                 "ok/machineinfo-dual.ini"}));
    EXPECT_EQ(0, stSingle.nExit) << stSingle.strOut;
    EXPECT_EQ("", stSingle.strOut);
}

// ---- report formats ----

TEST(Report, JsonMatchesTheKnownResultSortedByFileAndPosition) {
    int nExit = -1;
    const json objReport = runJson({kFixtures + "report/machineinfo.ini", kFixtures + "report/Style.xml"}, nExit);
    std::ifstream objIn(std::string(LINT_TEST_DIR) + "/expected/report.json");
    std::stringstream objText;
    objText << objIn.rdbuf();
    std::string strExpected = objText.str();
    // The stored report cannot know where the sources lie, so it carries a placeholder of 10
    // characters, the length replaced below. kFixtures brings its own slash and does not contain
    // the placeholder, which lets a search from the start each time come to an end.
    for (size_t nAt = strExpected.find("@FIXTURES@"); nAt != std::string::npos; nAt = strExpected.find("@FIXTURES@"))
        strExpected.replace(nAt, 10, kFixtures);
    EXPECT_EQ(json::parse(strExpected), objReport) << objReport.dump(2);
    EXPECT_EQ(1, nExit);
}

// Compares the whole of standard output, so an extra line fails as much as a changed word. The two
// findings pin down both severities, the position as line and column, and the rule's name in
// brackets at the end.
TEST(Report, TextHasTheCompilerFormOneLinePerFinding) {
    const CliRun stRun = runLint({kFixtures + "report/machineinfo.ini"});
    const std::string strFile = kFixtures + "report/machineinfo.ini";
    EXPECT_EQ(strFile +
                  ":2:1: error: deviceType \"two\" is not a decimal number: the machine information is rejected "
                  "[device-type-invalid]\n" +
                  strFile +
                  ":4:1: warning: unknown key \"colour\": ignored (known: deviceType, hardwareModel, hardwareCode) "
                  "[machineinfo-key-unknown]\n",
              stRun.strOut);
}

// ---- exit statuses ----

struct ExitCase {
    // Only names the case in GoogleTest's output; it plays no part in the run.
    const char* szName;
    std::vector<std::string> vecArgs;
    // 0 for a run without errors, 1 for errors or for warnings under --werror, 2 for a request
    // refused or a file that could not be read.
    int nExit;
};

std::ostream& operator<<(std::ostream& p_objOut, const ExitCase& p_stCase) { return p_objOut << p_stCase.szName; }

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

// Appends both streams to a failure, since the reason may be a finding on one or a refusal on the
// other.
TEST_P(ExitStatus, IsTheDocumentedOne) {
    const CliRun stRun = runLint(fixtureArgs(GetParam().vecArgs));
    EXPECT_EQ(GetParam().nExit, stRun.nExit) << stRun.strOut << stRun.strErr;
    // A refusal says why.
    if (GetParam().nExit == 2) {
        EXPECT_NE("", stRun.strErr);
    }
}

// The rows for a missing file also settle which status wins: beside a clean file and beside one
// with an error the result is 2, so an incomplete run is never taken for a finished one. Others
// cover options that need or exclude each other: --machineinfo is refused without --module-config,
// and so are both beside --profile. A style alone does not make --explain acceptable either.
INSTANTIATE_TEST_SUITE_P(
    Cli, ExitStatus,
    ::testing::Values(ExitCase{"clean", {"ok/Style.xml"}, 0}, ExitCase{"error", {"value-missing.xml"}, 1},
                      ExitCase{"warning", {"tab-missing-key.xml"}, 0},
                      ExitCase{"warning_werror", {"--werror", "tab-missing-key.xml"}, 1},
                      ExitCase{"unknown_id_is_an_error", {"id-unknown.xml"}, 1},
                      ExitCase{"explain_rule", {"--explain-rule", "range-inverted"}, 0},
                      ExitCase{"explain_unknown_rule", {"--explain-rule", "range-inverse"}, 2},
                      ExitCase{"missing_file", {"no-such-file.xml"}, 2},
                      ExitCase{"missing_beside_clean", {"ok/Style.xml", "no-such-file.xml"}, 2},
                      ExitCase{"missing_beside_error", {"value-missing.xml", "no-such-file.xml"}, 2},
                      ExitCase{"directory", {"ok"}, 2}, ExitCase{"bad_format", {"--format", "yaml", "ok/Style.xml"}, 2},
                      ExitCase{"unknown_option", {"--bogus", "ok/Style.xml"}, 2}, ExitCase{"no_file", {}, 2},
                      ExitCase{"explain_without_device", {"--explain", "ok/Style.xml"}, 2},
                      ExitCase{"machineinfo_alone", {"--machineinfo", "ok/machineinfo.ini", "ok/Style.xml"}, 2},
                      ExitCase{"profile_and_machineinfo",
                               {"--profile", "bullet", "--machineinfo", "ok/machineinfo.ini", "--module-config",
                                "ok/moduleConfig.xml"},
                               2},
                      ExitCase{"unknown_profile", {"--profile", "no-such-profile"}, 2},
                      ExitCase{"bad_ia_profile", {"--ia-profile", "ok/Style.xml", "ok/Style.xml"}, 2},
                      ExitCase{"help", {"--help"}, 0}));

// Uses the same arguments as missing_beside_error, where only the status is looked at. Here the
// finding must be on standard output and the unreadable file's name on standard error.
TEST(Cli, AFileThatCannotBeReadStillLeavesTheOthersChecked) {
    const CliRun stRun = runLint(fixtureArgs({"value-missing.xml", "no-such-file.xml"}));
    EXPECT_NE(std::string::npos, stRun.strOut.find("[value-missing]"));
    EXPECT_NE(std::string::npos, stRun.strErr.find("no-such-file.xml"));
}

TEST(Cli, TheSensorsDynamicCommandsAreKnownIds) {
    // The control run: without the profile the same file fails, so the 0 expected next can only
    // come from the ids that --ia-profile adds. The fixture's unknown id is 4242, which the
    // profile's file name repeats.
    EXPECT_EQ(1, runLint(fixtureArgs({"--werror", "id-unknown.xml"})).nExit);
    const CliRun stRun = runLint(fixtureArgs({"--werror", "--ia-profile", "ok/ia-4242.profile", "id-unknown.xml"}));
    EXPECT_EQ(0, stRun.nExit) << stRun.strOut << stRun.strErr;
}

// The root directory is static state that outlasts a run in this process. Explaining a device is
// the case tried, and a root left changed would send later users of the library in this process to
// other files.
TEST(Cli, TheLibraryIsLeftOnTheRootItHad) {
    const std::string strBefore = NorvFileRoot::get();
    runLint({"--profile", "dome", "--explain"});
    EXPECT_EQ(strBefore, NorvFileRoot::get());
}

// ---- the mistakes people make, and what the message says ----

struct MistakeCase {
    const char* szName;
    std::vector<std::string> vecArgs;  // as for fixtureArgs
    const char* szFile;
    int nLine;
    // Counted from 1 like the line. It is compared exactly, so re-indenting a fixture's line
    // breaks its row even when the line number stays.
    int nColumn;
    const char* szRule;
    const char* szSeverity;
    // Each phrase must occur in the message, in any order. Only the parts a user acts on are
    // listed, which leaves the wording around them free to change.
    std::vector<std::string> vecPhrases;  // in the message
};

std::ostream& operator<<(std::ostream& p_objOut, const MistakeCase& p_stCase) { return p_objOut << p_stCase.szName; }

// The project's data directory, from the fixtures.
const char* const kDataFromFixtures = "../../../../data";

// Where RuleFixture asks that a rule fires, these rows hold the exact position and the helpful
// part of the text. Limits are tried one step beyond: 65 levels or attributes against 64, and
// 4294967296 against 4294967295. The same diversity file is run once with --data and once with
// --profile, since either must supply the style it is checked against.
const std::vector<MistakeCase> kMistakeCases = {
    {"min_above_max", {"range-inverted.xml"}, "range-inverted.xml", 16, 51, "range-inverted", "error",
     {"\"min\" 100 of id 2353 (KEY_CONTRAST) is above its \"max\" 0"}},
    {"misspelt_attribute", {"schema-attribute.xml"}, "schema-attribute.xml", 16, 69, "schema-attribute", "error",
     {"unknown attribute \"nmae\" on <param>", "did you mean \"name\"?"}},
    {"page_type", {"schema-value.xml"}, "schema-value.xml", 16, 37, "schema-value", "error",
     {"\"type\" \"slidr\"", "none of button, combo, hidden, slider, spin", "did you mean \"slider\"?"}},
    {"misspelt_element", {"schema-element.xml"}, "schema-element.xml", 16, 9, "schema-element", "error",
     {"unknown element <parma> in <tab>", "did you mean <param>?"}},
    {"duplicate_module", {"module-duplicate.xml"}, "module-duplicate.xml", 6, 17, "module-duplicate", "error",
     {"module id \"3\" again", "first at line 5"}},
    {"machineinfo_without_code_alone", {"machineinfo-key-missing.ini"}, "machineinfo-key-missing.ini", 1, 1,
     "machineinfo-key-missing", "error", {"no hardwareCode line"}},
    {"diversity_in_context_of_data", {"--data", kDataFromFixtures, "context/StyleDiversity.xml"},
     "context/StyleDiversity.xml", 4, 15, "tab-key-unknown", "error", {"\"imgae\"", "did you mean \"image\"?"}},
    {"diversity_in_context_of_profile", {"--profile", "bullet", "context/StyleDiversity.xml"},
     "context/StyleDiversity.xml", 4, 15, "tab-key-unknown", "error", {"did you mean \"image\"?"}},
    {"machineinfo_in_context_of_data", {"--data", kDataFromFixtures, "hardware-unmatched.ini"},
     "hardware-unmatched.ini", 4, 1, "hardware-unmatched", "error", {"code \"Z9\""}},
    {"misspelt_value_is_named", {"value-misspelt.xml"}, "value-misspelt.xml", 16, 26, "schema-attribute", "error",
     {"unknown attribute \"vaule\"", "did you mean \"value\"?"}},
    {"unknown_id_is_an_error", {"id-unknown.xml"}, "id-unknown.xml", 17, 16, "id-unknown", "error", {"id 4242"}},
    {"too_deep_by_its_cause", {"xml-too-deep.xml"}, "xml-too-deep.xml", 67, 1, "xml-too-deep", "error",
     {"nest 65 levels deep", "at most 64"}},
    {"too_wide_by_its_cause", {"xml-too-wide.xml"}, "xml-too-wide.xml", 5, 5, "xml-too-wide", "error",
     {"carries 65 attributes", "at most 64"}},
    {"range_says_which_bound", {"schema-range.xml"}, "schema-range.xml", 5, 17, "schema-value", "error",
     {"\"id\" \"4294967296\" on <module> is above the largest allowed, 4294967295"}},
    {"max_scheme_says_which_bound", {"max-scheme-range.xml"}, "max-scheme-range.xml", 5, 24, "max-scheme-range",
     "error", {"below the 2 the day/night rule needs"}},
    {"malformed_with_the_parsers_position", {"xml-malformed-libxml.xml"}, "xml-malformed-libxml.xml", 15, 27,
     "xml-malformed", "error", {"AttValue"}},
    {"misspelt_machine_key", {"machineinfo-key-unknown.ini"}, "machineinfo-key-unknown.ini", 4, 1,
     "machineinfo-key-unknown", "warning", {"did you mean \"hardwareModel\"?"}},
    {"device_type_lists_its_values", {"device-type-invalid.ini"}, "device-type-invalid.ini", 3, 1,
     "device-type-invalid", "error", {"(accepted: 1, 4, 8, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 104)"}},
};

class Mistake : public ::testing::TestWithParam<MistakeCase> {};

// Demands a single finding: one mistake must not set off a second message that hides the first. A
// misspelt "value", for example, must be reported as an unknown attribute and not also as a
// missing value.
TEST_P(Mistake, IsTheOneFindingAndItsMessageLeadsToTheFix) {
    const MistakeCase& stCase = GetParam();
    int nExit = -1;
    const json objReport = runJson(fixtureArgs(stCase.vecArgs), nExit);
    // Has to be an ASSERT: the next line takes element 0, which an empty report does not have.
    ASSERT_EQ(1u, objReport["findings"].size()) << objReport.dump(2);
    const json& objFinding = objReport["findings"][0];
    EXPECT_EQ(kFixtures + stCase.szFile, objFinding["file"]);
    EXPECT_EQ(stCase.nLine, objFinding["line"]);
    EXPECT_EQ(stCase.nColumn, objFinding["column"]);
    EXPECT_EQ(stCase.szRule, objFinding["rule"]);
    EXPECT_EQ(stCase.szSeverity, objFinding["severity"]);
    const std::string strMessage = objFinding["message"];
    for (const std::string& strPhrase : stCase.vecPhrases)
        EXPECT_NE(std::string::npos, strMessage.find(strPhrase)) << strMessage;
}

INSTANTIATE_TEST_SUITE_P(Lint, Mistake, ::testing::ValuesIn(kMistakeCases));

// The counterpart of the two diversity_in_context rows: the same file, with neither --data nor
// --profile, must give nothing, as there is no style to hold its tab keys against. A plain TEST
// may share the name because the parameterised cases are registered under the Lint/ prefix.
TEST(Mistake, WithoutItsContextTheDiversityFileCannotBeCheckedAgainstItsStyle) {
    int nExit = -1;
    const json objReport = runJson(fixtureArgs({"context/StyleDiversity.xml"}), nExit);
    EXPECT_EQ(0u, objReport["findings"].size()) << objReport.dump(2);
}

// Each style against the device types that load it: every key a type's
// controllers read, named with the types, and only those types.
struct DeviceNeedCase {
    const char* szName;
    const char* szStyle;  // under device-key-missing/style/
    // The exact number of findings, so a key reported for a device type that does not read it
    // fails the case even when all phrases are found.
    size_t nFindings;
    std::vector<std::string> vecPhrases;  // in some finding each
};

std::ostream& operator<<(std::ostream& p_objOut, const DeviceNeedCase& p_stCase) { return p_objOut << p_stCase.szName; }

// The count of 7 for Style.xml is six findings for device type 8 and one for device type 9. The
// phrases quote only some of them; the number covers the rest.
const std::vector<DeviceNeedCase> kDeviceNeedCases = {
    {"thermal_channel", "Style_Thermal.xml", 1,
     {"device types 13, 14, 17, 19, 23 load Style_Thermal.xml on the thermal channel",
      "id 2384 (KEY_MIRROR) past the key-command map through doMirror"}},
    // Six night values of the LPR type and the rotation of the fisheye type.
    {"lpr_and_fisheye", "Style.xml", 7,
     {"device type 8 loads Style.xml and, unless its module's detail has (isInfrared=0)",
      "id 144 (KEY_DN_MODE) set to 0", "id 163", "device type 9 loads Style.xml and asks the video module",
      "id 2386"}},
};

class DeviceNeeds : public ::testing::TestWithParam<DeviceNeedCase> {};

// The style lies inside the directory given with --data, and fixtureArgs prefixes both in the same
// way. The tool can therefore see the file as one of that directory's styles and work out which
// device types load it.
TEST_P(DeviceNeeds, EachMissingKeyIsReportedWithTheTypesThatReadIt) {
    const DeviceNeedCase& stCase = GetParam();
    const std::string strStyle = std::string("device-key-missing/style/") + stCase.szStyle;
    int nExit = -1;
    const json objReport = runJson(fixtureArgs({"--data", "device-key-missing", strStyle}), nExit);
    ASSERT_EQ(stCase.nFindings, objReport["findings"].size()) << objReport.dump(2);
    std::string strMessages;
    for (const json& objFinding : objReport["findings"]) {
        EXPECT_EQ("device-key-missing", objFinding["rule"]);
        EXPECT_EQ("warning", objFinding["severity"]);
        // All messages are joined, as a phrase may belong to any of the findings. The line break
        // between them keeps a phrase from matching across the end of one and the start of the
        // next.
        strMessages += objFinding["message"].get<std::string>() + "\n";
    }
    for (const std::string& strPhrase : stCase.vecPhrases)
        EXPECT_NE(std::string::npos, strMessages.find(strPhrase)) << strPhrase << " in\n" << strMessages;
    // Missing device keys are warnings, so the status stays 0 without --werror. This has to be
    // checked before the second run, which overwrites nExit.
    EXPECT_EQ(0, nExit);

    // Without the data directory the device types are not looked at.
    const json objAlone = runJson(fixtureArgs({strStyle}), nExit);
    EXPECT_EQ(0u, objAlone["findings"].size()) << objAlone.dump(2);
}

INSTANTIATE_TEST_SUITE_P(Lint, DeviceNeeds, ::testing::ValuesIn(kDeviceNeedCases));

// ---- a run's end: the summary line, and files that cannot be read ----

TEST(Summary, ACleanRunEndsWithOneLineOnStandardError) {
    const CliRun stRun = runLint(fixtureArgs({"ok/Style.xml", "ok/StyleDiversity.xml"}));
    EXPECT_EQ(0, stRun.nExit);
    EXPECT_EQ("", stRun.strOut);
    EXPECT_EQ("sensor-lint: 2 files checked: 0 errors, 0 warnings\n", stRun.strErr);
}

// One error and one warning also test the singular forms, where the clean run above has the plural
// for zero. --quiet may silence the summary alone: the findings must be identical in both runs.
TEST(Summary, CountsFindingsBySeverityAndQuietDropsIt) {
    const CliRun stRun = runLint(fixtureArgs({"range-inverted.xml", "tab-missing-key.xml"}));
    EXPECT_EQ("sensor-lint: 2 files checked: 1 error, 1 warning\n", stRun.strErr);
    const CliRun stQuiet = runLint(fixtureArgs({"--quiet", "range-inverted.xml", "tab-missing-key.xml"}));
    EXPECT_EQ("", stQuiet.strErr);
    EXPECT_EQ(stRun.strOut, stQuiet.strOut);
}

TEST(Summary, ExplainRuleGivesTheRulesLevelAndFix) {
    const CliRun stRun = runLint({"--explain-rule", "module-duplicate"});
    // find returning 0 means that the output begins with this text, not merely that it contains
    // it.
    EXPECT_EQ(0u, stRun.strOut.find("module-duplicate (error): two modules with one \"id\""));
    EXPECT_NE(std::string::npos, stRun.strOut.find("\nFix: "));
    // One letter short of a real name, close enough for the suggestion that has to come with the
    // refusal.
    const CliRun stUnknown = runLint({"--explain-rule", "module-duplicat"});
    EXPECT_NE(std::string::npos, stUnknown.strErr.find("did you mean \"module-duplicate\"?"));
}

// A private directory for files that cannot be fixtures.
class UnreadableFile : public ::testing::Test {
protected:
    // Creates the directory anew for each test. An ASSERT that fails here makes GoogleTest skip
    // the test's body, so no test goes on without its directory.
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "sensor-lint-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
        // writable storage and not c_str(). The name is copied to m_strDir only once the call has
        // succeeded.
        ASSERT_NE(nullptr, mkdtemp(&strTemplate[0]));
        m_strDir = strTemplate;
    }
    void TearDown() override {
        std::error_code objError;
        // Gives the owner back the rights that the permission test takes away. Most tests have no
        // locked.xml; the overload with an error code makes that a no-op instead of an exception.
        fs::permissions(m_strDir + "/locked.xml", fs::perms::owner_all, objError);
        fs::remove_all(m_strDir, objError);
    }
    // The cause on standard error, exit status 2, the other file still checked.
    void expectCause(const std::string& p_strPath, const std::string& p_strCause) {
        // The second file holds an error of its own, which would give status 1 by itself.
        // Expecting 2 shows that the unreadable file decides, and the finding shows that the run
        // went on past it.
        const CliRun stRun = runLint({p_strPath, kFixtures + "range-inverted.xml"});
        EXPECT_EQ(2, stRun.nExit);
        EXPECT_NE(std::string::npos, stRun.strErr.find("sensor-lint: " + p_strPath + ": " + p_strCause)) << stRun.strErr;
        EXPECT_NE(std::string::npos, stRun.strOut.find("[range-inverted]"));
        // An unreadable file is counted apart: of the two files given, one is checked and one
        // stands in the brackets.
        EXPECT_NE(std::string::npos, stRun.strErr.find("1 file checked (1 unreadable)")) << stRun.strErr;
    }
    // Without a trailing slash, so tests add "/name", and ADirectoryIsNoRegularFile can pass it as
    // the path itself.
    std::string m_strDir;
};

// The two links point at each other, so following either never reaches a file. create_symlink does
// not ask for its target to exist, which is what allows the first to be made before the second.
TEST_F(UnreadableFile, ASymlinkLoopIsNamedAsOne) {
    fs::create_symlink(m_strDir + "/b.xml", m_strDir + "/a.xml");
    fs::create_symlink(m_strDir + "/a.xml", m_strDir + "/b.xml");
    expectCause(m_strDir + "/a.xml", "a loop of symbolic links");
}

TEST_F(UnreadableFile, ADirectoryIsNoRegularFile) { expectCause(m_strDir, "not a regular file (a directory)"); }

// The directory is new and nothing is written to it, so the name is certain not to exist.
TEST_F(UnreadableFile, AMissingFileIsNamedAsMissing) { expectCause(m_strDir + "/none.xml", "no such file"); }

TEST_F(UnreadableFile, AFileBeyondTheLibrarysBoundIsTooLarge) {
    const std::string strPath = m_strDir + "/large.xml";
    { std::ofstream objOut(strPath); }
    // Grows the empty file to 4 * 1024 * 1024 + 1 = 4194305 bytes, one more than the bound in the
    // message, without writing any content. resize_file needs an existing file, hence the stream
    // opened and closed just before.
    fs::resize_file(strPath, 4 * 1024 * 1024 + 1);
    expectCause(strPath, "too large: 4194305 bytes, more than the 4194304 the library reads");
}

// Checks the cause in this process when permissions bind it, and in a child process when the tests
// run as root. In the second case the directory is opened for passing through: mkdtemp makes it
// for its owner alone, and the child would otherwise be stopped at the directory and never reach
// the file whose rights are tested.
TEST_F(UnreadableFile, PermissionDeniedIsNamed) {
    const std::string strPath = m_strDir + "/locked.xml";
    { std::ofstream objOut(strPath) ; objOut << "<sensor/>"; }
    fs::permissions(strPath, fs::perms::none);
    // File permissions do not hold root back, so only for another user does the file without
    // rights become unreadable here.
    if (geteuid() != 0) {
        expectCause(strPath, "permission denied");
        return;
    }
    // Root reads any file: the lint runs in a child that has given up root.
    fs::permissions(m_strDir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    // Carries the child's report to the parent, as memory written after fork is not shared. It
    // must exist before the fork for both processes to hold its ends.
    int anPipe[2];
    ASSERT_EQ(0, pipe(anPipe));
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        close(anPipe[0]);
        // The group goes first: once the user id is given up, the process no longer has the right
        // to change its group. _exit leaves at once, so the child neither continues with the
        // remaining tests nor runs TearDown on the directory the parent still needs.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        const CliRun stRun = runLint({strPath, kFixtures + "range-inverted.xml"});
        // The status on a line of its own, then standard error as it came; the parent tests for
        // exactly this layout. GoogleTest's checks are left to the parent, since a failure
        // recorded in the child would be lost with it.
        const std::string strReport = std::to_string(stRun.nExit) + "\n" + stRun.strErr;
        // 101 tells a report cut short from the 100 of a failed change of user. On Linux the raw
        // status in the parent's message is the exit code times 256, so 25600 stands for the first
        // failure and 25856 for this one.
        _exit(write(anPipe[1], strReport.data(), strReport.size()) == static_cast<ssize_t>(strReport.size()) ? 0 : 101);
    }
    // The parent's copy of the writing end must be closed before the loop. As long as it is open,
    // read waits for more data instead of reporting the end, and the test would hang.
    close(anPipe[1]);
    std::string strReport;
    char szBuffer[4096];
    // Gathers pieces until read returns 0 at the end of the data, or a negative value on an error.
    // The length comes from n, as the buffer is not terminated.
    for (ssize_t n = read(anPipe[0], szBuffer, sizeof(szBuffer)); n > 0; n = read(anPipe[0], szBuffer, sizeof(szBuffer)))
        strReport.append(szBuffer, static_cast<size_t>(n));
    close(anPipe[0]);
    int nStatus = 0;
    // Waits only after the pipe is drained, so a child held up by a full pipe could not leave both
    // processes waiting for each other. This also collects the child, which would otherwise remain
    // as a zombie.
    ASSERT_EQ(nChild, waitpid(nChild, &nStatus, 0));
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "child status " << nStatus;
    // rfind with position 0 tries only the start of the text, so this asks for a report that
    // begins with status 2.
    EXPECT_EQ(0u, strReport.rfind("2\n", 0)) << strReport;
    EXPECT_NE(std::string::npos, strReport.find("sensor-lint: " + strPath + ": permission denied")) << strReport;
}

// Inputs the device would not read: a module configuration the host's parser
// reads nested beyond the bound (in the legacy encoding it declares, or byte
// by byte without a declaration), a style with one element of 40,000
// attributes. Each is one finding of its cause, found at once, and no parser
// runs off the stack. (A file longer than the library reads is unreadable:
// UnreadableFile.)
struct UnreadCase {
    // Serves as the file's base name and as the test's suffix in GoogleTest, so it may hold only
    // letters, digits and underscores.
    const char* szName;
    // The exact bytes of the file, which need not be valid text in any encoding.
    std::string strText;
    bool bModuleConfig;  // given with --module-config and the machine information
    const char* szRule;
};

std::ostream& operator<<(std::ostream& p_objOut, const UnreadCase& p_stCase) { return p_objOut << p_stCase.szName; }

// Starts with a complete hardware entry, so the fault lies only in what follows: 300,000 opening
// tags that are never closed. Each is preceded by the byte E0, a letter in ISO-8859-1 but no valid
// UTF-8 before "<", so the declaration decides how it is read. At 4 bytes a piece the tail is
// 1,200,000 bytes, below the 4194304 the library reads, and the file is not turned away for its
// size.
std::string deviceModules(const std::string& p_strDeclaration) {
    return p_strDeclaration + "<moduleConfig><hardware model=\"Hi3516AV200\" code=\"A1\"><module id=\"3\" "
                              "detail=\"(max_scheme=4)(lensId=3)(sensorType=imx385)\" parameters=\"\"/></hardware>" +
           repeated("\xE0<b>", 300000) + "</moduleConfig>";
}

class UnreadInput : public ::testing::TestWithParam<UnreadCase> {};

// Writes the case's bytes to a file, runs the tool on it and removes it again. The one finding
// carries the rule given by the case, which for the style with too many attributes is
// xml-too-wide.
TEST_P(UnreadInput, IsOneMalformedFinding) {
    // An unset TMPDIR and an empty one both fall back to /tmp; an empty value would otherwise make
    // the path relative to the working directory.
    const char* szTmp = getenv("TMPDIR");
    const fs::path objDir = fs::path(szTmp != nullptr && *szTmp != '\0' ? szTmp : "/tmp") /
                            ("sensor-lint-unread-" + std::to_string(getpid()));
    // The process id in the name keeps test processes running side by side out of each other's
    // files. An existing directory is no error here.
    fs::create_directories(objDir);
    const std::string strFile = (objDir / (std::string(GetParam().szName) + ".xml")).string();
    {
        // Binary mode writes the bytes untouched, and the enclosing block closes the file, so all
        // of it is on disk before the tool opens it.
        std::ofstream objOut(strFile, std::ios::binary);
        objOut << GetParam().strText;
    }
    // A style is given plainly. For a module configuration the list is replaced below by the two
    // options together, as --machineinfo is not accepted alone.
    std::vector<std::string> vecArgs = {strFile};
    if (GetParam().bModuleConfig)
        vecArgs = {"--machineinfo", kFixtures + "ok/machineinfo.ini", "--module-config", strFile};
    const CliRun stRun = runLint(vecArgs);
    // Cleans up before the checks, so the directory is gone whichever of them fails. They work on
    // the captured output and no longer need the file.
    fs::remove_all(objDir);
    // Status 1 and not 2: the file could be read, and its content is what is at fault.
    EXPECT_EQ(1, stRun.nExit) << stRun.strOut << stRun.strErr;
    // The text report has one line per finding, so counting line breaks counts findings. A parser
    // that complained once for each of the 300,000 tags would show up here.
    EXPECT_EQ(1u, static_cast<size_t>(std::count(stRun.strOut.begin(), stRun.strOut.end(), '\n'))) << stRun.strOut;
    EXPECT_NE(std::string::npos, stRun.strOut.find(std::string("[") + GetParam().szRule + "]")) << stRun.strOut;
}

// The first two rows differ only in the encoding declaration and must end in the same finding,
// however the text is decoded.
INSTANTIATE_TEST_SUITE_P(
    Inputs, UnreadInput,
    ::testing::Values(
        UnreadCase{"declared_latin1", deviceModules("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), true,
                   "xml-malformed"},
        UnreadCase{"no_declaration", deviceModules(""), true, "xml-malformed"},
        UnreadCase{"many_attributes",
                   "<Style><tab key=\"image\"><item id=\"34\" value=\"50\"" + [] {
                       std::string strAttrs;
                       // The names run from a0 to a39999 and are all different, so a repeated
                       // attribute cannot be the cause reported. At no more than 11 bytes each
                       // they stay under 440,000 bytes, well within the size the library reads.
                       for (int i = 0; i < 40000; ++i) strAttrs += " a" + std::to_string(i) + "=\"1\"";
                       return strAttrs;
                   }() + "/></tab></Style>",
                   false, "xml-too-wide"}),
    [](const ::testing::TestParamInfo<UnreadCase>& p_stInfo) { return std::string(p_stInfo.param.szName); });

// ---- explanation ----

json explainJson(const std::vector<std::string>& p_vecArgs) {
    std::vector<std::string> vecArgs = {"--explain"};
    vecArgs.insert(vecArgs.end(), p_vecArgs.begin(), p_vecArgs.end());
    int nExit = -1;
    json objOut = runJson(vecArgs, nExit);
    EXPECT_EQ(0, nExit);
    return objOut["explain"];
}

// Looks for one entry that agrees in all three respects. The options are compared as a whole list,
// order included, so {} matches only an entry without removed options and {5, 6} does not match
// one that removed 5 alone.
bool hasPruned(const json& p_objChannel, unsigned p_nKey, bool p_bRemoved, const std::vector<int>& p_vecOptions) {
    for (const json& objPruned : p_objChannel["pruned"])
        if (objPruned["key"] == p_nKey && objPruned["removed"] == p_bRemoved &&
            objPruned["removed_options"].get<std::vector<int>>() == p_vecOptions)
            return true;
    return false;
}

// Follows one device through all the steps: the style chosen, the actions applied to it in order,
// the keys pruned, and the factory set taken from the result. Keys 10 and 2305 show that the set
// is built last, as one is missing from it and the other came in with an action.
TEST(Explain, DomeAppliesItsTwoActionsAndTheFactorySetFollowsTheMerge) {
    const json objExplain = explainJson({"--profile", "dome"});
    // The array must have an element before the next line binds a reference to it.
    ASSERT_EQ(1u, objExplain.size());
    const json& objChannel = objExplain[0];
    EXPECT_EQ(kData + "style/Style_dome.xml", objChannel["style"]["from"]);
    ASSERT_EQ(2u, objChannel["actions"].size());
    EXPECT_EQ("Modify", objChannel["actions"][0]["action"]);
    EXPECT_EQ("lens", objChannel["actions"][0]["tab_key"]);
    EXPECT_EQ(6, objChannel["actions"][0]["line"]);
    EXPECT_EQ("AddAfter", objChannel["actions"][1]["action"]);
    EXPECT_EQ("imx327", objChannel["actions"][1]["detail_value"]);

    // Key 10 always leaves the dynamic style; the sensor does not offer
    // exposure modes beyond 0 to 4 of the dome's style.
    EXPECT_TRUE(hasPruned(objChannel, 10, true, {}));
    const std::vector<unsigned> vecKeys = objChannel["factory"]["keys"];
    // Checks the first five keys in their order. In the bullet explanation below, the same five
    // stand before the style's own 34 and 2528.
    EXPECT_EQ((std::vector<unsigned>{8000, 8001, 8002, 8003, 8004}), std::vector<unsigned>(vecKeys.begin(), vecKeys.begin() + 5));
    EXPECT_EQ(0, std::count(vecKeys.begin(), vecKeys.end(), 10u));
    // 2305 comes with the tab that AddAfter inserts for the imx327.
    EXPECT_EQ(1, std::count(vecKeys.begin(), vecKeys.end(), 2305u));
    EXPECT_EQ(vecKeys.size(), objChannel["factory"]["size"].get<size_t>());
}

// Element 0 is the first channel and element 1 the thermal one. They must load different style
// files, which are named by the same constants the camera's code uses.
TEST(Explain, TheThermalChannelOfATwoSensorDeviceLoadsTheThermalStyle) {
    const json objExplain = explainJson({"--profile", "dual"});
    ASSERT_EQ(2u, objExplain.size());
    EXPECT_EQ(camerapaths::kPlainStyleFile, objExplain[0]["style"]["file"]);
    const json& objThermal = objExplain[1];
    EXPECT_EQ(camerapaths::kThermalStyleFile, objThermal["style"]["file"]);
    ASSERT_EQ(2u, objThermal["actions"].size());
    EXPECT_EQ("Delete", objThermal["actions"][0]["action"]);
    EXPECT_EQ("ffc", objThermal["actions"][1]["tab_key"]);
    // The thermal core offers palettes 0 to 4 of the style's 7.
    EXPECT_TRUE(hasPruned(objThermal, 8201, false, {5, 6}));
}

// Separates the two channel numbers in the report. The host channels still count 1 and 2, while
// both controllers work as channel 2 and so load the thermal style. The device is given by its two
// files instead of a profile.
TEST(Explain, EveryControllerOfADeviceOfType13IsTheThermalChannel2) {
    const json objExplain = explainJson({"--machineinfo", kData + "machineinfo/thermal_double.ini", "--module-config",
                                         kData + "moduleConfig/moduleConfig.xml"});
    ASSERT_EQ(2u, objExplain.size());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(i + 1, objExplain[i]["host_channel"]);
        EXPECT_EQ(2, objExplain[i]["channel"]);
        EXPECT_EQ(camerapaths::kThermalStyleFile, objExplain[i]["style"]["file"]);
    }
}

TEST(Explain, AStyleGivenOnTheCommandLineReplacesTheDataDirectorysOne) {
    const json objExplain = explainJson({"--profile", "bullet", kFixtures + "ok/Style.xml"});
    ASSERT_EQ(1u, objExplain.size());
    // "from" holds the path of the file actually read, so it tells the fixture from the data
    // directory's style of the same name.
    EXPECT_EQ(kFixtures + "ok/Style.xml", objExplain[0]["style"]["from"]);
    // Compares the complete set and its order. The small fixture makes that practical, and any key
    // left over from the data directory's style would show.
    EXPECT_EQ((std::vector<unsigned>{8000, 8001, 8002, 8003, 8004, 34, 2528}),
              objExplain[0]["factory"]["keys"].get<std::vector<unsigned>>());
}

// Checks the text form by its start and by two of its lines, down to the two-space indent. The
// first line must name the channel and quote the module's detail in full, since that text is what
// the device's conditions are matched against.
TEST(Explain, TextNamesEachChannelAndItsFactorySet) {
    const CliRun stRun = runLint({"--profile", "bullet", "--explain"});
    EXPECT_EQ(0, stRun.nExit);
    EXPECT_EQ(0u, stRun.strOut.find("channel 1: module 3 \"(max_scheme=4)(lensId=1)(sensorType=imx385)(isInfrared=1)\"\n"))
        << stRun.strOut;
    EXPECT_NE(std::string::npos, stRun.strOut.find("  prunes 10 KEY_EMPTY1: removed\n"));
    EXPECT_NE(std::string::npos, stRun.strOut.find("  factory set: "));
}

}  // namespace
