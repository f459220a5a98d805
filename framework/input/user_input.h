#pragma once
// UserInput: the persistent reader of the primary pointer.
#include "framework/core/persistent_behaviour.h"

class UserInput : public PersistentBehaviour<UserInput> {
    KESTREL_CLASS(UserInput, PersistentBehaviour<UserInput>)
public:
    static void Reflect(TypeBuilder<UserInput>&) {}
};
