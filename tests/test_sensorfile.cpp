// Scheme files, the version stamp and the whole-file helpers: byte layout,
// short and missing files with their reports, and power cuts during a write.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CameraPaths.h"
#include "SensorDefs.h"
#include "SensorFile.h"
#include "SensorKeyVal.h"
#include "SensorStorage.h"
#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/NorvFile.h"
#include "platform/NorvFileFaults.h"

namespace {

// Checks the code that stores camera settings on disk: key/value records, whole files and the
// four-byte version stamp. Each test works on a private directory tree, captures the console
// output of the call under test and parses it into reports, so return value, file bytes and
// printed diagnostics are checked together. Expected bytes are built by hand here, independently
// of the library. Faults are armed through static calls on NorvFileFaults, so they outlast the
// call that armed them and are reset after the write and before the next one. The parameterised
// part at the end repeats writes with a cut at each byte count and step, and accepts only a
// complete old or complete new file.
typedef std::vector<unsigned char> Bytes;

const char* const kSchemeFile = "/mnt/mtd/code/config_file/sensor1_0.cfg";
const char* const kStampFile = camerapaths::kVersionFile;
const char* const kConfigDir = camerapaths::kSchemeFileDir;
// Arrays are filled with this before a read, so an entry or half entry the read did not reach can
// be told from one it replaced.
const KeyVal kUntouched = {0xDEADBEEFu, 0xFEEDFACEu};

struct Report {
    std::string expression;
    std::string detail;
};

// Assertion reports on the console: the expression line ends in
// "   ~~~Assertion failed.", the detail follows in its own colour block.
std::vector<Report> reportsIn(const std::string& p_strOut) {
    static const std::string kMark = "   ~~~Assertion failed.\n";
    static const std::string kDetailStart = "\x1b[0m\x1b[31m";
    static const std::string kReset = "\x1b[0m";
    std::vector<Report> vecReports;
    // One pass per mark; the search resumes one character after the last mark, so reports come out
    // in printing order.
    for (size_t nMark = p_strOut.find(kMark); nMark != std::string::npos; nMark = p_strOut.find(kMark, nMark + 1)) {
        Report stReport;
        // The mark ends in a newline but starts with spaces, so searching backwards from its start
        // finds the end of the previous line. With no such newline the expression starts at the
        // beginning of the output.
        const size_t nLineStart = p_strOut.rfind('\n', nMark);
        const size_t nExprStart = nLineStart == std::string::npos ? 0 : nLineStart + 1;
        stReport.expression = p_strOut.substr(nExprStart, nMark - nExprStart);
        // The search begins behind the mark, so a colour code printed ahead of the expression
        // cannot be taken for the detail. A report without a detail block keeps an empty string.
        const size_t nDetail = p_strOut.find(kDetailStart, nMark + kMark.size());
        if (nDetail != std::string::npos) {
            const size_t nFrom = nDetail + kDetailStart.size();
            const size_t nTo = p_strOut.find(kReset, nFrom);
            // Without a closing reset code the detail runs to the end of the output.
            stReport.detail = p_strOut.substr(nFrom, nTo == std::string::npos ? std::string::npos : nTo - nFrom);
        }
        vecReports.push_back(stReport);
    }
    return vecReports;
}

// Shifting instead of copying memory makes the result independent of the host's byte order: 8000
// is 0x1F40 and gives 40 1F 00 00.
void putLe(Bytes& p_vecOut, u32 p_nValue) {
    for (int i = 0; i < 4; ++i) p_vecOut.push_back(static_cast<unsigned char>(p_nValue >> (8 * i)));
}

// Eight bytes per entry, key before value and no padding. The tests compare files with this rather
// than with the array's memory, so the layout itself is checked.
Bytes encode(const std::vector<KeyVal>& p_vecSet) {
    Bytes vecOut;
    for (const KeyVal& stEntry : p_vecSet) {
        putLe(vecOut, stEntry.key);
        putLe(vecOut, stEntry.value);
    }
    return vecOut;
}

// A set in the shape of a scheme: the scheme keys 8000..8004 first, then
// parameters, with values that differ per seed and a -1 among them.
std::vector<KeyVal> makeSet(u32 p_nCount, u32 p_nSeed) {
    std::vector<KeyVal> vecSet;
    for (u32 i = 0; i < p_nCount; ++i) {
        // Entry 4 gets key 8004 and entry 5 gets 115. For the set sizes used here, up to 120
        // entries, the second range ends at 457 and does not meet the first, so keys are unique.
        const u32 nKey = i < 5 ? 8000 + i : 100 + 3 * i;
        // With seed 3, entry 0 is 0x03030303 and entry 1 is 0x0313033A. Entry 7 is 0xFFFFFFFF for
        // every seed, so two sets of different seeds still agree there.
        const u32 nValue = i == 7 ? 0xFFFFFFFFu : p_nSeed * 0x01010101u + i * 0x00100037u;
        vecSet.push_back({nKey, nValue});
    }
    return vecSet;
}

// Test fixture; googletest builds a new one for each test, so no files carry over through
// m_objRoot. Calls that take a path get it from realPath, while getVersion and setVersion take
// none and are still expected to work below this root.
class SensorFileTest : public testing::Test {
protected:
    std::string realPath(const char* p_szCameraPath) { return m_objRoot.path(p_szCameraPath); }

