#pragma once
// Content form of platform::AnimationCurve, so curves can be stored fields (a sound's fade
// shape). A curve is a list of keys, each [time, value], [time, value, inTangent, outTangent]
// or {"time": t, "value": v, "inTangent": a, "outTangent": b} (tangents default to 0), e.g.
//     "fadeSignature": [[0, 0, 0, 1], [1, 1, 1, 0]]
#include <nlohmann/json_fwd.hpp>

#include "platform/reflect/field_codec.h"
#include "platform/tween/animation_curve.h"

namespace platform {

template <>
struct FieldCodec<AnimationCurve> {
    static const TypeInfo& Type() { return BuiltinType("AnimationCurve"); }
    // Fails with the key's location for anything but the forms above.
    static void Read(AnimationCurve& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const AnimationCurve& v, nlohmann::json& out, StoreContext&);
};

}  // namespace platform
