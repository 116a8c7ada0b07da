// The index of a channel's sets: the unique-keys flag that lets a lookup
// trust its hint must see a key twice wherever it stands in key order, the
// smallest and the largest key included; with a key twice, the lookup finds
// its first record whatever the hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParameterSets.h"

namespace {

struct DuplicateCase {
    const char* name;
    std::vector<u32> keys;  // the factory set's keys in order
    bool unique;
    u32 key;    // looked up with the hint at its last position
    int first;  // its first position
};

void PrintTo(const DuplicateCase& p_stCase, std::ostream* p_pOut) { *p_pOut << p_stCase.name; }

class UniqueKeys : public testing::TestWithParam<DuplicateCase> {};

TEST_P(UniqueKeys, FlagAndLookupAgree) {
    const DuplicateCase& c = GetParam();
    std::vector<KeyVal> vecFactory;
    for (u32 i = 0; i < c.keys.size(); ++i) vecFactory.push_back(KeyVal{c.keys[i], 100 + i});
    const u32 nRecords = static_cast<u32>(vecFactory.size());
    KeyVal** ppTable = ParameterSets::allocate(1, nRecords, vecFactory.data());
    ASSERT_NE(nullptr, ppTable);
    std::vector<KeyVal> vecByKey(nRecords);
    u16 anSlots[kKeySlotCount];
    const u32 nEntries = ParameterSets::index(vecFactory.data(), nRecords, vecByKey.data(), nRecords, anSlots);
    ASSERT_EQ(nRecords, nEntries);
    const bool bUnique = ParameterSets::uniqueKeys(vecByKey.data(), nEntries);
    EXPECT_EQ(c.unique, bUnique);

    const ParameterSets objSets(ppTable, 1, nRecords, ParameterSets::Index{vecByKey.data(), &anSlots, nEntries, bUnique});
    u32 nLast = 0;
    for (u32 i = 0; i < nRecords; ++i)
        if (c.keys[i] == c.key) nLast = i;
    EXPECT_EQ(c.first, objSets.find(0, c.key, nLast));
    ParameterSets::release(ppTable);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, UniqueKeys,
    testing::Values(DuplicateCase{"AllUnique", {8000, 8001, 34, 16, 2337}, true, 16, 3},
                    DuplicateCase{"SmallestTwice", {8000, 16, 34, 16, 2337}, false, 16, 1},
                    DuplicateCase{"LargestTwice", {8000, 8001, 34, 8001, 2337}, false, 8001, 1},
                    DuplicateCase{"MiddleTwice", {8000, 34, 2337, 34, 16}, false, 34, 1},
                    DuplicateCase{"OnlyTwoRecordsSame", {16, 16}, false, 16, 0}),
    [](const testing::TestParamInfo<DuplicateCase>& p_stInfo) { return std::string(p_stInfo.param.name); });

}  // namespace
