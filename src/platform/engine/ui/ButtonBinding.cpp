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
    switch (argumentKind) {
        case ButtonArgument::None:
            return {};
        case ButtonArgument::Int:
            return intArgument;
        case ButtonArgument::Float:
            return floatArgument;
        case ButtonArgument::Bool:
            return boolArgument;
        case ButtonArgument::String:
            return stringArgument;
        case ButtonArgument::Object:
            return objectArgument;
    }
    return {};
}

}  // namespace mirewind::engine
