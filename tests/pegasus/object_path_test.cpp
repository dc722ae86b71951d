/*
 * Checks how object paths are parsed, put in order, compared and written back. Some tests parse
 * text and look at the result or the exception, others build a path from its parts or set one part
 * of it, and both ways are held to the same rules. Keys are sorted by name without regard to case,
 * even inside a reference that is itself a key's value. What breaks the syntax ends in
 * MalformedObjectNameException.
 */
#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/Exception.h>

#include <gtest/gtest.h>

using namespace Pegasus;

TEST(CIMObjectPath, SortsKeysWhenItParses)
{
    // By bytes, "ObjectManagerName" would come before "name"; here it comes after. Keys that
    // differ only in case, as k and K, are both kept in the order given.
    const std::pair<const char*, const char*> cases[] = {
        {"C", "C"},
        {"root/varnel:C", "root/varnel:C"},
        {R"(//1.2.3.4:5988/a/b:C.k="x:/y.z,=")", R"(//1.2.3.4:5988/a/b:C.k="x:/y.z,=")"},
        {R"(C.ObjectManagerName="",name=-1,B=true)", R"(C.B=true,name=-1,ObjectManagerName="")"},
        {R"(C.k="2",a="\\\"",K="1")", R"(C.a="\\\"",k="2",K="1")"},
        {R"(A.r="C.b=\"1\",a=\"\\\\\"")", R"(A.r="C.a=\"\\\\\",b=\"1\"")"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CIMObjectPath(text).toString(), expected);
    }
}

TEST(CIMObjectPath, TellsKeyTypesFromTheirText)
{
    // A quoted value is a reference only if it parses as a path with keys. "ns:Class" has no keys
    // and "a=b" no class, so both stay strings.
    const std::pair<const char*, CIMKeyBinding::Type> cases[] = {
        {"FALSE", CIMKeyBinding::BOOLEAN},   {"12", CIMKeyBinding::NUMERIC},
        {R"("12")", CIMKeyBinding::STRING},  {R"("ns:Class")", CIMKeyBinding::STRING},
        {R"("a=b")", CIMKeyBinding::STRING}, {R"("C.k=\"v\"")", CIMKeyBinding::REFERENCE},
    };
    for (const auto& [value, type] : cases) {
        EXPECT_EQ(CIMObjectPath(String("C.k=") + value).getKeyBindings()[0].getType(), type) << value;
    }
}

TEST(CIMObjectPath, RefusesTextThatIsNoPath)
{
    for (const char* text : {"", "a b", "C.", "C.k", "C.k=", "C.k=v", "C.k=1,", "C.k=\"v", "C.k=\"v\\", R"(C.k="\n")",
                             "C.k=\"v\"x", "C.=1", ":C", "ns:", "//host", "//host/C", "//a b/ns:C"}) {
        EXPECT_THROW(CIMObjectPath{text}, MalformedObjectNameException) << text;
    }
}

TEST(CIMObjectPath, SortsAndChecksKeysWhenTheyAreSet)
{
    Array<CIMKeyBinding> keys;
    // The same text twice: as a reference its keys are sorted, as a string it is left alone. The
    // caller's array is not changed by it.
    keys.append({"Dependent", R"(C.b="1",A="2")", CIMKeyBinding::REFERENCE});
    keys.append({"antecedent", R"(C.b="1",A="2")", CIMKeyBinding::STRING});
    CIMObjectPath path("host", "ns", "Link", keys);
    EXPECT_EQ(path.toString(), R"(//host/ns:Link.antecedent="C.b=\"1\",A=\"2\"",Dependent="C.A=\"2\",b=\"1\"")");
    EXPECT_EQ(keys[0].getValue(), R"(C.b="1",A="2")");

    keys.append({"Third", "no path", CIMKeyBinding::REFERENCE});
    EXPECT_THROW(path.setKeyBindings(keys), MalformedObjectNameException);
}

TEST(CIMObjectPath, TakesOnlyNamesAndAddressesAsHosts)
{
    CIMObjectPath path;
    for (const char* host : {"", "my_host", "7abc", "1.2.3.4:5988", "a-b.example"}) {
        path.setHost(host);
        EXPECT_EQ(path.getHost(), host);
    }
    for (const char* host : {"<unknown>", "1.2.3.4.5.6", "300.1.1.1", "a b", "a..b", "host:", "host:65536"}) {
        EXPECT_THROW(path.setHost(host), MalformedObjectNameException) << host;
        EXPECT_THROW(CIMObjectPath(host, "ns", "C", {}), MalformedObjectNameException) << host;
    }
}

TEST(CIMObjectPath, IgnoresCaseInNamesButNotInValues)
{
    const CIMObjectPath path(R"(//h/ns:A.r="C.k=\"v\"",s="v")");
    EXPECT_TRUE(path == CIMObjectPath(R"(//H/NS:a.S="v",R="c.K=\"v\"")"));
    // Each differs from the path in one respect: the host, a value inside the reference, a plain
    // value, a key left out.
    for (const char* other : {R"(ns:A.r="C.k=\"v\"",s="v")", R"(//h/ns:A.r="C.k=\"V\"",s="v")",
                              R"(//h/ns:A.r="C.k=\"v\"",s="V")", R"(//h/ns:A.r="C.k=\"v\"")"}) {
        EXPECT_FALSE(path == CIMObjectPath(other)) << other;
    }
}
