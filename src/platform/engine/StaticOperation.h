#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace mirewind::engine {

// An operation of a class that is no component: the helpers of game code (variables by ID,
// the record's list codec, the progress record's entry points) that scene data, tools and
// scenarios call by "Owner.Name". Arguments and the result go as scene files write values.
struct StaticOperationInfo {
    std::string owner;
    std::string name;
    // What each argument must be, for messages ("int", "list of string", "string or null").
    std::vector<std::string> arguments;
    // What the operation answers; empty when it answers nothing.
    std::string result;
    // Reads the arguments (as many as `arguments`, checked by the caller), calls the
    // operation and answers its result (null when it answers nothing). An argument that does
    // not fit answers false with `error`; what the operation throws goes to the caller.
    std::function<bool(const nlohmann::json& arguments, nlohmann::json& result, std::string& error)>
        call;
};

}  // namespace mirewind::engine