    TestRoot m_objRoot;
};

// ---- scheme file layout ----

TEST_F(SensorFileTest, SchemeSetIsStoredAsLittleEndianRecordsAndReadsBack) {
    std::vector<KeyVal> vecSet = makeSet(120, 3);
    std::string strPath = realPath(kSchemeFile);
    // The path is passed as a mutable char pointer, which is why strPath is not const; readRecords
    // below takes c_str().
    std::string strOut = captureOutput([&] { EXPECT_EQ(SNS_SUCCESS, keyValToFile(&strPath[0], vecSet.data(), 120)); });
    EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;

    const Bytes vecFile = m_objRoot.readBytes(kSchemeFile);
    ASSERT_EQ(960u, vecFile.size());
    EXPECT_EQ(encode(vecSet), vecFile);
    EXPECT_EQ((Bytes{0x40, 0x1F, 0x00, 0x00}), Bytes(vecFile.begin(), vecFile.begin() + 4));
    // The value of record 7 lies at bytes 60 to 63, after seven records of 8 bytes and the 4-byte
    // key. It shows that -1 is stored like any other value.
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), Bytes(vecFile.begin() + 8 * 7 + 4, vecFile.begin() + 8 * 8));

    // Starting from the filler value means a read that does nothing cannot pass the comparison.
    std::vector<KeyVal> vecBack(120, kUntouched);
    strOut = captureOutput([&] { EXPECT_EQ(SNS_SUCCESS, keyValFromFile(&strPath[0], vecBack.data(), 120)); });
    EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
    EXPECT_EQ(0, memcmp(vecSet.data(), vecBack.data(), 960));
    std::vector<KeyVal> vecAgain(120, kUntouched);
    EXPECT_EQ(960u, storage::readRecords(strPath.c_str(), vecAgain.data(), 120));
    EXPECT_EQ(0, memcmp(vecSet.data(), vecAgain.data(), 960));
}

TEST_F(SensorFileTest, ShortFileReplacesLeadingBytesOnly) {
    const std::vector<KeyVal> vecFileSet = makeSet(120, 5);
    const Bytes vecFull = encode(vecFileSet);
    // 956 is 4 bytes less than 120 records: the last record keeps its key, at bytes 952 to 955,
    // and loses its value.
    m_objRoot.writeBytes(kSchemeFile, Bytes(vecFull.begin(), vecFull.begin() + 956));
    std::string strPath = realPath(kSchemeFile);
    std::vector<KeyVal> vecArray(120, kUntouched);

    u32 nBytes = 0;
    const std::string strOut = captureOutput([&] { nBytes = storage::readRecords(strPath.c_str(), vecArray.data(), 120); });
    EXPECT_EQ(956u, nBytes);
    const std::vector<Report> vecReports = reportsIn(strOut);
    ASSERT_EQ(1u, vecReports.size()) << strOut;
    // The expected text is the library's condition spelled out, variable names included, so
    // renaming a variable there changes this report.
    EXPECT_EQ("nSize == sizeof(KeyVal)*p_nKeyValNum", vecReports[0].expression);
    EXPECT_EQ("file_name(" + strPath + ") nSize(956) sizeof(KeyVal) = 8, p_nKeyValNum(120)\n", vecReports[0].detail);
    for (u32 i = 0; i < 119; ++i) {
        EXPECT_EQ(vecFileSet[i].key, vecArray[i].key) << "entry " << i;
        EXPECT_EQ(vecFileSet[i].value, vecArray[i].value) << "entry " << i;
    }
    EXPECT_EQ(vecFileSet[119].key, vecArray[119].key);
    // The read stops in the middle of the record, so the second half keeps what the caller had in
    // it.
    EXPECT_EQ(kUntouched.value, vecArray[119].value);
}

