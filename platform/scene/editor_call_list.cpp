/*
 * Checks, runs, loads and stores method calls authored in content. Resolve matches a call's name
 * and arguments against the reflected methods of the target's class and its bases. AddCall uses it
 * to refuse a call that fits nothing, and Invoke repeats it on every run, because an EditorCall
 * keeps the method's name and not its MethodInfo. Read builds its list through AddCall, so loaded
 * calls pass the same check; Write puts out the stored calls but not the run-time callbacks.
 */
#include "platform/scene/editor_call_list.h"

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {
// Int64, UInt32 and enums take an int, the one integer type Read produces. Single and Double take
// an int as well, so a plain 2 in content fits them. A null object has no type to compare and is
// accepted.
bool ArgMatches(const TypeInfo& param, const ArgValue& a) {
    const std::string& n = param.name();
    if (param.kind() == TypeKind::Enum) return std::holds_alternative<int>(a);
    if (n == "Boolean") return std::holds_alternative<bool>(a);
    if (n == "Int32" || n == "Int64" || n == "UInt32") return std::holds_alternative<int>(a);
    if (n == "Single" || n == "Double") return std::holds_alternative<float>(a) || std::holds_alternative<int>(a);
    if (n == "String") return std::holds_alternative<std::string>(a);
    if (const Object* const* o = std::get_if<Object*>(&a)) return !*o || param.IsAssignableFrom((*o)->GetType());
    return false;
}
}  // namespace

// Searches from the target's own class up through its bases and takes the first fit, not the
// closest: given the argument 2, SetLevel(float) in the derived class wins over SetLevel(int) in
// its base.
const MethodInfo* EditorCallList::Resolve(const Object& target, std::string_view method, const std::vector<ArgValue>& args) {
    for (const TypeInfo* t = &target.GetType(); t; t = t->base())
        for (const MethodInfo& m : t->methods()) {
            if (m.name != method || !m.isPublic || m.isStatic || m.parameters.size() != args.size()) continue;
            bool ok = true;
            for (std::size_t i = 0; i < args.size() && ok; ++i) ok = ArgMatches(*m.parameters[i], args[i]);
            if (ok) return &m;
        }
    return nullptr;
}

bool EditorCallList::AddCall(Object* target, std::string method, std::vector<ArgValue> args) {
    if (!target || !Resolve(*target, method, args)) return false;
    m_calls.push_back(EditorCall{Ref<Object>(target), std::move(method), std::move(args)});
    return true;
}

void EditorCallList::Invoke() const {
    for (const EditorCall& c : m_calls) {
        Object* t = c.target.get();
        // Tested at each call, since an earlier call in this loop may have destroyed the target or
        // requested it.
        if (!t || t->IsDestroyRequested()) continue;
        if (const MethodInfo* m = Resolve(*t, c.method, c.args)) m->invoke(t, c.args);
    }
    m_runtime.Invoke();
}

void FieldCodec<EditorCallList>::Read(EditorCallList& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected a list of calls");
    // Filled apart and assigned last, so v keeps its old calls if the load breaks off. That
    // assignment also drops v's run-time callbacks, as the new list has none.
    EditorCallList out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope s(ctx, std::to_string(i));
        const nlohmann::json& c = j[i];
        if (!c.is_object() || !c.contains("target") || !c.contains("method") || !c["method"].is_string())
            ctx.Fail("a call needs \"target\" and \"method\"");
        Object* target;
        {
            LoadContext::Scope st(ctx, "target");
            target = ctx.ResolveReference(c["target"], TypeOf<Object>());
        }
        if (!target) ctx.Fail("the call's target is empty");
        std::vector<ArgValue> args;
        if (c.contains("args")) {
            LoadContext::Scope sa(ctx, "args");
            if (!c["args"].is_array()) ctx.Fail("expected a list of arguments");
            for (const auto& a : c["args"]) {
                // Integers are tested before is_number, which is true for them too: 2 becomes an
                // int and 2.0 a float, which an Int32 parameter then refuses.
                if (a.is_boolean()) args.emplace_back(a.get<bool>());
                else if (a.is_number_integer()) args.emplace_back(a.get<int>());
                else if (a.is_number()) args.emplace_back(a.get<float>());
                else if (a.is_string()) args.emplace_back(a.get<std::string>());
                else if (a.is_object() || a.is_null()) args.emplace_back(ctx.ResolveReference(a, TypeOf<Object>()));
                else ctx.Fail("unsupported argument");
            }
        }
        const std::string method = c["method"].get<std::string>();
        if (!out.AddCall(target, method, args))
            ctx.Fail(target->GetType().name() + " has no public method " + method + " taking these arguments");
    }
    v = std::move(out);
}

void FieldCodec<EditorCallList>::Write(const EditorCallList& v, nlohmann::json& out, StoreContext& ctx) {
    out = nlohmann::json::array();
    for (const EditorCall& c : v.calls()) {
        nlohmann::json call{{"target", ctx.ReferenceTo(c.target.get())}, {"method", c.method}};
        nlohmann::json args = nlohmann::json::array();
        for (const ArgValue& a : c.args) {
            std::visit([&](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, Object*>) args.push_back(ctx.ReferenceTo(x));
                else if constexpr (std::is_same_v<X, std::monostate> || std::is_same_v<X, void*>) args.push_back(nullptr);
                else args.push_back(x);
            }, a);
        }
        // Read takes a missing "args" as no arguments.
        if (!args.empty()) call["args"] = std::move(args);
        out.push_back(std::move(call));
    }
}

}  // namespace platform
