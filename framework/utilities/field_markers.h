#pragma once
// Field markers read by editors to change how a stored field is shown; the running game
// does not depend on them. Attach with `t.field("guid", &X::guid).marker(ReadOnlyAttribute{})`.
#include "framework/core/engine.h"

// Shown but not editable.
class ReadOnlyAttribute : public Marker {
    KESTREL_CLASS(ReadOnlyAttribute, Marker)
public:
    static void Reflect(TypeBuilder<ReadOnlyAttribute>&) {}
};

// A float vector field edited as a range (x minimum, y maximum; e.g. a sound's loop start
// and end). Fields only, at most one per field; inherited by subclasses.
class VectorRangeAttribute : public Marker {
    KESTREL_CLASS(VectorRangeAttribute, Marker)
public:
    static void Reflect(TypeBuilder<VectorRangeAttribute>&) {}
};

// The same for integer 2D vector fields.
class VectorIntRangeAttribute : public Marker {
    KESTREL_CLASS(VectorIntRangeAttribute, Marker)
public:
    static void Reflect(TypeBuilder<VectorIntRangeAttribute>&) {}
};
