/*
 * Turns a command line into one lint run and an exit status. The options land in Arguments,
 * gatherInputs reads the device's two files and then the FILEs into an InputList, and lint gets
 * that list together with a LintSetup that refers to the device files by their index in it. The
 * report goes to the output stream, while complaints and the summary go to the error stream, so
 * JSON output stays parseable. Unreadable input does not stop the run: the readable rest is still
 * checked and printed, and the exit status tells of the gap afterwards.
 */
#include "Cli.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Lint.h"
#include "Names.h"
#include "XmlUtil.h"

namespace fs = std::filesystem;

namespace sensorlint {

namespace {

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
// Outranks kExitFindings: a run with one unreadable file and three errors in the others ends with
// 2.
constexpr int kExitBadInput = 2;

// The parser writes through references to these fields, so the object has to outlive the parse
// call. bDataGiven is bound to no option; runCli fills it in after parsing.
struct Arguments {
    std::vector<std::string> vecFiles;
    std::string strProfile;
    std::string strMachineInfo;
    std::string strModuleConfig;
    std::string strIaProfile;
    std::string strDataDir;
    std::string strFormat = "text";
    std::string strExplainRule;
    bool bWerror = false;
    bool bExplain = false;
    bool bQuiet = false;
    bool bDataGiven = false;
};

// Files of a profile directory.
const char* const kProfileMachineInfo = "machineinfo.ini";
const char* const kProfileModuleConfig = "moduleConfig.xml";
// Optional, unlike the other two: a profile directory without it is accepted, while a missing
// machineinfo.ini or moduleConfig.xml is reported as unreadable.
const char* const kProfileIa = "ia.profile";

// Binds the options to p_stArgs and leaves to CLI11 the rules it can enforce itself, so later code
// can rely on them. Defaults shown in the help are captured here, which is why the fields must
// hold them before this call.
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
    // Each option requires the other, so the two paths come as a pair; runCli and gatherInputs
    // therefore test just the machineinfo one.
    pMachine->needs(pModules);
    pModules->needs(pMachine);
    // A profile supplies both files itself. With the mix refused, gatherInputs can replace the two
    // paths by the profile's without losing something the user asked for.
    pProfile->excludes(pMachine)->excludes(pModules);
    p_objApp.add_option("--ia-profile", p_stArgs.strIaProfile,
                        "simulated sensor (ia.profile format) whose dynamic commands count as known ids");
    p_objApp
        .add_option("--data", p_stArgs.strDataDir,
                    "data directory with profiles/, style/, styleDiversity/, moduleConfig/; given (or with "
                    "--profile), each file is checked with the files of its context from there")
        ->capture_default_str();
    // The membership check rejects other words during parsing, so printResult can treat whatever
    // is not "json" as text.
    p_objApp.add_option("--format", p_stArgs.strFormat, "output format")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    p_objApp.add_flag("--werror", p_stArgs.bWerror, "warnings make the exit status 1");
    p_objApp.add_flag("--explain", p_stArgs.bExplain,
                      "also show, per channel, the diversity actions that apply, what the simulated sensor prunes "
                      "and the factory set (needs a device)");
    p_objApp.add_flag("--quiet", p_stArgs.bQuiet, "no summary line on standard error");
    p_objApp.add_option("--explain-rule", p_stArgs.strExplainRule, "what a rule catches and how to fix it, then exit");
    p_objApp.add_option("FILE", p_stArgs.vecFiles, "style, style diversity, machineinfo.ini or moduleConfig.xml files");
}

// Why a file cannot be read, in the words of its cause.
std::string openError(int p_nErrno) {
    // Takes the errno value as an argument so that the caller captures it straight after the
    // failed call, before another library call can change it.
    switch (p_nErrno) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case ELOOP: return "a loop of symbolic links";
    case ENOTDIR: return "no such file (a component of the path is not a directory)";
    default: return std::string("cannot be read: ") + strerror(p_nErrno);
    }
}

// Reads a whole regular file of at most the library's style file bound: the
// linter holds its inputs in memory, and a device file beyond that is no
// device file.
bool readText(const std::string& p_strPath, std::string& p_strText, std::string& p_strError) {
    // Non-blocking, so that a FIFO is refused rather than waited on.
    const int nFd = open(p_strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (nFd < 0) {
        p_strError = openError(errno);
        return false;
    }
    // Closes the descriptor on each return below. It is declared after the check for a failed
    // open, so close is not handed -1.
    struct FdCloser {
        int nFd;
        ~FdCloser() { close(nFd); }
    } objCloser{nFd};
    struct stat stInfo;
    // Asks the open descriptor rather than the path, so the type and size checks concern the very
    // file that is read below, even if the path is replaced meanwhile.
    if (fstat(nFd, &stInfo) != 0) {
        p_strError = openError(errno);
        return false;
    }
    if (!S_ISREG(stInfo.st_mode)) {
        p_strError = S_ISDIR(stInfo.st_mode) ? "not a regular file (a directory)" : "not a regular file";
        return false;
    }
    // Refuses an oversized file before reading any of it; a file of exactly kStyleFileMax bytes
    // still passes.
    if (stInfo.st_size > kStyleFileMax) {
        p_strError = "too large: " + std::to_string(stInfo.st_size) + " bytes, more than the " +
                     std::to_string(kStyleFileMax) + " the library reads";
        return false;
    }
    p_strText.clear();
    // The bound is tested after each append, so the text can exceed it by at most one buffer,
    // 65536 bytes, before the read is given up.
    char acBuffer[65536];
    for (;;) {
        const ssize_t nRead = read(nFd, acBuffer, sizeof(acBuffer));
        // A signal interrupted the read before any data arrived; that is no error of the file, so
        // the read is repeated.
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead < 0) {
            p_strError = openError(errno);
            return false;
        }
        if (nRead == 0) break;
        p_strText.append(acBuffer, static_cast<size_t>(nRead));
        // A file that grows while it is read.
        if (p_strText.size() > static_cast<size_t>(kStyleFileMax)) {
            p_strError = "too large: more than the " + std::to_string(kStyleFileMax) + " bytes the library reads";
            return false;
        }
    }
    return true;
}

