#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mirewind::engine {

class Asset;
class GameObject;
class Reflected;
class TypeInfo;

// What a field needs from whoever reads scene data: somewhere to report errors, a way to
// resolve object references once every object exists, and the assets by name and kind.
class ReadContext {
  public:
    virtual ~ReadContext() = default;
    virtual void Error(const std::string& path, const std::string& message) = 0;
    // `ref` is a path ("Canvas/Start"), or {"template": "Name"}; null or "" is an empty
    // reference. `assign` answers an error text when the object found does not fit.
    virtual void ResolveObject(const nlohmann::json& ref, const std::string& path,
                               std::function<std::string(GameObject*)> assign) = 0;
    virtual std::shared_ptr<Asset> FindAsset(const TypeInfo& kind, std::string_view name) = 0;
};

// Maps the objects and components of a template to those of its copy while Instantiate copies
// fields: references inside the copied hierarchy point into the copy.
class CopyContext {
  public:
    virtual ~CopyContext() = default;
    virtual GameObject* Map(GameObject* source) = 0;
};

// Reads every member of a JSON object into the registered fields of `target`; unknown
// members and members of the wrong kind are errors. Members named in `skip` are ignored.
void ReadFields(const TypeInfo& type, Reflected& target, const nlohmann::json& j, ReadContext& ctx,
                const std::string& path, std::initializer_list<std::string_view> skip = {});
nlohmann::json WriteFields(const TypeInfo& type, const Reflected& source);
void CopyFields(const TypeInfo& type, const Reflected& source, Reflected& target, CopyContext& ctx);

}  // namespace mirewind::engine
