#pragma once
// Tools for SceneObject hierarchies: recursive layer/tag setting and tag search, a component
// that strips every component from its hierarchy, and two components that only carry
// editor data (MaterialReplacer, Retemplater).
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/engine.h"

// Recursive operations over an object and its descendants, inactive ones included. Each
// visits the object, then each child's whole subtree in child order (depth first). A null
// object does nothing (Find answers null).
class SceneObjectExtensions {
public:
    static void SetLayerRecursively(SceneObject* obj, int newLayer);
    static void SetTagRecursively(SceneObject* obj, const std::string& newTag);
    // `obj` itself when it has the tag, else the first tagged descendant in depth-first
    // order; null when none has it.
    static SceneObject* FindChildByTagRecursively(SceneObject* obj, std::string_view tag);
};

// Strips its hierarchy down to transforms (an editor command).
class RemoveAllComponentsInChildren : public GameComponent {
    KESTREL_CLASS(RemoveAllComponentsInChildren, GameComponent)
public:
    static void Reflect(TypeBuilder<RemoveAllComponentsInChildren>& t);

    // Destroys at once, in reverse hierarchy order, every component of this object and of
    // its active descendants except transforms; this component is among them, so nothing may
    // use it after the call. Objects stay in place. Not from inside a hook of this hierarchy.
    void Execute();
};

// Marks an object whose materials an editor tool replaces; no run-time behaviour.
class MaterialReplacer : public GameComponent {
    KESTREL_CLASS(MaterialReplacer, GameComponent)
public:
    static void Reflect(TypeBuilder<MaterialReplacer>&) {}
};

// Editor data for re-creating objects from a template; no run-time behaviour.
class Retemplater : public GameComponent {
    KESTREL_CLASS(Retemplater, GameComponent)
public:
    static void Reflect(TypeBuilder<Retemplater>& t);

    Ref<SceneObject> template_;                      // stored as "template"
    std::vector<Ref<SceneObject>> objectsToRetemplate;
    bool useChildMode = false;
};