TEST_F(SensorFileTest, MissingFileReportsOpenAndLengthAndReadsNothing) {
    std::string strPath = realPath(kSchemeFile);
    std::vector<KeyVal> vecArray(10, kUntouched);
    int nRet = -1;
    const std::string strOut = captureOutput([&] { nRet = keyValFromFile(&strPath[0], vecArray.data(), 10); });
    // Reading a missing file still returns success; only the reports and the untouched array show
    // that nothing was read. nRet starts at -1 so that the success must come from the call.
    EXPECT_EQ(SNS_SUCCESS, nRet);
    u32 nBytes = 1;
    // The output of this second read is dropped on purpose, because the reports checked below
    // belong to the first call alone.
    captureOutput([&] { nBytes = storage::readRecords(strPath.c_str(), vecArray.data(), 10); });
    EXPECT_EQ(0u, nBytes);
    const std::vector<Report> vecReports = reportsIn(strOut);
    // A failed open does not end the call early: the length check still runs with 0 bytes and adds
    // the second report.
    ASSERT_EQ(2u, vecReports.size()) << strOut;
    EXPECT_EQ("file.open(file_name)", vecReports[0].expression);
    EXPECT_EQ("file_name(" + strPath + ")\n", vecReports[0].detail);
    EXPECT_EQ("nSize == sizeof(KeyVal)*p_nKeyValNum", vecReports[1].expression);
    EXPECT_EQ("file_name(" + strPath + ") nSize(0) sizeof(KeyVal) = 8, p_nKeyValNum(10)\n", vecReports[1].detail);
    for (const KeyVal& stEntry : vecArray) {
        EXPECT_EQ(kUntouched.key, stEntry.key);
        EXPECT_EQ(kUntouched.value, stEntry.value);
    }
}

// The array has 120 entries but only 100 are asked for, so the last 20 act as a guard against
// reading past the count. The longer file is no error: 800 bytes are exactly what was requested,
// so nothing is reported.
TEST_F(SensorFileTest, FileLongerThanTheArrayFillsTheArrayOnly) {
    const std::vector<KeyVal> vecFileSet = makeSet(120, 9);
    m_objRoot.writeBytes(kSchemeFile, encode(vecFileSet));
    std::string strPath = realPath(kSchemeFile);
    std::vector<KeyVal> vecArray(120, kUntouched);
    const std::string strOut =
        captureOutput([&] { EXPECT_EQ(800u, storage::readRecords(strPath.c_str(), vecArray.data(), 100)); });
    EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
    EXPECT_EQ(0, memcmp(vecFileSet.data(), vecArray.data(), 800));
    for (u32 i = 100; i < 120; ++i) {
        EXPECT_EQ(kUntouched.key, vecArray[i].key) << "entry " << i;
    }
}

TEST_F(SensorFileTest, KeyValToFileOverALongerFileLeavesExactlyTheNewSet) {
    // The new set takes 80 bytes, so any of the 2000 old bytes surviving behind it would make the
    // comparison of the whole file fail.
    m_objRoot.writeBytes(kSchemeFile, Bytes(2000, 0x5A));
    std::vector<KeyVal> vecSet = makeSet(10, 1);
    std::string strPath = realPath(kSchemeFile);
    EXPECT_EQ(SNS_SUCCESS, keyValToFile(&strPath[0], vecSet.data(), 10));
    EXPECT_EQ(encode(vecSet), m_objRoot.readBytes(kSchemeFile));
}

