// The scheme store's contract, through its own functions only: what a load
// gives back for each kind of stored copy, whose schemes a store sees, what
// removing all of them leaves, and the version stamp. Any implementation the
// build chooses must pass these, each test starting with nothing stored (for
// the file store: a fresh host root).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParameterSets.h"
#include "SchemeStore.h"
#include "TestRoot.h"
#include "TestUtil.h"

namespace {

using Records = std::vector<KeyVal>;

const Records kFactory = {{8000, 0}, {8001, 6}, {8002, 0}, {8003, 18}, {8004, 0}, {34, 50}, {2337, 50}, {1571, 2}};
constexpr u32 kSchemeSum = 4;

// One channel's sets in the factory layout, indexed as init indexes them.
class Layout {
public:
    Layout()
        : m_ppTable(ParameterSets::allocate(kSchemeSum, records(), kFactory.data())),
          m_vecByKey(kFactory.size()),
          m_anSlots(),
          m_nEntries(ParameterSets::index(kFactory.data(), records(), m_vecByKey.data(), records(), m_anSlots)) {}
    ~Layout() { ParameterSets::release(m_ppTable); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    static u32 records() { return static_cast<u32>(kFactory.size()); }
    ParameterSets sets() const {
        return ParameterSets(m_ppTable, kSchemeSum, records(),
                             ParameterSets::Index{m_vecByKey.data(), &m_anSlots, m_nEntries,
                                                  ParameterSets::uniqueKeys(m_vecByKey.data(), m_nEntries)});
    }

private:
    KeyVal** m_ppTable;
    Records m_vecByKey;
    u16 m_anSlots[kKeySlotCount];
    u32 m_nEntries;
};

// The factory set with other values: record i takes 1000 + i.
Records changedSet() {
    Records vecSet = kFactory;
    for (u32 i = 0; i < vecSet.size(); ++i) vecSet[i].value = 1000 + i;
    return vecSet;
}

struct LoadCase {
    const char* name;
    bool stored;    // whether anything is stored as the scheme
    Records copy;   // what is stored
    u32 supplied;   // what load returns
    Records set;    // the set afterwards
};

void PrintTo(const LoadCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }

std::vector<LoadCase> loadCases() {
    const Records vecChanged = changedSet();
    Records vecShort(vecChanged.begin(), vecChanged.begin() + 3);
    Records vecShortSet = kFactory;
    for (u32 i = 0; i < 3; ++i) vecShortSet[i] = vecChanged[i];
    Records vecReversed(vecChanged.rbegin(), vecChanged.rend());
    Records vecForeign = vecChanged;
    vecForeign.insert(vecForeign.begin() + 5, KeyVal{9999, 7});
    Records vecDropped = vecChanged;
    vecDropped.erase(vecDropped.begin() + 6);
    Records vecDroppedSet = vecChanged;
    vecDroppedSet[6] = kFactory[6];
    return {
        {"NothingStored", false, {}, 0, kFactory},
        {"Whole", true, vecChanged, Layout::records(), vecChanged},
        {"Shorter", true, vecShort, 3, vecShortSet},
        {"OtherOrder", true, vecReversed, Layout::records(), vecChanged},
        {"ForeignKeyInserted", true, vecForeign, Layout::records(), vecChanged},
        {"KeyDropped", true, vecDropped, Layout::records(), vecDroppedSet},
    };
}

class SchemeStoreTest : public testing::Test {
protected:
    TestRoot m_objRoot;
    Layout m_objLayout;
    int m_nCameraId = 1;
    bool m_bThermal = false;
    SchemeStore m_objStore{m_nCameraId, m_bThermal};
};

class SchemeStoreLoad : public SchemeStoreTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SchemeStoreLoad, GivesTheSetInTheFactoryLayout) {
    const LoadCase& c = GetParam();
    if (c.stored) {
        EXPECT_EQ(SchemeStore::Presence::kMissing, m_objStore.prepare(2));
        ASSERT_TRUE(m_objStore.store(2, c.copy.data(), static_cast<u32>(c.copy.size())));
    }
    EXPECT_EQ(c.stored ? SchemeStore::Presence::kStored : SchemeStore::Presence::kMissing, m_objStore.prepare(2));
    EXPECT_EQ(c.stored, m_objStore.isStored(2));
    // Whatever the array held before is not kept.
    Records vecSet(kFactory.size(), KeyVal{0xDEAD, 0xBEEF});
    u32 nSupplied = 0;
    captureOutput([&] { nSupplied = m_objStore.load(2, m_objLayout.sets(), vecSet.data()); });
    EXPECT_EQ(c.supplied, nSupplied);
    EXPECT_EQ(c.set, vecSet);
}

INSTANTIATE_TEST_SUITE_P(Copies, SchemeStoreLoad, testing::ValuesIn(loadCases()),
                         [](const testing::TestParamInfo<LoadCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

TEST_F(SchemeStoreTest, FollowsTheChannelItServes) {
    const Records vecSet = changedSet();
    ASSERT_TRUE(m_objStore.create(0, vecSet.data(), Layout::records()));
    EXPECT_TRUE(m_objStore.isStored(0));
    EXPECT_FALSE(m_objStore.isStored(1));
    // The channel settles after construction (setChannelID, the thermal flag).
    m_nCameraId = 2;
    EXPECT_FALSE(m_objStore.isStored(0));
    m_nCameraId = 1;
    m_bThermal = true;
    EXPECT_FALSE(m_objStore.isStored(0));
    m_bThermal = false;
    EXPECT_TRUE(m_objStore.isStored(0));
}

TEST_F(SchemeStoreTest, RemovingAllLeavesOtherChannels) {
    int nOtherId = 2;
    const SchemeStore objOther(nOtherId, m_bThermal);
    const Records vecSet = changedSet();
    for (u32 s = 0; s < kSchemeSum; ++s) {
        ASSERT_TRUE(m_objStore.store(s, vecSet.data(), Layout::records())) << s;
        ASSERT_TRUE(objOther.store(s, vecSet.data(), Layout::records())) << s;
    }
    EXPECT_TRUE(m_objStore.removeAllAndCheck(kSchemeSum));
    for (u32 s = 0; s < kSchemeSum; ++s) {
        EXPECT_EQ(SchemeStore::Presence::kMissing, m_objStore.prepare(s)) << s;
        EXPECT_TRUE(objOther.isStored(s)) << s;
    }
    objOther.removeAll();
    for (u32 s = 0; s < kSchemeSum; ++s) EXPECT_FALSE(objOther.isStored(s)) << s;
}

TEST_F(SchemeStoreTest, StampReadsBackWhatWasWritten) {
    u32 nVersion = 77;
    captureOutput([&] { EXPECT_FALSE(SchemeStore::readStamp(nVersion)); });
    EXPECT_EQ(77u, nVersion);
    for (u32 nWritten : {8u, 0x01020304u, 0u}) {
        SchemeStore::clearStampLeftover();
        ASSERT_TRUE(SchemeStore::writeStamp(nWritten)) << nWritten;
        captureOutput([&] { EXPECT_TRUE(SchemeStore::readStamp(nVersion)); });
        EXPECT_EQ(nWritten, nVersion);
    }
}

}  // namespace
