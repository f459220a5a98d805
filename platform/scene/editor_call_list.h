#pragma once
// EditorCallList: calls to public operations of scene objects, authored in content and
// stored with their component; invoking runs them in stored order through reflection, then
// any callbacks added at run time. Content form:
//     [{"target": {"ref": 12}, "method": "StartGame"}, {"target": {"ref": 3}, "method": "SetLevel", "args": [2]}]
// The target is a component or a SceneObject; each call is checked when the content loads
// (method exists, is public, arguments match), so a bad call fails the load, not the click.
#include <string>
#include <vector>

#include "platform/reflect/field_codec.h"
#include "platform/scene/callback_list.h"

namespace platform {

struct EditorCall {
    Ref<Object> target;
    std::string method;
    std::vector<ArgValue> args;
};

class EditorCallList {
public:
    // Runs the stored calls whose targets still exist, then the run-time callbacks.
    void Invoke() const;
    [[nodiscard]] const std::vector<EditorCall>& calls() const { return m_calls; }
    // Adds a stored call; answers false (and adds nothing) when the target has no public
    // method of that name taking these arguments.
    bool AddCall(Object* target, std::string method, std::vector<ArgValue> args = {});
    void ClearCalls() { m_calls.clear(); }
    // Callbacks added from code, invoked after the stored calls.
    CallbackList<>& runtime() { return m_runtime; }
    [[nodiscard]] int Count() const { return static_cast<int>(m_calls.size()) + m_runtime.Count(); }

    // Finds the method a call names; null when there is none.
    static const MethodInfo* Resolve(const Object& target, std::string_view method, const std::vector<ArgValue>& args);

private:
    std::vector<EditorCall> m_calls;
    CallbackList<> m_runtime;
};

template <>
struct FieldCodec<EditorCallList> {
    static const TypeInfo& Type() { return BuiltinType("EditorCallList"); }
    static void Read(EditorCallList& v, const nlohmann::json& j, LoadContext& ctx);
    static void Write(const EditorCallList& v, nlohmann::json& out, StoreContext& ctx);
};

}  // namespace platform
