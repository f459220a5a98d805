#pragma once
// HapticFeedbackController: the persistent service that vibrates the phone.
#include "framework/core/persistent_behaviour.h"

class HapticFeedbackController : public PersistentBehaviour<HapticFeedbackController> {
    KESTREL_CLASS(HapticFeedbackController, PersistentBehaviour<HapticFeedbackController>)
public:
    static void Reflect(TypeBuilder<HapticFeedbackController>&) {}
};
