/*
 * Checks how MOF text becomes class definitions, and how those are turned into the class objects
 * that a client receives. The texts are parsed in memory under the file name "f", which is why the
 * expected messages begin with it. One test feeds in broken texts, and the others share a small
 * schema of a base class and a subclass.
 */
#include "cim_server/repository.h"
#include "cim_server/text.h"

#include <gmock/gmock.h>

using namespace Pegasus;
using namespace standin;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// The two classes differ on purpose in the case of keywords and names, and hold both kinds of
// comment, adjacent strings that have to be joined, an array and an overridden key.
constexpr const char* twoClasses = R"(
    [Association, Description("base")] class Base { [Key] string Name; Uint16 Status[]; }; // to the end of the line
    /* over
       lines */
    [Description("a \"port\"" " of ours")] CLASS Port : base { uint64 Speed; [Override("Name")] string Name; };)";

std::vector<std::string> propertyNames(const CIMClass& definition)
{
    std::vector<std::string> names(definition.getPropertyCount());
    for (Uint32 i = 0; i < names.size(); ++i) {
        names[i] = toStd(definition.getProperty(i).getName());
    }
    return names;
}

} // namespace

TEST(Repository, ReportsABrokenFileWithItsLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"class A {\n string X\n};", "f:3: expected ';' but found '}'"},
        {"class A {\n", "f:2: expected a name but found the end of the file"},
        {"/* a\n b */ klass A {};", "f:2: expected 'class' but found 'klass'"},
        {"\n/* open", "f:2: the comment does not end"},
        {"[D(\"open\n\")]", "f:1: the string does not end"},
        {"[D(\"open\\", "f:1: the string does not end"},
        {R"([D("\q")])", "f:1: unknown escape sequence"},
        {"[D(\"\xFF\")]", "f:1: The byte sequence is not valid UTF-8."},
        {"\x01", "f:1: unexpected byte 1"},
        {"class A {\n real32 X; };", "f:2: unknown type real32"},
        {"\nclass A : B {};", "f:2: unknown class B"},
        {"class A {\n B REF X; };", "f:2: unknown class B"},
        {"class A {};\nclass a {};", "f:2: class a is declared twice"},
        {"class A { string X;\n string x; };", "f:2: property x is declared twice"},
        {"class A { string X; };\nclass B : A { string X[]; };", "f:2: property X does not fit the one it overrides"},
        {"class A {}; class B { A REF X; };\nclass C : B { B REF X; };",
         "f:2: property X does not fit the one it overrides"},
        {"instance of PG_Provider { Name = NULL; };", "f:1: PG_Provider has no Name"},
        {R"(instance of PG_ProviderCapabilities { ClassName = "a b"; };)", "f:1: ClassName is not a name"},
        {R"(class A {}; instance of PG_ProviderCapabilities { ClassName = "A"; ProviderType = {2, 9}; };)",
         "f:1: unknown ProviderType"},
    };
    for (const auto& row : cases) {
        // Parsing and building the repository both run inside the lambda, so a row may fail in
        // either step.
        EXPECT_THAT([&] { Repository({parseMof(row.first, "f")}); }, ThrowsMessage<MofError>(StrEq(row.second)));
    }
    EXPECT_THAT([] { readMof("missing.mof"); }, ThrowsMessage<MofError>(StrEq("missing.mof: cannot be read")));
}

TEST(Repository, ShapesAClassAsAsked)
{
    const Repository repository({parseMof(twoClasses, "f")});
    const ClassDefinition& port = repository.get("root/varnel", "PORT");

    const CIMClass whole = port.makeClass(false, true, {});
    // The inherited properties come first, and the overriding Name keeps the place that it has in
    // Base.
    EXPECT_THAT(propertyNames(whole), ElementsAre("Name", "Status", "Speed"));
    EXPECT_EQ(whole.getSuperClassName().getString(), "Base");
    EXPECT_TRUE(whole.getProperty(1).isArray() && whole.getProperty(1).getValue().isNull());
    // Port does not repeat [Key] on its Name, so the key must come from the property it overrides.
    EXPECT_TRUE(port.properties[0].isKey);
    // Association is inherited, and Port's Description replaces that of Base instead of adding a
    // third.
    ASSERT_EQ(whole.getQualifierCount(), 2U);
    EXPECT_EQ(whole.getQualifier(1).getValue().toString(), R"(a "port" of ours)");

    // Names match whatever their case, and one that the class lacks is passed over without an
    // error.
    Array<CIMName> listed(1, "speed");
    listed.append("Unknown");
    EXPECT_THAT(propertyNames(port.makeClass(false, false, CIMPropertyList(listed))), ElementsAre("Speed"));
    // A list without names asks for no property, whereas the null list {} asks for all of them.
    EXPECT_THAT(propertyNames(port.makeClass(false, false, CIMPropertyList(Array<CIMName>()))), ElementsAre());
    // With the first flag set, what the class declares itself remains: Status goes, but Name stays
    // because Port overrides it.
    EXPECT_THAT(propertyNames(port.makeClass(true, false, {})), ElementsAre("Name", "Speed"));
    EXPECT_EQ(port.makeClass(false, false, {}).getQualifierCount(), 0U);
}

TEST(Repository, GivesAFreshClassEachTime)
{
    const Repository repository({parseMof(twoClasses, "f")});
    const ClassDefinition& port = *repository.find("Port");
    // Pegasus objects are handles to shared data, so a stored class handed out directly would keep
    // this value and show it to the next caller.
    port.makeClass(false, false, {}).getProperty(0).setValue(String("filled"));
    EXPECT_TRUE(port.makeClass(false, false, {}).getProperty(0).getValue().isNull());
}
