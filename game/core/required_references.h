#pragma once
// Authored references a component cannot work without. A component checks them once (when
// it starts its work); every missing one is reported in a single error that names the
// component's class, the scene file, the object's path in it and the fields, and the
// component then skips that work instead of failing later on an empty reference.
#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/core/engine.h"

struct RequiredReference {
    std::string_view field;
    bool present;
};

// Answers whether every reference is present; otherwise logs one error
// `<Class>: <scene file>: "<object path>": required reference not set: <field>, <field>`
// followed by `; <consequence>` when one is given.
bool CheckRequiredReferences(const GameComponent& component,
                             std::initializer_list<RequiredReference> references,
                             std::string_view consequence = {});

// `<scene file>: "<object path>"` of a component's object ("(template)" outside any scene).
[[nodiscard]] std::string ContentPlace(const GameComponent& component);

// `<Class>: <scene file>: "<object path>": <what>`: the start of a content error about a
// component (what its content got wrong and what the component does instead).
[[nodiscard]] std::string ContentMessage(const GameComponent& component, std::string_view what);