TEST_F(SensorFileTest, KeyValToFileThatCannotOpenReportsAndStoresNothing) {
    std::string strPath = realPath("/mnt/mtd/code/no_such_dir/sensor1_0.cfg");
    std::vector<KeyVal> vecSet = makeSet(12, 1);
    int nRet = -1;
    const std::string strOut = captureOutput([&] { nRet = keyValToFile(&strPath[0], vecSet.data(), 12); });
    // Unlike the read, the write does pass the failure on in its result, besides the two reports.
    EXPECT_EQ(SNS_ERR_NOT_STORED, nRet);
    const std::vector<Report> vecReports = reportsIn(strOut);
    ASSERT_EQ(2u, vecReports.size()) << strOut;
    EXPECT_EQ("file.open(file_name, NorvFile::modeWrite | NorvFile::modeTruncate)", vecReports[0].expression);
    EXPECT_EQ("file_name(" + strPath + ")\n", vecReports[0].detail);
    EXPECT_EQ("nSize == sizeof(KeyVal)*p_nKeyValSum", vecReports[1].expression);
    EXPECT_EQ("nSize(0) sizeof(KeyVal) = 8, p_nKeyValNum(12)\n", vecReports[1].detail);
    EXPECT_FALSE(m_objRoot.exists("/mnt/mtd/code/no_such_dir/sensor1_0.cfg"));
}

// ---- whole files ----

TEST_F(SensorFileTest, GetFileLenGivesTheLengthAndReportsAMissingFile) {
    m_objRoot.writeBytes("/tmp/some.xml", Bytes(960, 1));
    EXPECT_EQ(960, getFileLen(realPath("/tmp/some.xml").c_str()));

    const std::string strMissing = realPath("/tmp/missing.xml");
    INT64 nLen = -1;
    const std::string strOut = captureOutput([&] { nLen = getFileLen(strMissing.c_str()); });
    EXPECT_EQ(0, nLen);
    const std::vector<Report> vecReports = reportsIn(strOut);
    ASSERT_EQ(1u, vecReports.size()) << strOut;
    EXPECT_EQ("file.open(file_name)", vecReports[0].expression);
    // This detail has no newline at its end, unlike the other open reports in these tests.
    EXPECT_EQ("file_name(" + strMissing + ")", vecReports[0].detail);
}

TEST_F(SensorFileTest, LoadFromFileReadsExactlyTheCount) {
    Bytes vecContent;
    // The cast keeps the low byte. As 7 is odd, the 40 bytes are all different, so a shifted or
    // repeated read is noticed.
    for (int i = 0; i < 40; ++i) vecContent.push_back(static_cast<unsigned char>(i * 7));
    m_objRoot.writeBytes("/tmp/data.bin", vecContent);
    const std::string strPath = realPath("/tmp/data.bin");
    struct Case {
        INT64 count;
        int result;
    };
    // The file holds 40 bytes: 41 is one too many and fails instead of giving a partial count, 0
    // succeeds with nothing read, and a negative count is refused. None of these prints a report.
    for (const Case& stCase : {Case{40, 40}, Case{25, 25}, Case{41, -1}, Case{0, 0}, Case{-1, -1}}) {
        SCOPED_TRACE(stCase.count);
        // 64 bytes leave room for the request of 41, so the failing case stays inside the buffer.
        Bytes vecBuf(64, 0xEE);
        const std::string strOut = captureOutput([&] {
            EXPECT_EQ(stCase.result, loadFromFile(strPath.c_str(), reinterpret_cast<char*>(vecBuf.data()), stCase.count));
        });
        EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
        if (stCase.result > 0) {
            EXPECT_EQ(Bytes(vecContent.begin(), vecContent.begin() + stCase.count),
                      Bytes(vecBuf.begin(), vecBuf.begin() + stCase.count));
            // The byte behind the data keeps its filler, so no terminator is appended; a caller
            // that wants a string has to add it.
            EXPECT_EQ(0xEE, vecBuf[stCase.count]);
        }
    }
    char szBuf[8];
    const std::string strOut =
        captureOutput([&] { EXPECT_EQ(-1, loadFromFile(realPath("/tmp/none.bin").c_str(), szBuf, 4)); });
    EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
}

