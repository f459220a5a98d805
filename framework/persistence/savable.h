#pragma once
// The contract of a component whose fields the save game keeps. The component derives from
// Kestrel::DependencyBehaviour (its stored `guid` names it in the save document), inherits
// ISavable, and marks each field to keep with SaveFieldAttribute in its Reflect block:
//
//     class Chest : public Kestrel::DependencyBehaviour, public ISavable {
//         KESTREL_CLASS(Chest, Kestrel::DependencyBehaviour)
//     public:
//         static void Reflect(TypeBuilder<Chest>& t) {
//             t.implements<ISavable>();
//             t.field("coins", &Chest::coins).marker(SaveFieldAttribute{});
//         }
//         int coins = 0;
//     };
//
// Saved are the marked fields of the class itself (private ones too) and the marked,
// non-private fields of its bases; a field registered with `.saved()` counts as marked.
// The field's registered name is its key in the document. Keep DependencyBehaviour the
// first base: the save handler reads fields through the component's address.
#include "framework/core/engine.h"

// Marks a component whose marked fields are saved.
class ISavable {
    KESTREL_RECORD(ISavable)
public:
    static void Reflect(TypeBuilder<ISavable>& t) { t.interface(); }
    virtual ~ISavable() = default;
};

// Field marker: this field is part of the save document.
class SaveFieldAttribute : public Marker {
    KESTREL_CLASS(SaveFieldAttribute, Marker)
public:
    static void Reflect(TypeBuilder<SaveFieldAttribute>&) {}
};

// Called on savable components just before their fields are read for a save.
class IOnBeforeSave {
    KESTREL_RECORD(IOnBeforeSave)
public:
    static void Reflect(TypeBuilder<IOnBeforeSave>& t) { t.interface(); }
    virtual ~IOnBeforeSave() = default;
    virtual void OnBeforeSave() = 0;
};

// Called at the end of the frame of a load on every component that implements it (savable
// or not); `noSaveGame` is true when no save document was stored.
class IOnAfterLoad {
    KESTREL_RECORD(IOnAfterLoad)
public:
    static void Reflect(TypeBuilder<IOnAfterLoad>& t) { t.interface(); }
    virtual ~IOnAfterLoad() = default;
    virtual void OnAfterLoad(bool noSaveGame) = 0;
};
