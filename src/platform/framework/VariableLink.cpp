/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "platform/framework/VariableLink.h"

namespace mirewind::framework {

VariableLink::~VariableLink() = default;

}  // namespace mirewind::framework
