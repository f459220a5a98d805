/*
 * Stores a local pose per transform and derives the world pose from the chain of parents. Setters
 * bump m_changeCount and mark the subtree dirty; the matrix is rebuilt on the next
 * localToWorldMatrix read. World rotation and scale do not use the matrix but are multiplied up
 * the parents. The hierarchy methods move owning pointers between child and root lists and then
 * notify the world.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/reflect/field_codec.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

namespace platform {

void Transform::MarkDirty() {
    // A dirty transform has only dirty descendants: every mark reaches the whole subtree, and
    // a read cleans a transform together with its ancestors, never below it. So the walk
    // stops at the first transform already dirty.
    if (m_dirty) return;
    m_dirty = true;
    for (const auto& ch : sceneObject().children()) ch->transform().MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    m_localPosition = p;
    ++m_changeCount;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    // Normalized on every write, so rounding errors from repeated products, as in Rotate, do not
    // build up.
    m_localRotation = glm::normalize(q);
    ++m_changeCount;
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    m_localScale = s;
    ++m_changeCount;
    MarkDirty();
}
glm::vec3 Transform::localEulerAngles() const { return EulerDegreesFromQuat(m_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(QuatFromEulerDegrees(d)); }

const glm::mat4& Transform::localToWorldMatrix() const {
    if (m_dirty) {
        // Scale applies first, then rotation, then translation: with local position (1,0,0), no
        // rotation and scale 2, the point (1,0,0) maps to (3,0,0).
        glm::mat4 local = glm::translate(glm::mat4(1.f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                          glm::scale(glm::mat4(1.f), m_localScale);
        const Transform* p = parent();
        m_world = p ? p->localToWorldMatrix() * local : local;
        m_dirty = false;
    }
    return m_world;
}
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

void Transform::SetPosition(const glm::vec3& p) {
    const Transform* par = parent();
    // w = 1 makes the parent's translation count: under an unrotated parent at (5,0,0) with scale
    // 2, world (9,0,0) becomes local (2,0,0).
    SetLocalPosition(par ? glm::vec3(par->worldToLocalMatrix() * glm::vec4(p, 1.f)) : p);
}

glm::quat Transform::rotation() const {
    glm::quat q = m_localRotation;
    // Each parent multiplies from the left, so the own rotation is applied first and the root's
    // last.
    for (const Transform* p = parent(); p; p = p->parent()) q = p->m_localRotation * q;
    return q;
}

void Transform::SetRotation(const glm::quat& q) {
    const Transform* par = parent();
    SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return EulerDegreesFromQuat(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(QuatFromEulerDegrees(d)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    // SetPosition then SetRotation, the parent's matrices read once.
    if (const Transform* par = parent()) {
        m_localPosition = glm::vec3(par->worldToLocalMatrix() * glm::vec4(p, 1.f));
        m_localRotation = glm::normalize(glm::inverse(par->rotation()) * q);
    } else {
        m_localPosition = p;
        m_localRotation = glm::normalize(q);
    }
    // Advances by two, just as separate SetPosition and SetRotation calls would.
    m_changeCount += 2;
    MarkDirty();
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = m_localScale;
    for (const Transform* p = parent(); p; p = p->parent()) s *= p->m_localScale;
    return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const { return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f)); }
// Uses rotation only, so the length of d is kept whatever the scale.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

void Transform::Translate(const glm::vec3& delta, Space space) {
    // A Self delta is turned but not scaled: (0,0,1) moves one metre along forward even at scale
    // 2.
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const glm::vec3& euler, Space space) {
    const glm::quat q = QuatFromEulerDegrees(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) SetLocalRotation(m_localRotation * q);
    else SetRotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 f = target - position();
    // Compares squared length, so a target closer than 1e-6 gives no usable direction and the
    // rotation stays as it is.
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 r = glm::cross(worldUp, f);
    // Looking along worldUp makes the cross product vanish, so +z stands in as up. With f and
    // worldUp both (0,1,0), r becomes (-1,0,0) and u (0,0,1).
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

Transform* Transform::parent() const {
    SceneObject* p = sceneObject().parent();
    return p ? &p->transform() : nullptr;
}

int Transform::childCount() const { return static_cast<int>(sceneObject().children().size()); }

Transform& Transform::GetChild(int index) const {
    const auto& ch = sceneObject().children();
    if (index < 0 || index >= static_cast<int>(ch.size())) throw std::out_of_range("Transform child index out of range");
    return ch[index]->transform();
}

// Walks one name per step: "a/b" looks for child a, then for b below it. The first child with a
// matching name is taken without backtracking, so a second "a" is not tried when the first has no
// b. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& ch : cur->sceneObject().children())
            if (ch->name() == part) {
                next = &ch->transform();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform& Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform&>(*t);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

namespace {
std::vector<std::unique_ptr<SceneObject>>& SiblingList(SceneObject& o) {
    if (o.parent()) return const_cast<std::vector<std::unique_ptr<SceneObject>>&>(o.parent()->children());
    static std::vector<std::unique_ptr<SceneObject>> none;
    return none;
}
}  // namespace

// Returns 0 for the first sibling and also for an object with neither parent nor scene.
int Transform::GetSiblingIndex() const {
    SceneObject& o = sceneObject();
    const auto* list = o.parent() ? &o.parent()->children() : (o.scene() ? &o.scene()->roots() : nullptr);
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &o) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject& o = sceneObject();
    auto* list = o.parent() ? &SiblingList(o) : (o.scene() ? &o.scene()->m_roots : nullptr);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &o; });
    if (it == list->end()) return;
    // Ownership is taken out before the erase; erasing the filled slot would destroy the object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    list->erase(it);
    // Clamped against the list without this object: among three siblings the highest index is 2,
    // which puts it last.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(self));
    if (World* w = o.world()) w->HierarchyChanged();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject& o = sceneObject();
    SceneObject* np = newParent ? &newParent->sceneObject() : nullptr;
    if (np == o.parent()) return;
    // IsChildOf also counts the transform itself, so parenting to itself throws too. This and the
    // world check run before anything is changed.
    if (newParent && newParent->IsChildOf(*this)) throw std::logic_error("SetParent: a transform cannot become its own descendant");
    if (np && np->world() && o.world() && np->world() != o.world())
        throw std::logic_error("SetParent: the new parent is in another world");
    // World pose and activity must be read while the old parent is still linked; afterwards they
    // would be derived from the new one.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    const glm::vec3 ws = lossyScale();
    const bool wasActive = o.activeInHierarchy();

    // Take the object out of its current list.
    std::unique_ptr<SceneObject> self;
    auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    };
    if (o.m_parent) take(o.m_parent->m_children);
    else if (o.m_scene) take(o.m_scene->m_roots);
    // Reached for a detached root, which sits in no list; parent and scene are still unchanged
    // when this throws.
    if (!self) throw std::logic_error("SetParent: object is not owned by a parent or scene");

    Scene* targetScene = np ? np->m_scene : o.m_scene;
    o.m_parent = np;
    if (np) np->m_children.push_back(std::move(self));
    else if (targetScene) targetScene->m_roots.push_back(std::move(self));
    if (targetScene != o.m_scene) World::MoveToScene(o, targetScene);
    if (World* w = o.world()) w->HierarchyChanged();
    ++m_changeCount;
    // Needed even when the local pose is kept, because the world matrix now depends on another
    // parent.
    MarkDirty();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        const glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.f);
        // Divides per axis: world scale 6 under a parent scale of 2 gives local 3. A zero parent
        // axis would divide by zero, so there the world value is used as the local one.
        SetLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    // Reported last, so hooks see the final parent and pose. It fires only when the effective
    // state flipped, for example when an active object moves under an inactive parent.
    const bool nowActive = o.activeInHierarchy();
    if (wasActive != nowActive && !o.isTemplate())
        if (World* w = o.world()) w->OnActiveChanged(o, nowActive);
}

}  // namespace platform