TEST_F(SensorFileTest, SaveToFileReportsAFailedOpenAndAShortWrite) {
    char szData[] = "0123456789";
    std::string strMissingDir = realPath("/mnt/mtd/code/no_such_dir/style.xml");
    int nRet = -1;
    std::string strOut = captureOutput([&] { nRet = saveToFile(&strMissingDir[0], szData, 10); });
    // The result is the number of bytes written, not a status, so a failed open shows as 0 and the
    // cut write below as 3.
    EXPECT_EQ(0, nRet);
    std::vector<Report> vecReports = reportsIn(strOut);
    ASSERT_EQ(2u, vecReports.size()) << strOut;
    EXPECT_EQ("file.open(file_name, NorvFile::modeWrite | NorvFile::modeTruncate)", vecReports[0].expression);
    EXPECT_EQ("file_name(" + strMissingDir + ")\n", vecReports[0].detail);
    EXPECT_EQ("file_len == (nSize=file.write(data, file_len))", vecReports[1].expression);
    EXPECT_EQ("file_len(10)\n", vecReports[1].detail);

    m_objRoot.write("/tmp/out.txt", "old content");
    std::string strPath = realPath("/tmp/out.txt");
    // Only 3 of the 10 bytes get through. The old text must stay complete, which holds because the
    // target is replaced only after a full write.
    NorvFileFaults::cutAfterBytes(3);
    strOut = captureOutput([&] { nRet = saveToFile(&strPath[0], szData, 10); });
    // Without the reset the fault would still be armed for the last save, which is expected to
    // succeed.
    NorvFileFaults::reset();
    EXPECT_EQ(3, nRet);
    vecReports = reportsIn(strOut);
    ASSERT_EQ(1u, vecReports.size()) << strOut;
    EXPECT_EQ("file_len == (nSize=file.write(data, file_len))", vecReports[0].expression);
    EXPECT_EQ("file_len(10)\n", vecReports[0].detail);
    EXPECT_EQ("old content", m_objRoot.read("/tmp/out.txt"));

    strOut = captureOutput([&] { nRet = saveToFile(&strPath[0], szData, 10); });
    EXPECT_EQ(10, nRet);
    EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
    EXPECT_EQ("0123456789", m_objRoot.read("/tmp/out.txt"));
}

// ---- version stamp ----

TEST_F(SensorFileTest, VersionStampReadsItsFirstFourBytes) {
    struct Case {
        const char* name;
        Bytes content;
        bool present;
        int result;
        u32 version;
    };
    const Case aCases[] = {
        {"Eight", {0x08, 0x00, 0x00, 0x00}, true, 0, 8},
        {"LittleEndian", {0x04, 0x03, 0x02, 0x01}, true, 0, 0x01020304u},
        {"LongerFile", {0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x07}, true, 0, 8},
        {"ShortFile", {0x08, 0x00}, true, -1, 0},
        {"Empty", {}, true, -1, 0},
        {"Missing", {}, false, -1, 0},
    };
    for (const Case& stCase : aCases) {
        SCOPED_TRACE(stCase.name);
        // Clears the stamp of the previous case; otherwise the case without a file would read the
        // one left before it.
        m_objRoot.remove(kStampFile);
        if (stCase.present) m_objRoot.writeBytes(kStampFile, stCase.content);
        u32 nVersion = 0;
        const std::string strOut = captureOutput([&] { EXPECT_EQ(stCase.result, getVersion(&nVersion)); });
        EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
        // On failure only the result is checked, so the test makes no promise about nVersion then.
        if (stCase.result == 0) {
            EXPECT_EQ(stCase.version, nVersion);
        }
    }
}