// Compares the files themselves, not the spelling, so "a.xml", "./a.xml" and a symbolic link to it
// are the same. On an error, such as a missing file, the answer is false and add goes on to
// readText, which reports the cause.
bool samePath(const std::string& p_strA, const std::string& p_strB) {
    std::error_code objError;
    return fs::equivalent(p_strA, p_strB, objError);
}

// The texts to lint, each file held once. Indices are handed out by add and stay valid because
// entries are appended and not removed; LintSetup stores two of them.
class InputList {
public:
    explicit InputList(std::ostream& p_objErr) : m_objErr(p_objErr) {}

    // Index of the input, -1 when unreadable (reported).
    int add(const std::string& p_strPath, FileKind p_eKind) {
        // A file given twice keeps its first entry and kind. As the device files are added first,
        // a FILE that repeats the profile's moduleConfig.xml stays kModuleConfig and is not
        // checked again as kAuto.
        for (size_t i = 0; i < m_vecInputs.size(); ++i)
            if (samePath(m_vecInputs[i].strName, p_strPath)) return static_cast<int>(i);
        LintInput stInput;
        stInput.strName = p_strPath;
        stInput.eKind = p_eKind;
        std::string strError;
        if (!readText(p_strPath, stInput.strText, strError)) {
            m_objErr << "sensor-lint: " << p_strPath << ": " << strError << "\n";
            // An unreadable path gets no entry, so indices have no gaps: for readable, unreadable,
            // readable the results are 0, -1, 1.
            ++m_nUnreadable;
            return -1;
        }
        m_vecInputs.push_back(std::move(stInput));
        return static_cast<int>(m_vecInputs.size()) - 1;
    }

    const std::vector<LintInput>& inputs() const { return m_vecInputs; }
    bool unreadable() const { return m_nUnreadable > 0; }
    size_t unreadableCount() const { return m_nUnreadable; }

private:
    std::ostream& m_objErr;
    std::vector<LintInput> m_vecInputs;
    size_t m_nUnreadable = 0;
};

std::string profileDir(const Arguments& p_stArgs) {
    // A slash marks a directory: "./cam" is used as it stands, while "cam" with data directory
    // "/data" becomes "/data/profiles/cam".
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
        // The profile's own sensor file counts just when --ia-profile is absent. It is tested for
        // existence first, so its absence leaves the setup's path alone instead of being reported.
        if (p_stArgs.strIaProfile.empty() && fs::exists(strIa, objError)) p_stSetup.strIaProfile = strIa;
    }
    if (!p_stArgs.strIaProfile.empty()) p_stSetup.strIaProfile = p_stArgs.strIaProfile;
    if (!strMachine.empty()) {
        // Either index can become -1 here; runCli then drops the device as a whole.
        p_stSetup.nMachineInfo = p_objInputs.add(strMachine, FileKind::kMachineInfo);
        p_stSetup.nModuleConfig = p_objInputs.add(strModules, FileKind::kModuleConfig);
    }
    for (const std::string& strFile : p_stArgs.vecFiles) p_objInputs.add(strFile, FileKind::kAuto);
}

// For JSON the explanation becomes one more member of the report object, keeping the output a
// single document; for text it follows the report.
void printResult(const LintResult& p_stResult, const Arguments& p_stArgs, std::ostream& p_objOut) {
    if (p_stArgs.strFormat == "json") {
        nlohmann::ordered_json objOut = p_stResult.objReport.toJson();
        if (p_stArgs.bExplain) objOut["explain"] = explainToJson(p_stResult.vecExplain);
        // Messages quote the files' own text, which need not be valid UTF-8.
        p_objOut << objOut.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return;
    }
    p_stResult.objReport.printText(p_objOut);
    if (p_stArgs.bExplain) printExplainText(p_stResult.vecExplain, p_objOut);
}

