/*
 * Writes one line per run to a process-wide journal: AssignValues builds the line from the label
 * and the list's parameter, and Run, called after it, appends it.
 */
#include "rewards/DoorTestRecord.h"

#include "platform/engine/Registry.h"

namespace mirewind::test {

MW_REGISTER(DoorTestRecord) {
    type.Field("label", &DoorTestRecord::label).Field("parameterID", &DoorTestRecord::parameterID);
}

std::vector<std::string>& DoorTestRecord::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void DoorTestRecord::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    entry_ = label;
    const framework::ActionParameter* p = framework::ActionParameter::Find(parameters, parameterID);
    // A parameter that isn't found leaves the bare label, already stored above, as the entry.
    if (!p)
        return;
    if (p->parameterType == framework::ParameterType::GameObject)
        entry_ += ":" + (p->gameObject ? p->gameObject->Name() : std::string("(none)"));
    else
        entry_ += ":" + p->stringValue;
}

float DoorTestRecord::Run() {
    Journal().push_back(entry_);
    return 0.0f;
}

}  // namespace mirewind::test
