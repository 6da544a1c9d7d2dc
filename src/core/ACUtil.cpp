/*
 * Forwards typed reads and writes of game variables to the Variables service of the current
 * Runtime, and builds the increase helpers on top of them. It holds no state of its own, so a
 * Runtime must be current whenever one of these is called. The block at the end registers the same
 * functions under text names.
 */
#include "core/ACUtil.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/StaticBuilder.h"
#include "platform/framework/GameVariable.h"
#include "platform/framework/Variables.h"

namespace mirewind {

namespace {

// Looked up on every call instead of being kept, so that a change of the current Runtime leaves no
// stale reference behind.
framework::Variables& Vars() {
    return engine::Runtime::Current().Service<framework::Variables>();
}

}  // namespace

int ACUtil::GetGlobalInt(int id) {
    return Vars().GetGlobalInt(id);
}

bool ACUtil::GetGlobalBool(int id) {
    return Vars().GetGlobalBool(id);
}

std::string ACUtil::GetGlobalString(int id) {
    return Vars().GetGlobalString(id, 0);
}

void ACUtil::SetGlobalInt(int id, int value) {
    Vars().SetGlobalInt(id, value);
}

void ACUtil::SetGlobalBool(int id, bool value) {
    Vars().SetGlobalBool(id, value);
}

void ACUtil::SetGlobalString(int id, const std::string& value) {
    Vars().SetGlobalString(id, value, 0);
}

int ACUtil::GetLocalInt(int id) {
    return Vars().GetLocalInt(id);
}

bool ACUtil::GetLocalBool(int id) {
    return Vars().GetLocalBool(id);
}

// Language number 0, as for the global strings; SetLocalString writes the same one.
std::string ACUtil::GetLocalString(int id) {
    return Vars().GetLocalString(id, 0);
}

void ACUtil::SetLocalInt(int id, int value) {
    Vars().SetLocalInt(id, value);
}

void ACUtil::SetLocalBool(int id, bool value) {
    Vars().SetLocalBool(id, value);
}

void ACUtil::SetLocalString(int id, const std::string& value) {
    Vars().SetLocalString(id, value, 0);
}

// A read followed by a separate write, not one atomic step. SaturatingAdd stands in for a plain +,
// whose overflow on int would be undefined. A negative value subtracts, and nothing stops at zero:
// 3 increased by -5 stores -2.
void ACUtil::IncreaseGlobalVar(int id, int value) {
    SetGlobalInt(id, framework::GameVariable::SaturatingAdd(GetGlobalInt(id), value));
}

void ACUtil::IncreaseLocalVar(int id, int value) {
    SetLocalInt(id, framework::GameVariable::SaturatingAdd(GetLocalInt(id), value));
}

void ACUtil::IncreasePremiumCoin(int value) {
    IncreaseGlobalVar(GVAR_INVENTORY_PREMIUM, value);
}

// With variable 6 at 25, a value of 10 stores 35.
void ACUtil::IncreaseCoin(int value) {
    IncreaseGlobalVar(GVAR_INVENTORY_COIN, value);
}

void ACUtil::IncreaseAmmo(int value) {
    IncreaseGlobalVar(GVAR_INVENTORY_AMMO, value);
}

// The names are plain strings, independent of the C++ identifiers: renaming a method does not
// rename its operation, and a new method can be found by name only once it is added here.
MW_REGISTER_STATICS(ACUtil) {
    type.Operation("GetGlobalInt", &ACUtil::GetGlobalInt)
        .Operation("GetGlobalBool", &ACUtil::GetGlobalBool)
        .Operation("GetGlobalString", &ACUtil::GetGlobalString)
        .Operation("SetGlobalInt", &ACUtil::SetGlobalInt)
        .Operation("SetGlobalBool", &ACUtil::SetGlobalBool)
        .Operation("SetGlobalString", &ACUtil::SetGlobalString)
        .Operation("GetLocalInt", &ACUtil::GetLocalInt)
        .Operation("GetLocalBool", &ACUtil::GetLocalBool)
        .Operation("GetLocalString", &ACUtil::GetLocalString)
        .Operation("SetLocalInt", &ACUtil::SetLocalInt)
        .Operation("SetLocalBool", &ACUtil::SetLocalBool)
        .Operation("SetLocalString", &ACUtil::SetLocalString)
        .Operation("IncreaseGlobalVar", &ACUtil::IncreaseGlobalVar)
        .Operation("IncreaseLocalVar", &ACUtil::IncreaseLocalVar)
        .Operation("IncreasePremiumCoin", &ACUtil::IncreasePremiumCoin)
        .Operation("IncreaseCoin", &ACUtil::IncreaseCoin)
        .Operation("IncreaseAmmo", &ACUtil::IncreaseAmmo);
}

}  // namespace mirewind
