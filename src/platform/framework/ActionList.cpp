/*
 * Works out the parameters for one run of a list by laying the given values over a copy of the
 * declared ones.
 */
#include "platform/framework/ActionList.h"

#include "platform/engine/Log.h"

namespace mirewind::framework {

std::vector<ActionParameter> ActionList::ParametersForRun(
    const std::vector<ActionParameter>& values, std::string_view listName) const {
    if (!useParameters) {
        if (!values.empty())
            engine::Log::Warning("action list {} does not use parameters; the {} given are ignored",
                                 listName, values.size());
        return {};
    }
    // A copy, so the declared defaults stay as they are for the next run.
    std::vector<ActionParameter> run = parameters;
    for (size_t i = 0; i < values.size(); ++i) {
        // A value without an ID goes by its place: the second one, at index 1, sets the parameter
        // whose effective ID is 1. When two values share an ID, the later one of the right type
        // wins.
        const int id = values[i].EffectiveId(i);
        ActionParameter* declared = nullptr;
        for (size_t j = 0; j < run.size() && !declared; ++j)
            if (run[j].EffectiveId(j) == id)
                declared = &run[j];
        if (!declared) {
            engine::Log::Warning("action list {} has no parameter {}; the value is ignored",
                                 listName, id);
            continue;
        }
        if (!declared->TakeValue(values[i]))
            engine::Log::Warning(
                "action list {}: parameter {} is of type {}, not {}; the value is ignored",
                listName, id, ActionParameter::TypeName(declared->parameterType),
                ActionParameter::TypeName(values[i].parameterType));
    }
    return run;
}

}  // namespace mirewind::framework