TEST_F(SensorFileTest, SetVersionWritesFourLittleEndianBytes) {
    EXPECT_EQ(0, setVersion(8));
    EXPECT_EQ((Bytes{0x08, 0x00, 0x00, 0x00}), m_objRoot.readBytes(kStampFile));

    // A longer old stamp shows that the file is replaced as a whole: writing over its start would
    // leave 8 of the 12 bytes behind.
    m_objRoot.writeBytes(kStampFile, Bytes(12, 0x77));
    EXPECT_EQ(0, setVersion(0x01020304u));
    EXPECT_EQ((Bytes{0x04, 0x03, 0x02, 0x01}), m_objRoot.readBytes(kStampFile));
    u32 nVersion = 0;
    EXPECT_EQ(0, getVersion(&nVersion));
    EXPECT_EQ(0x01020304u, nVersion);
}

TEST_F(SensorFileTest, SetVersionFailsWhenTheStampIsNotStored) {
    m_objRoot.writeBytes(kStampFile, {0x07, 0x00, 0x00, 0x00});
    struct Case {
        const char* name;
        // The fault is wrapped in a function so that it is armed when its turn in the loop comes,
        // not while the table is built.
        std::function<void()> cut;
    };
    const Case aCases[] = {
        {"ShortWrite", [] { NorvFileFaults::cutAfterBytes(2); }},
        {"Sync", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepSync); }},
        {"Rename", [] { NorvFileFaults::cutAtStep(NorvFileFaults::stepRename); }},
    };
    for (const Case& stCase : aCases) {
        SCOPED_TRACE(stCase.name);
        stCase.cut();
        // Starts at 0, the success value, so the -1 expected below can only come from setVersion.
        int nRet = 0;
        captureOutput([&] { nRet = setVersion(8); });
        NorvFileFaults::reset();
        EXPECT_EQ(-1, nRet);
        EXPECT_EQ((Bytes{0x07, 0x00, 0x00, 0x00}), m_objRoot.readBytes(kStampFile));
    }

    const std::string strDir = realPath(kConfigDir);
    m_objRoot.remove(kStampFile);
    // rmdir refuses a directory that is not empty, hence the stamp goes first. It also proves that
    // the cut writes above left no temporary file behind.
    ASSERT_EQ(0, rmdir(strDir.c_str()));
    int nRet = 0;
    const std::string strOut = captureOutput([&] { nRet = setVersion(8); });
    EXPECT_EQ(-1, nRet);
    const std::vector<Report> vecReports = reportsIn(strOut);
    ASSERT_EQ(2u, vecReports.size()) << strOut;
    EXPECT_EQ("file.open(file_name, NorvFile::modeWrite | NorvFile::modeTruncate)", vecReports[0].expression);
    EXPECT_EQ("file_name(" + realPath(kStampFile) + ")\n", vecReports[0].detail);
    // The stamp is 4 bytes long, and the failed open is again followed by the report of the short
    // write.
    EXPECT_EQ("file_len(4)\n", vecReports[1].detail);
}

// Channels initialise at the same time and all write the one stamp.
TEST_F(SensorFileTest, ConcurrentStampWritesAllSucceed) {
    // The filler -2 is neither success nor the failure value seen elsewhere, so a slot no thread
    // has filled stands out. The vector keeps its size while threads run, which keeps their
    // references valid.
    std::vector<int> vecResults(8, -2);
    std::vector<std::thread> vecThreads;
    for (size_t t = 0; t < vecResults.size(); ++t) {
        // The index is captured by value because the loop goes on changing t. Each thread writes
        // only its own slot, so the results need no lock, and the checks run on the main thread
        // after the joins.
        vecThreads.emplace_back([&vecResults, t] {
            int nRet = 0;
            // Up to 50 writes per thread, stopping at the first failure so that a later success
            // cannot hide it.
            for (int i = 0; i < 50 && nRet == 0; ++i) nRet = setVersion(8);
            vecResults[t] = nRet;
        });
    }
    for (std::thread& objThread : vecThreads) objThread.join();
    for (int nRet : vecResults) EXPECT_EQ(0, nRet);
    EXPECT_EQ((Bytes{0x08, 0x00, 0x00, 0x00}), m_objRoot.readBytes(kStampFile));
}

// ---- power cuts ----

std::vector<std::string> filesIn(const std::string& p_strDir) {
    std::vector<std::string> vecNames;
    DIR* pDir = opendir(p_strDir.c_str());
    // A directory that cannot be opened counts as empty.
    if (pDir == nullptr) return vecNames;
    while (dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..") vecNames.push_back(strName);
    }
    closedir(pDir);
    return vecNames;
}

