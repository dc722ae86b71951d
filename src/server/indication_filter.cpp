#include "server/classes.h"

namespace Pegasus {

Varnel_FC_IndicationFilter::Varnel_FC_IndicationFilter(const CIMOMHandle& cimom)
    : ProcessWideClass(cimom, className, "Name")
{
    build("Varnel_FC_IndicationFilter::buildVarnelFCIndicationFilterInstances", [this](const LocalHost& host) {
        const String query = "SELECT * FROM Varnel_Indications";
        addHosted(host, {
                            keyProperty("Name", query),
                            {"SourceNamespace", g_namespaceName},
                            {"QueryLanguage", "WQL"},
                            {"Query", query},
                        });
    });
}

const Varnel_FC_IndicationFilter& getIndicationFilterProvider(const CIMOMHandle& cimom)
{
    static const Varnel_FC_IndicationFilter object(cimom);
    return object;
}

} // namespace Pegasus
