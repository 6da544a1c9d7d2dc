#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"

namespace mirewind::engine {

// A set of the 32 layers, one bit each, as ray casts filter by it. Layers 0, 1, 2, 4 and 5
// carry the engine's names; game code names its own layers once at start-up.
class LayerMask {
  public:
    static constexpr int kLayerCount = 32;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t bits) : bits_(bits) {}

    static constexpr LayerMask Nothing() { return LayerMask(0u); }
    static constexpr LayerMask Everything() { return LayerMask(~0u); }
    // What a cast searches when the caller names no mask: every layer but Ignore Raycast.
    static constexpr LayerMask DefaultRaycastLayers() {
        return LayerMask(~(1u << Layers::IgnoreRaycast));
    }
    static constexpr LayerMask Of(int layer) {
        return layer >= 0 && layer < kLayerCount ? LayerMask(1u << layer) : LayerMask();
    }
    // The layers named; an unknown name is logged and left out.
    static LayerMask FromNames(std::initializer_list<std::string_view> names);

    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && (bits_ >> layer & 1u) != 0;
    }
    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(bits_ | o.bits_); }
    constexpr LayerMask operator&(LayerMask o) const { return LayerMask(bits_ & o.bits_); }
    constexpr LayerMask operator~() const { return LayerMask(~bits_); }
    constexpr bool operator==(const LayerMask&) const = default;

    // The layer of that name, or -1.
    static int NameToLayer(std::string_view name);
    // The layer's name, or "" for a layer nobody named.
    static std::string LayerToName(int layer);
    // Names a game layer. A layer keeps its first name: naming a named layer again with
    // another name, or giving a name that another layer has, logs an error and answers false.
    static bool NameLayer(int layer, std::string name);

  private:
    std::uint32_t bits_ = 0;
};

// In scene data a mask is a number (the bits, -1 for every layer), a layer name, or a list of
// layer names and numbers.
template <>
struct FieldTraits<LayerMask> {
    static constexpr FieldKind kKind = FieldKind::Int;
    static std::string Name() { return "layer mask"; }
    static void Read(LayerMask& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path);
    static nlohmann::json Write(const LayerMask& v) { return v.Bits(); }
    static void Copy(const LayerMask& s, LayerMask& d, CopyContext&) { d = s; }
};

}  // namespace mirewind::engine
