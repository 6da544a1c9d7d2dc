/*
 * AssignValues settles the entry text from the parameters and Run appends it to a journal shared
 * by the whole process, so AssignValues must come first and tests must clear the journal between
 * cases.
 */
#include "encounters/ApparitionRecord.h"

#include "platform/engine/Registry.h"

namespace mirewind::test {

MW_REGISTER(ApparitionRecord) {}

std::vector<std::string>& ApparitionRecord::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void ApparitionRecord::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    // Starts afresh on each call, so no name lingers from an earlier run; a missing, null or
    // differently typed parameter leaves plain "reached".
    entry_ = "reached";
    const framework::ActionParameter* p = framework::ActionParameter::Find(parameters, 0);
    if (p && p->parameterType == framework::ParameterType::GameObject && p->gameObject)
        entry_ += ":" + p->gameObject->Name();
}

float ApparitionRecord::Run() {
    Journal().push_back(entry_);
    return 0.0f;
}

}  // namespace mirewind::test
