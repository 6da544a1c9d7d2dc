/*
 * Folds the world into one 64-bit number by walking scenes, their objects and components depth
 * first, then the global variables. All pieces go through a single Hasher in sequence, so the
 * order of the walk is part of the result: adding, removing or moving a step changes the hashes.
 */
#include "app/WorldStateHash.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeInfo.h"
#include "platform/framework/LocalVariables.h"
#include "platform/framework/Variables.h"

namespace mirewind {

namespace {

// FNV-1a over bytes, with a separator after each piece so that pieces cannot run together.
class Hasher {
  public:
    void Add(std::string_view text) {
        for (char c : text)
            Byte(static_cast<unsigned char>(c));
        // Without the separator "ab", "c" and "a", "bc" would feed the same bytes. 0xff does not
        // occur in valid UTF-8.
        Byte(0xff);
    }
    // Hashes the object's raw memory, so T should be trivially copyable and without padding.
    // Floats count bit by bit: 0.0 and -0.0 differ.
    template <typename T>
    void Bits(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes)
            Byte(b);
    }
    std::uint64_t Value() const { return hash_; }

  private:
    void Byte(unsigned char b) {
        hash_ ^= b;
        hash_ *= 1099511628211ull;
    }
    std::uint64_t hash_ = 14695981039346656037ull;
};

// Where content is fetched from (the loopback server's port changes with every run) is no
// game state: a URL's host and port are left out.
std::string WithoutHosts(std::string text) {
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        const size_t end = text.find('/', at + 3);
        text.erase(at + 3, (end == std::string::npos ? text.size() : end) - (at + 3));
    }
    return text;
}

void AddVariable(Hasher& h, const framework::GameVariable& v) {
    h.Bits(v.id);
    h.Bits(static_cast<int>(v.type));
    h.Bits(v.GetInteger());
    h.Bits(v.GetFloat());
    for (const auto& text : v.Texts())
        h.Add(WithoutHosts(text));
}

// A destroyed object is skipped together with everything below it.
void AddObject(Hasher& h, const engine::GameObject& o) {
    if (o.IsDestroyed())
        return;
    h.Add(o.Name());
    h.Add(o.Tag());
    h.Bits(o.Layer());
    h.Bits(o.ActiveSelf());
    const engine::Transform& t = o.transform();
    h.Bits(t.LocalPosition());
    h.Bits(t.LocalRotation());
    h.Bits(t.LocalScale());
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed())
            continue;
        h.Add(c->Type().Name());
        h.Bits(c->Enabled());
        // Goes from the component's own type up through its bases, so inherited fields count too.
        for (const engine::TypeInfo* type = &c->Type(); type; type = type->Base())
            for (const auto& field : type->Fields())
                h.Add(WithoutHosts(field.write(*c).dump()));
    }
    // The count tells a child from a following sibling, which would otherwise feed the same
    // sequence.
    h.Bits(o.Children().size());
    for (const auto& child : o.Children())
        AddObject(h, *child);
}

void AddScene(Hasher& h, const engine::Scene& scene) {
    h.Add(scene.Name());
    // A scene without local variables adds nothing here.
    if (const auto* locals = scene.FindData<framework::LocalVariables>())
        for (const auto& [id, v] : locals->All())
            AddVariable(h, v);
    for (const auto& root : scene.Roots())
        AddObject(h, *root);
}

}  // namespace

std::uint64_t WorldStateHash::Of(engine::Runtime& runtime) {
    Hasher h;
    engine::World& world = runtime.GetWorld();
    for (const auto& scene : world.Scenes())
        AddScene(h, *scene);
    AddScene(h, world.KeptScene());
    if (auto* variables = runtime.FindService<framework::Variables>())
        for (const auto& [id, v] : variables->Globals())
            AddVariable(h, v);
    return h.Value();
}

}  // namespace mirewind
