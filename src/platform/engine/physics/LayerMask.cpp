/*
 * Keeps the table of layer names and turns names and scene data into masks. The table is shared by
 * the whole program: NameLayer fills its free slots, and the lookups and the scene reader go
 * through it. A game layer must therefore be named before a mask that uses its name is read, or
 * the name counts as unknown.
 */
#include "platform/engine/physics/LayerMask.h"

#include <array>

#include "platform/engine/Log.h"

namespace mirewind::engine {

namespace {

// Built on the first call, so it is ready even for code that runs during static initialisation. An
// empty string marks a layer without a name.
std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names = [] {
        std::array<std::string, LayerMask::kLayerCount> n;
        n[Layers::Default] = "Default";
        n[Layers::TransparentFX] = "TransparentFX";
        n[Layers::IgnoreRaycast] = "Ignore Raycast";
        n[Layers::Water] = "Water";
        n[Layers::UI] = "UI";
        return n;
    }();
    return names;
}

// One layer named by a number or a name; false when it names none.
bool ReadLayer(const nlohmann::json& j, int& layer) {
    if (j.is_number_integer() && fields::IntegerIn(j, 0, LayerMask::kLayerCount - 1)) {
        layer = j.get<int>();
        return true;
    }
    if (j.is_string()) {
        layer = LayerMask::NameToLayer(j.get<std::string>());
        return layer >= 0;
    }
    return false;
}

}  // namespace

LayerMask LayerMask::FromNames(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (auto name : names) {
        int layer = NameToLayer(name);
        if (layer < 0)
            Log::Warning("layer mask: no layer is named \"{}\"", name);
        else
            mask = mask | Of(layer);
    }
    return mask;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty())
        return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        return {};
    return Names()[static_cast<size_t>(layer)];
}

bool LayerMask::NameLayer(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount || name.empty()) {
        Log::Error("layer {} cannot be named \"{}\"", layer, name);
        return false;
    }
    auto& slot = Names()[static_cast<size_t>(layer)];
    // Tested before the slot counts as taken, so that repeating the same naming succeeds quietly.
    if (slot == name)
        return true;
    if (!slot.empty()) {
        Log::Error("layer {} is already named \"{}\"", layer, slot);
        return false;
    }
    // Names stay unique, since NameToLayer stops at the first match and a second layer of that
    // name could not be found.
    if (int other = NameToLayer(name); other >= 0) {
        Log::Error("layer name \"{}\" already belongs to layer {}", name, other);
        return false;
    }
    slot = std::move(name);
    return true;
}

// On an error `v` keeps the value it had.
void FieldTraits<LayerMask>::Read(LayerMask& v, const nlohmann::json& j, ReadContext& ctx,
                                  const std::string& path) {
    if (j.is_number_integer()) {
        // A bare number is the bits themselves, not a layer: 5 means layers 0 and 2, while the
        // list [5] means layer 5 alone. The value is read as 64 bits wide because 4294967295 does
        // not fit a signed 32-bit integer.
        if (fields::IntegerIn(j, -1, 0xffffffffLL)) {
            v = j.get<std::int64_t>() == -1
                    ? LayerMask::Everything()
                    : LayerMask(static_cast<std::uint32_t>(j.get<std::int64_t>()));
            return;
        }
        ctx.Error(path, "a layer mask number is from -1 to 4294967295: " + fields::Describe(j));
        return;
    }
    if (j.is_string()) {
        int layer = -1;
        if (ReadLayer(j, layer))
            v = LayerMask::Of(layer);
        else
            ctx.Error(path, "no layer is named " + fields::Describe(j));
        return;
    }
    if (j.is_array()) {
        // Gathered apart from `v`, so that one bad entry leaves the old mask whole. The loop still
        // goes on after it, to report the other bad entries too. An empty list is valid and gives
        // a mask without layers.
        LayerMask mask;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            int layer = -1;
            if (ReadLayer(j[i], layer)) {
                mask = mask | LayerMask::Of(layer);
                continue;
            }
            ok = false;
            ctx.Error(fields::Child(path, i),
                      "not a layer name or a layer number from 0 to 31: " + fields::Describe(j[i]));
        }
        if (ok)
            v = mask;
        return;
    }
    fields::Expected(ctx, path, "a layer mask (a number, a layer name or a list of them)", j);
}

}  // namespace mirewind::engine
