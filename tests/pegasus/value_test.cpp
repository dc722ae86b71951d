/*
 * Checks the basic values that the rest is built from: strings, arrays, names, typed values and
 * timestamps. Text goes in and comes out as UTF-8 but is counted and indexed in 16-bit units.
 * Copies of arrays change independently, also on several threads. A typed value refuses to be read
 * as another type, even while it is null.
 */
#include "support/bounded_wait.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMValue.h>
#include <Pegasus/Common/Exception.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

using namespace Pegasus;

TEST(String, ReadsAndWritesUtf8)
{
    const char* bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // Four characters of one, two, three and four bytes. The last needs a surrogate pair, which
    // makes five units.
    const String text(bytes);
    std::vector<Uint16> units;
    units.reserve(text.size());
    for (Uint32 i = 0; i < text.size(); ++i) {
        units.push_back(text[i]);
    }
    EXPECT_THAT(units, testing::ElementsAre('a', 0xE9, 0x20AC, 0xD83D, 0xDE00));
    EXPECT_STREQ(text.getCString(), bytes);
    // The cut leaves the first half of the pair alone. It has no UTF-8 form, so U+FFFD is written
    // in its place.
    EXPECT_STREQ(text.subString(3, 1).getCString(), "\xEF\xBF\xBD");
    EXPECT_EQ(String("a\0b", 3).size(), 3U);
}

TEST(String, RefusesWhatIsNotUtf8)
{
    // In turn: a continuation byte alone, bare Latin-1 letters, a sequence cut short, an overlong
    // slash, an encoded surrogate, a value above U+10FFFF, and a byte that UTF-8 does not use.
    for (const char* bytes :
         {"\x80", "\xE9t\xE9", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
        EXPECT_THROW(String{bytes}, Exception) << testing::PrintToString(bytes);
    }
    EXPECT_THROW(String("\xC3\xA9", 1), Exception);
    EXPECT_THROW(String{nullptr}, Exception);
}

TEST(String, SearchesAndCutsWithinItsBounds)
{
    const String text("a_b_c");
    EXPECT_EQ(text.find('_'), 1U);
    // The search begins at the given index, so the underscore at 1 is passed over.
    EXPECT_EQ(text.find(2, '_'), 3U);
    EXPECT_EQ(text.find(9, '_'), PEG_NOT_FOUND);
    EXPECT_EQ(text.find("b_"), 2U);
    EXPECT_EQ(text.reverseFind('_'), 3U);
    EXPECT_EQ(String::EMPTY.reverseFind('_'), PEG_NOT_FOUND);
    EXPECT_EQ(text.subString(2, 99), "b_c");
    EXPECT_EQ(text.subString(6), String::EMPTY);
    EXPECT_THROW(text[5], IndexOutOfBoundsException);
}

TEST(Copies, ChangeAloneOnAnyThread)
{
    const Array<String> original(1, "Port");
    constexpr int copies = 4;
    std::vector<support::Task<void>> threads;
    threads.reserve(copies);
    for (int thread = 0; thread < copies; ++thread) {
        // Each task owns its copy, and appends the array and a string to themselves, where source
        // and target are the same. {"Port", "Port"} becomes "port" and "PortPort", then
        // "PortPorts".
        threads.emplace_back("a copy's changes", [copy = original]() mutable {
            copy.appendArray(copy);
            copy[0].toLower();
            copy[1].append(copy[1]);
            copy[1].append('s');
            EXPECT_EQ(CIMValue(copy).toString(), "port PortPorts");
        });
    }
    threads.clear();
    EXPECT_EQ(original[0], "Port");
    EXPECT_THROW(original[1], IndexOutOfBoundsException);
}

TEST(CIMName, IsAnIdentifierComparedWithoutCase)
{
    EXPECT_TRUE(CIMName("DeviceID") == "deviceid");
    EXPECT_FALSE(CIMName("DeviceID") == "Device");
    EXPECT_TRUE(CIMNamespaceName("root/PG_InterOp") == "ROOT/pg_interop");
    EXPECT_TRUE(CIMName().isNull());
    for (const char* text : {"", "a b", "7up", "a/b"}) {
        EXPECT_THROW(CIMName{text}, InvalidNameException) << text;
    }
    EXPECT_THROW(CIMNamespaceName("root//x"), InvalidNameException);
}

TEST(CIMValue, KeepsItsType)
{
    // A literal turns into a boolean, since C++ prefers the built-in conversion from pointer to
    // bool to one through String's constructor.
    const std::pair<CIMValue, const char*> texts[] = {{"a literal", "TRUE"},
                                                      {false, "FALSE"},
                                                      {Uint64{4250000000000}, "4250000000000"},
                                                      {{CIMTYPE_STRING, false}, ""}};
    for (const auto& [value, text] : texts) {
        EXPECT_EQ(value.toString(), text);
    }

    Uint16 number = 7;
    EXPECT_THROW(CIMValue(Uint32{1}).get(number), TypeMismatchException);
    EXPECT_THROW(CIMValue(CIMTYPE_UINT16, true).get(number), TypeMismatchException);
    // Reading a null of the right type does not throw and leaves the variable as it was, so 7
    // remains.
    CIMValue(CIMTYPE_UINT16, false).get(number);
    EXPECT_EQ(number, 7);
    CIMValue(Uint16{2}).get(number);
    EXPECT_EQ(number, 2);
    EXPECT_FALSE(CIMValue(Array<String>()).isNull());
}

TEST(CIMDateTime, HasTheTimestampForm)
{
    // Year, month, day, hours, minutes, seconds, microseconds and the offset in minutes: yyyymmddhhmmss.mmmmmm+000.
    const std::string text(CIMDateTime::getCurrentDateTime().toString().getCString());
    std::string shape = text;
    std::replace_if(
        shape.begin(), shape.end(), [](char c) { return c >= '0' && c <= '9'; }, 'd');
    EXPECT_EQ(shape, "dddddddddddddd.dddddd+ddd") << text;
    // 14 digits, a point and 6 digits come before the offset, which thus begins at 21.
    EXPECT_EQ(text.substr(21), "+000");
    EXPECT_EQ(text.substr(0, 1), "2");
    EXPECT_LE(text.substr(4, 2), "12");
    EXPECT_LE(text.substr(6, 2), "31");
}
