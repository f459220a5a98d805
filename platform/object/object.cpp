/*
 * Creates each object's anchor and frees it once, when both the object and the last Ref to it are
 * gone.
 */
#include "platform/object/object.h"

namespace platform {
namespace {
std::uint64_t g_nextInstanceId = 1;
}

namespace detail {
void ReleaseAnchor(Anchor* a) noexcept {
    if (--a->refs == 0 && a->target == nullptr) delete a;
}
}  // namespace detail

Object::Object() : m_anchor(new detail::Anchor{this, 0}), m_instanceId(g_nextInstanceId++) {}

Object::~Object() {
    m_anchor->target = nullptr;
    if (m_anchor->refs == 0) delete m_anchor;
}

}  // namespace platform