// One writer with the file it finds and the file it should leave. oldPresent separates no file
// from an empty one; oldContent counts only when it is true.
struct PowerCutCase {
    const char* name;
    bool oldPresent;
    Bytes oldContent;
    Bytes newContent;
    // Writes newContent to the real path.
    std::function<void(std::string&, const Bytes&)> write;
};

// googletest prints a parameter with this operator, so messages show the case's name instead of a
// dump of the object.
std::ostream& operator<<(std::ostream& p_objOut, const PowerCutCase& p_stCase) { return p_objOut << p_stCase.name; }

// Reverse of putLe, from the highest byte down: 40 1F 00 00 goes 0, 0, 0x1F, 0x1F40. Four bytes
// must be available from the offset on, as there is no range check.
u32 getLe(const Bytes& p_vecIn, size_t p_nOffset) {
    u32 nValue = 0;
    for (int i = 3; i >= 0; --i) nValue = nValue << 8 | p_vecIn[p_nOffset + i];
    return nValue;
}

// Turns the bytes back into records, since keyValToFile takes entries. The content must be a
// multiple of 8 bytes, which encode guarantees; a remainder would be dropped. The result is
// ignored because the tests judge the file and the reports.
void writeScheme(std::string& p_strPath, const Bytes& p_vecContent) {
    std::vector<KeyVal> vecSet(p_vecContent.size() / sizeof(KeyVal));
    for (size_t i = 0; i < vecSet.size(); ++i) vecSet[i] = {getLe(p_vecContent, 8 * i), getLe(p_vecContent, 8 * i + 4)};
    keyValToFile(&p_strPath[0], vecSet.data(), static_cast<u32>(vecSet.size()));
}

// Works on a copy, as saveToFile is given a mutable pointer and the case's content is const.
void writeWhole(std::string& p_strPath, const Bytes& p_vecContent) {
    Bytes vecData = p_vecContent;
    saveToFile(&p_strPath[0], reinterpret_cast<char*>(vecData.data()), static_cast<INT64>(vecData.size()));
}

// Each round runs in a fixed order: restore the old state, arm the fault, write, reset the fault,
// then check. The checks look at what is on disk and do not depend on the writer's result.
class PowerCut : public testing::TestWithParam<PowerCutCase> {
protected:
    void SetUp() override { m_strPath = m_objRoot.path(kSchemeFile); }

    void restoreOld() {
        // Removing first matters for the cases without an old file, where the previous round may
        // have left the new one in place. Only the target is removed, not a temporary file.
        m_objRoot.remove(kSchemeFile);
        if (GetParam().oldPresent) m_objRoot.writeBytes(kSchemeFile, GetParam().oldContent);
    }

    // The target is whole: the old file (or none) or the new one.
    void expectOldOrNew() {
        const PowerCutCase& stCase = GetParam();
        const bool bPresent = m_objRoot.exists(kSchemeFile);
        const Bytes vecNow = m_objRoot.readBytes(kSchemeFile);
        // Without a file the state counts as old only if there was none before; with one, its
        // bytes must match exactly. An empty or partly written target matches neither side.
        const bool bOld = bPresent == stCase.oldPresent && (!bPresent || vecNow == stCase.oldContent);
        const bool bNew = bPresent && vecNow == stCase.newContent;
        EXPECT_TRUE(bOld || bNew) << "torn target of " << vecNow.size() << " bytes";
        // The target is the only file expected in this directory, so any extra entry is a
        // temporary file the writer did not clean up.
        EXPECT_EQ(bPresent ? 1u : 0u, filesIn(m_objRoot.path(kConfigDir)).size()) << "temporary file left";
    }

    // Stricter than expectOldOrNew, for cuts that come before the replacement, where the new
    // content must not be visible yet.
    void expectOld() {
        const PowerCutCase& stCase = GetParam();
        ASSERT_EQ(stCase.oldPresent, m_objRoot.exists(kSchemeFile));
        if (stCase.oldPresent) {
            EXPECT_EQ(stCase.oldContent, m_objRoot.readBytes(kSchemeFile));
        }
    }

