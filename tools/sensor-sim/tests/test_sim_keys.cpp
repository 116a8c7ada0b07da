// The simulator's key catalogue: names of the library's key-command map and
// of a style, and the values a style's page could send.
#include <gtest/gtest.h>

#include <string>

#include "KeyCatalog.h"

using sensorsim::KeyCatalog;
using sensorsim::StyleKeys;

namespace {

// A small dynamic style: a slider, a pruned combo, a hidden parameter, a key
// the map does not carry, a name that is another key's map name, and a key
// given twice (the last element counts, as in the library's search).
const char kStyle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<sensor name="Style">
    <tab key="image" name="Image">
        <param id="34" value="50" type="slider" min="0" max="100" name="Brightness"/>
        <param id="16" value="0" type="combo" name="ExposureMode">
            <item index="0" name="Auto"/>
            <item index="2" name="ShutterPriority"/>
        </param>
        <param id="10" value="0" type="hidden" name="Reserved1"/>
        <param id="8201" value="0" type="combo" name="PseudoColor">
            <item index="0" name="White"/>
        </param>
        <param id="2353" value="50" type="slider" min="0" max="100" name="Saturation"/>
    </tab>
    <tab key="more" name="More">
        <param id="8201" value="0" type="combo" name="PseudoColor">
            <item index="0" name="White"/>
            <item index="4" name="Iron"/>
        </param>
    </tab>
</sensor>
)";

class StyleFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_objStyle.parse(kStyle)); }
    StyleKeys m_objStyle;
};

struct ValueCase {
    int key;
    int value;
    const char* problem;  // empty: the page could send it
};

std::ostream& operator<<(std::ostream& p_objOut, const ValueCase& p_stCase) {
    return p_objOut << p_stCase.key << "=" << p_stCase.value;
}

class StyleValues : public StyleFixture, public testing::WithParamInterface<ValueCase> {};

TEST_P(StyleValues, NamesWhatThePageWouldNeverSend) {
    EXPECT_EQ(std::string(GetParam().problem), m_objStyle.valueProblem(GetParam().key, GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StyleValues,
    testing::Values(ValueCase{34, 0, ""}, ValueCase{34, 100, ""},
                    ValueCase{34, 101, "outside the style's range 0 to 100"},
                    ValueCase{34, -1, "outside the style's range 0 to 100"},
                    ValueCase{34, 2147483647, "outside the style's range 0 to 100"},
                    ValueCase{16, 2, ""}, ValueCase{16, 1, "not among the style's options 0, 2"},
                    // The second element of 8201 is the one that counts.
                    ValueCase{8201, 4, ""}, ValueCase{8201, 3, "not among the style's options 0, 4"},
                    // Hidden parameters and keys outside the style bound nothing.
                    ValueCase{10, 12345, ""}, ValueCase{77777, -5, ""}));

TEST_F(StyleFixture, ReadsEveryParameterElement) {
    ASSERT_NE(nullptr, m_objStyle.find(10));
    EXPECT_TRUE(m_objStyle.find(10)->hidden());
    EXPECT_FALSE(m_objStyle.find(34)->hidden());
    EXPECT_EQ("Brightness", m_objStyle.find(34)->name);
    EXPECT_EQ(nullptr, m_objStyle.find(2337));
    EXPECT_EQ(6u, m_objStyle.params().size());
}

TEST(StyleKeys, AnUnparsableTextHoldsNoKeys) {
    StyleKeys objStyle;
    EXPECT_FALSE(objStyle.parse("<sensor><param id=\"34\""));
    EXPECT_TRUE(objStyle.params().empty());
    EXPECT_EQ("", objStyle.valueProblem(34, 1000));
}

struct NameCase {
    const char* name;
    int key;  // 0: no key; problem names why
    const char* problem;
};

std::ostream& operator<<(std::ostream& p_objOut, const NameCase& p_stCase) { return p_objOut << p_stCase.name; }

class KeyNamesOfMapAndStyle : public StyleFixture, public testing::WithParamInterface<NameCase> {};

TEST_P(KeyNamesOfMapAndStyle, ResolveOrSayWhyNot) {
    const NameCase& stCase = GetParam();
    int nKey = 0;
    std::string strProblem;
    const bool bFound = KeyCatalog(&m_objStyle).keyOf(stCase.name, nKey, strProblem);
    EXPECT_EQ(stCase.key != 0, bFound) << strProblem;
    if (bFound) {
        EXPECT_EQ(stCase.key, nKey);
    } else {
        EXPECT_EQ(std::string(stCase.problem), strProblem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyNamesOfMapAndStyle,
    testing::Values(NameCase{"KEY_BRIGHTNESS", 34, ""}, NameCase{"key_brightness", 34, ""},
                    NameCase{"brightness", 34, ""}, NameCase{"Brightness", 34, ""},
                    NameCase{"MaxShutter", 49, ""}, NameCase{"max_shutter", 49, ""},
                    NameCase{"IA_CMD_UI_SHUTTER_RESET", 8231, ""}, NameCase{"dde_manual_strg", 8240, ""},
                    // Only the style knows this one.
                    NameCase{"pseudocolor", 8201, ""}, NameCase{"ExposureMode", 16, ""},
                    // The style's Saturation is key 2353, the map's KEY_SATURATION is 2337.
                    NameCase{"saturation", 0,
                             "key name \"saturation\" stands for more than one key: 2337 (KEY_SATURATION), 2353 "
                             "(Saturation)"},
                    NameCase{"nosuch", 0, "unknown key name \"nosuch\" (\"keys\" lists the names)"},
                    NameCase{"KEY_", 0, "unknown key name \"KEY_\" (\"keys\" lists the names)"}));

TEST(KeyCatalog, WithoutAStyleOnlyTheMapNamesResolve) {
    int nKey = 0;
    std::string strProblem;
    EXPECT_TRUE(KeyCatalog(nullptr).keyOf("contrast", nKey, strProblem));
    EXPECT_EQ(2353, nKey);
    EXPECT_FALSE(KeyCatalog(nullptr).keyOf("PseudoColor", nKey, strProblem));
}

TEST(MapKeys, AreTheLibrarysMapWithBareHandlerNames) {
    EXPECT_EQ(166u, sensorsim::mapKeys().size());
    ASSERT_NE(nullptr, sensorsim::findMapKey(2368));
    EXPECT_EQ("KEY_WDR_MODE", sensorsim::findMapKey(2368)->name);
    EXPECT_EQ("doHwdr", sensorsim::findMapKey(2368)->handler);
    // Entries without a handler: the scheme keys and the store-only keys.
    EXPECT_EQ("", sensorsim::findMapKey(8000)->handler);
    EXPECT_EQ(nullptr, sensorsim::findMapKey(201));
    EXPECT_EQ("34 (KEY_BRIGHTNESS)", sensorsim::describeKey(34, nullptr));
    EXPECT_EQ("77777", sensorsim::describeKey(77777, nullptr));
}

}  // namespace