// "sensor-lint: N files checked (M unreadable): E errors, W warnings".
void printSummary(const InputList& p_objInputs, const Report& p_objReport, std::ostream& p_objErr) {
    // Gives "1 file" but "0 files" and "2 files". Unreadable files are not among those checked:
    // three readable paths and one missing one give "3 files checked (1 unreadable)".
    const auto plural = [](size_t p_nCount, const char* p_szWord) {
        return std::to_string(p_nCount) + " " + p_szWord + (p_nCount == 1 ? "" : "s");
    };
    p_objErr << "sensor-lint: " << plural(p_objInputs.inputs().size(), "file") << " checked";
    if (p_objInputs.unreadableCount() > 0) p_objErr << " (" << p_objInputs.unreadableCount() << " unreadable)";
    p_objErr << ": " << plural(static_cast<size_t>(p_objReport.count(Severity::kError)), "error") << ", "
             << plural(static_cast<size_t>(p_objReport.count(Severity::kWarning)), "warning") << "\n";
}

// An unknown rule name is treated as a bad argument: the message suggests the nearest name and
// lists those in g_astRules.
int explainRule(const std::string& p_strName, std::ostream& p_objOut, std::ostream& p_objErr) {
    const RuleInfo* pRule = ruleNamed(p_strName.c_str());
    if (pRule == nullptr) {
        std::vector<std::string> vecNames;
        for (size_t i = 0; i < g_nRuleCount; ++i) vecNames.push_back(g_astRules[i].szName);
        p_objErr << "sensor-lint: no rule " << "\"" << p_strName << "\"" << didYouMean(nearestName(p_strName, vecNames))
                 << " (rules: " << joinNames(vecNames) << ")\n";
        return kExitBadInput;
    }
    p_objOut << pRule->szName << " (" << severityName(pRule->eSeverity) << "): " << pRule->szSummary << ".\n"
             << "Fix: " << pRule->szFix << "\n";
    return kExitClean;
}

}  // namespace

int runCli(int p_nArgc, const char* const* p_pszArgv, std::ostream& p_objOut, std::ostream& p_objErr,
           const std::string& p_strDataDir) {
    CLI::App objApp("sensor-lint", "sensor-lint");
    Arguments stArgs;
    // Has to precede describe, which captures this value as the default that the help shows for
    // --data.
    stArgs.strDataDir = p_strDataDir;
    describe(objApp, stArgs);
    try {
        objApp.parse(p_nArgc, p_pszArgv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler must come first; otherwise --help
        // would end as an error with status 2.
        p_objOut << objApp.help();
        return kExitClean;
    } catch (const CLI::ParseError& e) {
        p_objErr << "sensor-lint: " << e.what() << "\n" << "Run with --help for more information.\n";
        return kExitBadInput;
    }

    // The directory already holds a default, so its text cannot tell whether the user gave one;
    // the option count can.
    stArgs.bDataGiven = objApp.count("--data") > 0;
    // Comes before the checks for a device and files, since explaining a rule needs neither.
    if (!stArgs.strExplainRule.empty()) return explainRule(stArgs.strExplainRule, p_objOut, p_objErr);

    const bool bDevice = !stArgs.strProfile.empty() || !stArgs.strMachineInfo.empty();
    if (stArgs.bExplain && !bDevice) {
        p_objErr << "sensor-lint: --explain needs --profile, or --machineinfo with --module-config\n";
        return kExitBadInput;
    }
    // A device alone is enough to run, because its two files are inputs themselves.
    if (!bDevice && stArgs.vecFiles.empty()) {
        p_objErr << "sensor-lint: no file to check\n";
        return kExitBadInput;
    }

    InputList objInputs(p_objErr);
    LintSetup stSetup;
    stSetup.strDataDir = stArgs.strDataDir;
    stSetup.bExplain = stArgs.bExplain;
    // Context files come from the data directory when the user named it or chose a profile;
    // --machineinfo with --module-config alone does not turn this on.
    stSetup.bContext = stArgs.bDataGiven || !stArgs.strProfile.empty();
    gatherInputs(stArgs, objInputs, stSetup);
    // A device whose files cannot be read cannot be explained.
    if (stSetup.nMachineInfo < 0 || stSetup.nModuleConfig < 0) stSetup.nMachineInfo = stSetup.nModuleConfig = -1;

    const LintResult stResult = lint(objInputs.inputs(), stSetup);
    // A failure of the run itself replaces the report: nothing is printed to the output stream and
    // no summary follows.
    if (!stResult.strFailure.empty()) {
        p_objErr << "sensor-lint: " << stResult.strFailure << "\n";
        return kExitBadInput;
    }
    printResult(stResult, stArgs, p_objOut);
    const Report& objReport = stResult.objReport;
    if (!stArgs.bQuiet) printSummary(objInputs, objReport, p_objErr);
    // Tested after the report is printed and before the findings, so an incomplete run cannot pass
    // for status 0 or 1.
    if (objInputs.unreadable()) return kExitBadInput;
    if (objReport.count(Severity::kError) > 0) return kExitFindings;
    if (stArgs.bWerror && objReport.count(Severity::kWarning) > 0) return kExitFindings;
    return kExitClean;
}

}  // namespace sensorlint
