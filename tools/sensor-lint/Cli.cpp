/*
 * Turns a command line into loaded input files and a setup, runs the linter over them and maps the
 * outcome to an exit status. runCli parses into Arguments, refuses calls with nothing to check or
 * nothing to explain, and lets gatherInputs load the device's files and then the listed ones.
 * InputList holds each loaded file once and remembers whether one could not be read; the setup
 * refers to the device's files by their index in that list, so its order must not change
 * afterwards. Results go to the output stream and complaints about the call or its inputs to the
 * error stream.
 */
#include "Cli.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Lint.h"

namespace fs = std::filesystem;

namespace sensorlint {

namespace {

// Also the status of --help, and of a run that found warnings but no errors without --werror.
constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
// Outranks the findings: one unreadable input gives 2 even when the other files have errors.
constexpr int kExitBadInput = 2;

// The parser writes straight into these members through references, so the object has to stay in
// place until parsing is done. An empty string means the option was not given.
struct Arguments {
    std::vector<std::string> vecFiles;
    std::string strProfile;
    std::string strMachineInfo;
    std::string strModuleConfig;
    std::string strIaProfile;
    std::string strDataDir;
    std::string strFormat = "text";
    bool bWerror = false;
    bool bExplain = false;
};

// Files of a profile directory.
const char* const kProfileMachineInfo = "machineinfo.ini";
const char* const kProfileModuleConfig = "moduleConfig.xml";
const char* const kProfileIa = "ia.profile";

void describe(CLI::App& p_objApp, Arguments& p_stArgs) {
    p_objApp.description(
        "Checks style, style diversity, machineinfo.ini and moduleConfig.xml files with the sensor library's own "
        "readers. Files are recognised by their content.");
    CLI::Option* pProfile = p_objApp.add_option(
        "--profile", p_stArgs.strProfile,
        "device profile (a name under DATA/profiles, or a directory): its machineinfo.ini, moduleConfig.xml and "
        "ia.profile");
    CLI::Option* pMachine = p_objApp.add_option("--machineinfo", p_stArgs.strMachineInfo, "the device's machineinfo.ini");
    CLI::Option* pModules =
        p_objApp.add_option("--module-config", p_stArgs.strModuleConfig, "the device's moduleConfig.xml");
    // Each needs the other, so giving only one of the two is a parse error. Together with the
    // exclusion below, the device's files come either from a profile or from this pair.
    pMachine->needs(pModules);
    pModules->needs(pMachine);
    pProfile->excludes(pMachine)->excludes(pModules);
    p_objApp.add_option("--ia-profile", p_stArgs.strIaProfile,
                        "simulated sensor (ia.profile format) whose dynamic commands count as known ids");
    // The default shown in the help is taken at this moment, so strDataDir has to be set before
    // describe is called.
    p_objApp.add_option("--data", p_stArgs.strDataDir, "data directory with profiles/, style/, styleDiversity/")
        ->capture_default_str();
    p_objApp.add_option("--format", p_stArgs.strFormat, "output format")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    p_objApp.add_flag("--werror", p_stArgs.bWerror, "warnings make the exit status 1");
    p_objApp.add_flag("--explain", p_stArgs.bExplain,
                      "also show, per channel, the diversity actions that apply, what the simulated sensor prunes "
                      "and the factory set (needs a device)");
    p_objApp.add_option("FILE", p_stArgs.vecFiles, "style, style diversity, machineinfo.ini or moduleConfig.xml files");
}

// On failure p_strError holds the reason and p_strText is left as it was.
bool readText(const std::string& p_strPath, std::string& p_strText, std::string& p_strError) {
    std::error_code objError;
    // The error_code forms keep a path that cannot be examined from throwing.
    if (!fs::is_regular_file(p_strPath, objError)) {
        p_strError = fs::exists(p_strPath, objError) ? "not a regular file" : "no such file";
        return false;
    }
    // Binary mode keeps the line ends as they are in the file.
    std::ifstream objIn(p_strPath, std::ios::binary);
    std::ostringstream objText;
    objText << objIn.rdbuf();
    // Tests the input stream on purpose: it carries a failed open. Copying an empty file sets the
    // fail bit on objText only, so an empty file is read as an empty text.
    if (!objIn) {
        p_strError = "cannot be read";
        return false;
    }
    p_strText = objText.str();
    return true;
}

// Compares the files and not the spelling, so "a.xml" and "./a.xml" are the same. If the
// comparison fails, for example because a file does not exist, the answer is false.
bool samePath(const std::string& p_strA, const std::string& p_strB) {
    std::error_code objError;
    return fs::equivalent(p_strA, p_strB, objError);
}

class InputList {
public:
    explicit InputList(std::ostream& p_objErr) : m_objErr(p_objErr) {}

    // Index of the input, -1 when unreadable (reported).
    int add(const std::string& p_strPath, FileKind p_eKind) {
        // The first entry wins and keeps its kind: a machineinfo.ini already loaded for the device
        // and named again as a FILE stays kMachineInfo instead of becoming kAuto.
        for (size_t i = 0; i < m_vecInputs.size(); ++i)
            if (samePath(m_vecInputs[i].strName, p_strPath)) return static_cast<int>(i);
        LintInput stInput;
        stInput.strName = p_strPath;
        stInput.eKind = p_eKind;
        std::string strError;
        if (!readText(p_strPath, stInput.strText, strError)) {
            m_objErr << "sensor-lint: " << p_strPath << ": " << strError << "\n";
            // Stays set for the rest of the run, so callers may ignore the -1 and ask once at the
            // end.
            m_bUnreadable = true;
            return -1;
        }
        m_vecInputs.push_back(std::move(stInput));
        return static_cast<int>(m_vecInputs.size()) - 1;
    }

