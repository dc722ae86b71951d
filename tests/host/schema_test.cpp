/*
 * Checks the provider's own MOF files against each other: the classes it declares, the
 * registrations that tell a server what it serves, and the references of its associations. The
 * expectations are derived from the qualifiers of the declared classes, so a new class has to be
 * registered to match and the fixed counts adjusted.
 */
#include "cim_server/layout.h"
#include "cim_server/repository.h"
#include "cim_server/text.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

using namespace Pegasus;
using namespace standin;
using testing::ElementsAre;

namespace {

bool hasQualifier(const MofClass& declared, const CIMName& name)
{
    return std::ranges::any_of(declared.qualifiers, [&](const auto& each) { return each.getName() == name; });
}

std::vector<MofClass> providerClasses()
{
    return readMof(mofFolder() / "Varnel_FC_HBAProvider.mof").classes;
}

} // namespace

TEST(Schema, RegistersEveryClassForWhatItIs)
{
    using Texts = std::vector<std::string>;
    std::map<std::string, Texts> expected;
    for (const MofClass& declared : providerClasses()) {
        EXPECT_TRUE(hasQualifier(declared, "Description")) << declared.place;
        // An association is registered as an instance provider (2) as well as an association
        // provider (3), an indication as 4, and any other class as 2.
        expected[toStd(declared.name)] = hasQualifier(declared, "Association")  ? Texts{"2", "3"}
                                         : hasQualifier(declared, "Indication") ? Texts{"4"}
                                                                                : Texts{"2"};
    }
    // Without a fixed number, two files that both yielded nothing would compare as equal.
    EXPECT_EQ(expected.size(), 48U);

    std::map<std::string, Texts> registered;
    std::set<Texts> ids;
    for (MofInstance& instance : readMof(mofFolder() / "Varnel_FC_HBAProviderR.mof").instances) {
        if (instance.className == "PG_ProviderCapabilities") {
            SCOPED_TRACE(instance.place);
            EXPECT_THAT(instance.values["ProviderModuleName"], ElementsAre("Varnel_FC_HBAProvider"));
            EXPECT_THAT(instance.values["ProviderName"], ElementsAre("Varnel_FC_HBAProvider"));
            EXPECT_THAT(instance.values["Namespaces"], ElementsAre("root/varnel"));
            // The insertion fails for an ID that was seen before, so this demands unique IDs.
            EXPECT_TRUE(ids.insert(instance.values["CapabilityID"]).second);
            registered[instance.values["ClassName"].at(0)] = instance.values["ProviderType"];
        }
    }
    // Comparing whole maps finds a class without registration as well as a registration without
    // class.
    EXPECT_EQ(registered, expected);
}

// A server decides by these references which associations a traversal reaches.
TEST(Schema, AssociationsReferToServedClassesByKeys)
{
    const auto repository = Repository::load(mofFolder());
    const auto served = repository->served(ProviderType::instance);
    const auto associations = repository->served(ProviderType::association);
    EXPECT_EQ(associations.size(), 27U);
    for (const ClassDefinition* association : associations) {
        for (const MofProperty& property : association->properties) {
            if (property.type == CIMTYPE_REFERENCE) {
                SCOPED_TRACE(toStd(association->name) + "." + toStd(property.name));
                EXPECT_TRUE(property.isKey);
                // This compares pointers, so the class must be the very definition that the
                // repository lists as served; an unknown class gives no match.
                EXPECT_THAT(served, testing::Contains(repository->find(property.referenceClass)));
            }
        }
    }
}
