#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mirewind {

class ScenarioContext;
struct ScenarioVerb;

// One step of a scenario file: an object with one verb member ("press", "expect", ...) and
// the members that verb takes. A step is checked whole when the file is read, so a typo is
// reported before anything runs.
class ScenarioStep {
  public:
    enum class Result {
        Done,    // an action step that was carried out
        Passed,  // an expectation that held
        Failed,  // an expectation that did not hold; the scenario goes on
        Broken,  // an action step that could not be carried out; the scenario stops
    };
    struct Outcome {
        Result result = Result::Done;
        std::string message;
    };

    // The step, or nullopt with `error` saying what is wrong with it.
    static std::optional<ScenarioStep> Parse(const nlohmann::json& step, std::string& error);

    // The JSON on one line, cut to about `limit` characters, for failure lines.
    static std::string Brief(const nlohmann::json& json, size_t limit = 80);

    const nlohmann::json& Json() const { return json_; }
    // The step's "label", or nullptr when it has none.
    const std::string* Label() const;
    bool IsExpectation() const;
    Outcome Run(ScenarioContext& context) const;

  private:
    ScenarioStep(const ScenarioVerb& verb, nlohmann::json json)
        : verb_(&verb), json_(std::move(json)) {}

    const ScenarioVerb* verb_;
    nlohmann::json json_;
};

}  // namespace mirewind
