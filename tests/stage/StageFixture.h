#pragma once

#include <initializer_list>
#include <string>

#include "platform/engine/EngineFixture.h"

namespace mirewind::test {

// The game's globals asset, in small: integer globals of the given IDs, all starting at 0.
inline std::string IntegerGlobals(std::initializer_list<int> ids) {
    std::string text =
        R"({"type": "GlobalVariablesAsset", "name": "GlobalVariables", "variables": [)";
    const char* separator = "";
    for (int id : ids) {
        text += separator;
        text +=
            R"({"id": )" + std::to_string(id) + R"(, "label": "", "type": "Integer", "value": 0})";
        separator = ", ";
    }
    return text + "]}";
}

// Integer locals of the given IDs, starting at 0, as the "variables" member of a scene file.
inline std::string IntegerLocals(std::initializer_list<int> ids) {
    std::string text = R"("variables": [)";
    const char* separator = "";
    for (int id : ids) {
        text += separator;
        text +=
            R"({"id": )" + std::to_string(id) + R"(, "label": "", "type": "Integer", "value": 0})";
        separator = ", ";
    }
    return text + "]";
}

}  // namespace mirewind::test
