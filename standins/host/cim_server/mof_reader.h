// Reads the part of MOF (DSP0004) that this project's files use: classes with qualifiers and properties, and instances.
#pragma once

#include "cim_server/mof_lexer.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/CIMProperty.h>
#include <Pegasus/Common/CIMQualifier.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace standin {

struct MofProperty {
    Pegasus::CIMName name;
    Pegasus::CIMType type;
    bool isArray;
    Pegasus::CIMName referenceClass;
    bool isKey;
    std::string place;
};

struct MofClass {
    Pegasus::CIMName name;
    Pegasus::CIMName superClass;
    std::vector<Pegasus::CIMQualifier> qualifiers;
    std::vector<MofProperty> properties;
    std::string place;
};

struct MofInstance {
    Pegasus::CIMName className;
    /// The text of each property's items: one for a scalar, none for NULL.
    std::map<std::string, std::vector<std::string>> values;
    std::string place;
};

struct MofFile {
    std::vector<MofClass> classes;
    std::vector<MofInstance> instances;
};

/// Both throw MofError.
MofFile parseMof(std::string_view text, const std::string& fileName);
MofFile readMof(const std::filesystem::path& file);

} // namespace standin
