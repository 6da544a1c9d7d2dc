/*
 * Turns a click binding into the one value sent along with its operation. Argument passes the
 * binding's fields to the static MakeArgument, which returns the one the kind picks and ignores
 * the rest.
 */
#include "platform/engine/ui/ButtonBinding.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(ButtonBinding) {
    type.Field("target", &ButtonBinding::target)
        .Field("operation", &ButtonBinding::operation)
        .Field("argumentKind", &ButtonBinding::argumentKind)
        .Field("intArgument", &ButtonBinding::intArgument)
        .Field("floatArgument", &ButtonBinding::floatArgument)
        .Field("boolArgument", &ButtonBinding::boolArgument)
        .Field("stringArgument", &ButtonBinding::stringArgument)
        .Field("objectArgument", &ButtonBinding::objectArgument);
}

Value ButtonBinding::Argument() const {
    return MakeArgument(argumentKind, intArgument, floatArgument, boolArgument, stringArgument,
                        objectArgument);
}

Value ButtonBinding::MakeArgument(ButtonArgument kind, int intValue, float floatValue,
                                  bool boolValue, const std::string& stringValue,
                                  const Ref<GameObject>& objectValue) {
    // With kind Int, an int of 3 and a string "a", the result is 3; None gives a default Value.
    // There is no default case, so a compiler can warn when a new kind is not handled.
    switch (kind) {
        case ButtonArgument::None:
            return {};
        case ButtonArgument::Int:
            return intValue;
        case ButtonArgument::Float:
            return floatValue;
        case ButtonArgument::Bool:
            return boolValue;
        case ButtonArgument::String:
            return stringValue;
        case ButtonArgument::Object:
            return objectValue;
    }
    // Reached only when `kind` holds a number outside the enum, which then acts like None.
    return {};
}

}  // namespace mirewind::engine