    TestRoot m_objRoot;
    std::string m_strPath;
};

TEST_P(PowerCut, CutAfterAnyByteCountLeavesTheOldOrTheNewFile) {
    const PowerCutCase& stCase = GetParam();
    const INT64 nLen = static_cast<INT64>(stCase.newContent.size());
    // Both ends are included: 960 bytes give 961 rounds, from no byte stored to all of them. In
    // the last round the write itself is complete, so only the looser check applies.
    for (INT64 nCut = 0; nCut <= nLen; ++nCut) {
        SCOPED_TRACE("cut after " + std::to_string(nCut) + " bytes");
        restoreOld();
        NorvFileFaults::cutAfterBytes(nCut);
        const std::string strOut = captureOutput([&] { stCase.write(m_strPath, stCase.newContent); });
        NorvFileFaults::reset();
        expectOldOrNew();
        if (nCut < nLen) {
            expectOld();
            const std::vector<Report> vecReports = reportsIn(strOut);
            ASSERT_EQ(1u, vecReports.size()) << strOut;
            // Both writers name nSize in their length check, so this one test tells that report
            // from a failed open, whichever writer is running.
            EXPECT_NE(std::string::npos, vecReports[0].expression.find("nSize"));
        }
        // Ends at the first bad cut, as the remaining rounds would mostly repeat the same message.
        if (HasFailure()) break;
    }
}

TEST_P(PowerCut, CutAtEachStepLeavesTheOldOrTheNewFile) {
    const PowerCutCase& stCase = GetParam();
    struct Step {
        const char* name;
        NorvFileFaults::Step step;
        bool targetUnchanged;  // the cut comes before the target is replaced
    };
    const Step aSteps[] = {
        {"write", NorvFileFaults::stepWrite, true},
        {"sync", NorvFileFaults::stepSync, true},
        {"rename", NorvFileFaults::stepRename, true},
        {"dirsync", NorvFileFaults::stepDirSync, false},
    };
    for (const Step& stStep : aSteps) {
        SCOPED_TRACE(stStep.name);
        restoreOld();
        NorvFileFaults::cutAtStep(stStep.step);
        captureOutput([&] { stCase.write(m_strPath, stCase.newContent); });
        NorvFileFaults::reset();
        expectOldOrNew();
        // The directory sync comes after the rename, so for that step the new content may already
        // be in place and only a torn file is an error.
        if (stStep.targetUnchanged) expectOld();
    }
    // Once the power is back the same write goes through, over a leftover
    // temporary file too.
    restoreOld();
    // The suffix has to match the writer's own temporary name. Otherwise this file would stay
    // beside the target and the count below would be 2 instead of 1.
    m_objRoot.writeBytes(std::string(kSchemeFile) + ".tmp", Bytes(3, 0x11));
    const std::string strOut = captureOutput([&] { stCase.write(m_strPath, stCase.newContent); });
    EXPECT_TRUE(reportsIn(strOut).empty()) << strOut;
    EXPECT_EQ(stCase.newContent, m_objRoot.readBytes(kSchemeFile));
    EXPECT_EQ(1u, filesIn(m_objRoot.path(kConfigDir)).size());
}

// The old file is as long as the new one, shorter, longer or absent. With equal lengths the size
// reveals nothing, so the two seeds make the contents differ. The names become parts of the test
// names and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Writers, PowerCut,
    testing::Values(PowerCutCase{"SchemeOverSameLength", true, encode(makeSet(120, 1)), encode(makeSet(120, 2)), writeScheme},
                    PowerCutCase{"SchemeOverShorter", true, encode(makeSet(50, 1)), encode(makeSet(120, 2)), writeScheme},
                    PowerCutCase{"SchemeOverNone", false, {}, encode(makeSet(120, 2)), writeScheme},
                    PowerCutCase{"WholeFileOverLonger", true, Bytes(300, 0x42), Bytes(77, 0x24), writeWhole},
                    PowerCutCase{"WholeFileOverNone", false, {}, Bytes(77, 0x24), writeWhole}),
    [](const testing::TestParamInfo<PowerCutCase>& p_stInfo) { return p_stInfo.param.name; });

}  // namespace
