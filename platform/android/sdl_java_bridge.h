#pragma once
// The Java bridge of an SDL2 application on Android, for code that should not see JNI: the
// JNI environment of the calling thread from SDL_AndroidGetJNIEnv() and the activity from
// SDL_AndroidGetActivity() (see JniJavaBridge::FromSdl). Android builds only; defined in the
// `platform_jni` target.
#include <memory>

#include "platform/android/java_bridge.h"

namespace platform {

#ifdef __ANDROID__
// A bridge over the SDL activity, or null (logged) when SDL has no JNI environment or no
// activity. Call from the game's main thread.
[[nodiscard]] std::unique_ptr<JavaBridge> MakeSdlJavaBridge();
#endif

}  // namespace platform