    const std::vector<LintInput>& inputs() const { return m_vecInputs; }
    bool unreadable() const { return m_bUnreadable; }

private:
    std::ostream& m_objErr;
    std::vector<LintInput> m_vecInputs;
    bool m_bUnreadable = false;
};

std::string profileDir(const Arguments& p_stArgs) {
    // A slash marks a directory, anything else a name: with the data directory "/d", "cam" becomes
    // "/d/profiles/cam" while "./cam" is used as it stands.
    if (p_stArgs.strProfile.find('/') != std::string::npos) return p_stArgs.strProfile;
    return p_stArgs.strDataDir + "/profiles/" + p_stArgs.strProfile;
}

// The device's two files first, then the FILEs.
void gatherInputs(const Arguments& p_stArgs, InputList& p_objInputs, LintSetup& p_stSetup) {
    std::string strMachine = p_stArgs.strMachineInfo;
    std::string strModules = p_stArgs.strModuleConfig;
    if (!p_stArgs.strProfile.empty()) {
        const std::string strDir = profileDir(p_stArgs);
        strMachine = strDir + "/" + kProfileMachineInfo;
        strModules = strDir + "/" + kProfileModuleConfig;
        std::error_code objError;
        const std::string strIa = strDir + "/" + kProfileIa;
        // A profile without an ia.profile is no error; the setup's path then stays as it was. An
        // explicit --ia-profile takes precedence.
        if (p_stArgs.strIaProfile.empty() && fs::exists(strIa, objError)) p_stSetup.strIaProfile = strIa;
    }
    if (!p_stArgs.strIaProfile.empty()) p_stSetup.strIaProfile = p_stArgs.strIaProfile;
    // One test covers both files, because the option rules and the profile branch supply the two
    // paths together.
    if (!strMachine.empty()) {
        p_stSetup.nMachineInfo = p_objInputs.add(strMachine, FileKind::kMachineInfo);
        p_stSetup.nModuleConfig = p_objInputs.add(strModules, FileKind::kModuleConfig);
    }
    for (const std::string& strFile : p_stArgs.vecFiles) p_objInputs.add(strFile, FileKind::kAuto);
}

void printResult(const LintResult& p_stResult, const Arguments& p_stArgs, std::ostream& p_objOut) {
    if (p_stArgs.strFormat == "json") {
        // The ordered form keeps keys as inserted, so "explain" follows the report's own keys.
        nlohmann::ordered_json objOut = p_stResult.objReport.toJson();
        if (p_stArgs.bExplain) objOut["explain"] = explainToJson(p_stResult.vecExplain);
        // Messages quote the files' own text, which need not be valid UTF-8.
        p_objOut << objOut.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return;
    }
    p_stResult.objReport.printText(p_objOut);
    if (p_stArgs.bExplain) printExplainText(p_stResult.vecExplain, p_objOut);
}

}  // namespace

int runCli(int p_nArgc, const char* const* p_pszArgv, std::ostream& p_objOut, std::ostream& p_objErr,
           const std::string& p_strDataDir) {
    CLI::App objApp("sensor-lint", "sensor-lint");
    Arguments stArgs;
    stArgs.strDataDir = p_strDataDir;
    describe(objApp, stArgs);
    try {
        // Broken option rules, such as --machineinfo without --module-config, surface here as a
        // ParseError. CallForHelp derives from that class too, so its handler must come first or
        // asking for help would end as bad input.
        objApp.parse(p_nArgc, p_pszArgv);
    } catch (const CLI::CallForHelp&) {
        p_objOut << objApp.help();
        return kExitClean;
    } catch (const CLI::ParseError& e) {
        p_objErr << "sensor-lint: " << e.what() << "\n" << "Run with --help for more information.\n";
        return kExitBadInput;
    }

    // The module configuration need not be tested, since it cannot be given without --machineinfo.
    const bool bDevice = !stArgs.strProfile.empty() || !stArgs.strMachineInfo.empty();
    if (stArgs.bExplain && !bDevice) {
        p_objErr << "sensor-lint: --explain needs --profile, or --machineinfo with --module-config\n";
        return kExitBadInput;
    }
    if (!bDevice && stArgs.vecFiles.empty()) {
        p_objErr << "sensor-lint: no file to check\n";
        return kExitBadInput;
    }

    InputList objInputs(p_objErr);
    LintSetup stSetup;
    stSetup.strDataDir = stArgs.strDataDir;
    stSetup.bExplain = stArgs.bExplain;
    gatherInputs(stArgs, objInputs, stSetup);
    // A device whose files cannot be read cannot be explained.
    if (stSetup.nMachineInfo < 0 || stSetup.nModuleConfig < 0) stSetup.nMachineInfo = stSetup.nModuleConfig = -1;

    // Runs even if some inputs could not be read, so the remaining files still get their report
    // before the status becomes 2.
    const LintResult stResult = lint(objInputs.inputs(), stSetup);
    if (!stResult.strFailure.empty()) {
        p_objErr << "sensor-lint: " << stResult.strFailure << "\n";
        return kExitBadInput;
    }
    printResult(stResult, stArgs, p_objOut);
    if (objInputs.unreadable()) return kExitBadInput;
    const Report& objReport = stResult.objReport;
    if (objReport.count(Severity::kError) > 0) return kExitFindings;
    if (stArgs.bWerror && objReport.count(Severity::kWarning) > 0) return kExitFindings;
    return kExitClean;
}

}  // namespace sensorlint
