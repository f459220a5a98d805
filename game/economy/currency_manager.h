#pragma once
// CurrencyManager: the persistent service that holds the player's money.
#include "framework/core/persistent_behaviour.h"

class CurrencyManager : public PersistentBehaviour<CurrencyManager> {
    KESTREL_CLASS(CurrencyManager, PersistentBehaviour<CurrencyManager>)
public:
    static void Reflect(TypeBuilder<CurrencyManager>&) {}
};
