/*
 * Keeps the object tree and works out scene placement from it. A transform stores values relative
 * to its parent; scene getters walk up the parents, and scene setters convert back to local
 * values. Changes to a transform or the hierarchy advance one epoch shared by all transforms,
 * which makes cached matrices stale. Activation hooks, delayed calls and scene roots are handed to
 * the running Engine, while child objects are owned by their parent's list.
 */
#include "platform/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/Engine.h"

namespace {
float wrapDegrees(float d) {
    // fmod keeps the sign of its input: -90 stays -90 here and becomes 270 on the next line.
    float w = std::fmod(d, 360.0f);
    if (w < 0) w += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the range.
    if (w >= 360.0f) w -= 360.0f;
    // Values a rounding error below 360 read as 0, so an unturned axis reports 0, not 359.99997.
    if (360.0f - w < 1e-4f) w = 0;
    return w;
}
}  // namespace

Quat eulerToQuat(const Vec3& d) {
    Quat qx = glm::angleAxis(glm::radians(d.x), Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(glm::radians(d.y), Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(glm::radians(d.z), Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 quatToEuler(const Quat& q) {
    glm::mat4 m = glm::mat4_cast(glm::normalize(q));
    float y, x, z;
    // The extraction order must match the qy * qx * qz product in eulerToQuat(), or angles would
    // not survive a round trip.
    glm::extractEulerAngleYXZ(m, y, x, z);
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

// ---- Transform ---------------------------------------------------------------------------

Mat4 Transform::localToWorld() const {
    // The cache starts at epoch 0 and the shared counter at 1, so the first call always computes.
    if (worldEpoch_ == epoch_) return world_;
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    // The recursion refreshes stale ancestors too, so siblings asked later in the same epoch reuse
    // the parent's matrix.
    world_ = owner_.parent() ? owner_.parent()->transform().localToWorld() * local : local;
    worldEpoch_ = epoch_;
    return world_;
}

Vec3 Transform::position() const {
    if (auto* p = owner_.parent())
        return Vec3(p->transform().localToWorld() * glm::vec4(localPosition_, 1));
    return localPosition_;
}

void Transform::setPosition(const Vec3& world) {
    if (auto* p = owner_.parent())
        localPosition_ = Vec3(glm::inverse(p->transform().localToWorld()) * glm::vec4(world, 1));
    else
        localPosition_ = world;
    changed();
}

Quat Transform::rotation() const {
    // Built from rotations alone, so scale in the parent chain never enters the result.
    if (auto* p = owner_.parent()) return glm::normalize(p->transform().rotation() * localRotation_);
    return localRotation_;
}

void Transform::setRotation(const Quat& world) {
    if (auto* p = owner_.parent())
        localRotation_ = glm::normalize(glm::inverse(p->transform().rotation()) * world);
    else
        localRotation_ = glm::normalize(world);
    changed();
}

// Multiplies axis by axis and ignores rotation between levels. Under a parent scaled (2, 1, 1), an
// unscaled child turned 90 degrees about z still reports (2, 1, 1), though its own y axis is the
// stretched one.
Vec3 Transform::lossyScale() const {
    if (auto* p = owner_.parent()) return p->transform().lossyScale() * localScale_;
    return localScale_;
}

void Transform::rotate(const Vec3& e, Space space) {
    Quat turn = eulerToQuat(e);
    // This branch writes the field directly and so marks the change itself; setRotation() does
    // that for the other one.
    if (space == Space::Local)
        localRotation_ = glm::normalize(localRotation_ * turn), changed();
    else
        setRotation(turn * rotation());
}

// ---- Component ---------------------------------------------------------------------------

void Component::scheduleCall(const MethodKey& key, std::function<void()> fn, float delay) {
    Engine::current().scheduleCall(*this, key, std::move(fn), delay);
}
void Component::cancelCalls(const MethodKey& key) { Engine::current().cancelCalls(*this, key); }
bool Component::hasCalls(const MethodKey& key) const {
    return Engine::current().hasCalls(*this, key);
}
void Component::startRoutine(Routine routine) {
    Engine::current().startRoutine(*this, std::move(routine));
}

// ---- GameObject --------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

// Holders of the shared token can outlive the object; they see it as gone before its children and
// components are torn down.
GameObject::~GameObject() { life_->alive = false; }

GameObject* GameObject::create(const std::string& name, GameObject* parent) {
    return Engine::current().createObject(name, parent);
}
GameObject* GameObject::instantiate(const GameObject& original, GameObject* parent) {
    return Engine::current().instantiate(original, parent);
}
void GameObject::destroy(GameObject* object) {
    if (object) Engine::current().destroy(object);
}
void GameObject::keepAcrossScenes(GameObject* object) {
    if (object) Engine::current().keepAcrossScenes(object);
}

bool GameObject::activeInHierarchy() const {
    if (!life_->alive) return false;
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active || destroyed()) return;
    // Read before the flag flips, since the hooks depend on the change in effective state. Showing
    // a child of a hidden parent gives false before and after, so nothing is activated.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    if (Engine::running()) Engine::current().structureChanged();
    bool now = activeInHierarchy();
    if (!Engine::running() || Engine::current().building() || was == now) return;
    if (now)
        Engine::current().activate(*this);
    else
        Engine::current().deactivate(*this);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[index].get();
}

void GameObject::attach(std::unique_ptr<Component> c) {
    if (Engine::running()) Engine::current().structureChanged();
    // The owner is set before the engine hears of the component, because gameObject() and
    // transform() dereference it.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (Engine::running()) Engine::current().componentAdded(ref);
}

std::unique_ptr<GameObject> GameObject::detach(GameObject* child) {
    if (Engine::running()) Engine::current().structureChanged();
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            // Ownership is moved out first; erasing the slot while it still held the pointer would
            // delete the child.
            auto owned = std::move(*it);
            children_.erase(it);
            owned->parent_ = nullptr;
            Transform::changed();
            return owned;
        }
    }
    return nullptr;
}

void GameObject::adopt(std::unique_ptr<GameObject> child) {
    if (Engine::running()) Engine::current().structureChanged();
    child->parent_ = this;
    Transform::changed();
    children_.push_back(std::move(child));
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_ || newParent == this) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Scene values depend on the old parent chain, so they are captured before the object leaves
    // it.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    Vec3 scale = transform_.lossyScale();
    bool was = activeInHierarchy();

    // Holds the only ownership between the two parents.
    std::unique_ptr<GameObject> self;
    if (parent_)
        self = parent_->detach(this);
    else
        self = Engine::current().takeRoot(this);
    if (!self) return;
    if (newParent)
        newParent->adopt(std::move(self));
    else
        Engine::current().addRoot(std::move(self));

    // Runs after the move because the setters convert through the new parent. Without keepWorld
    // the local values stay, so the object may jump in the scene.
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
        // A scene scale of 6 under a parent scale of 2 becomes a local 3; a zero parent axis keeps
        // the scene value to avoid dividing by zero.
        Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3(1);
        transform_.setLocalScale(Vec3(ps.x != 0 ? scale.x / ps.x : scale.x,
                                      ps.y != 0 ? scale.y / ps.y : scale.y,
                                      ps.z != 0 ? scale.z / ps.z : scale.z));
    }
    bool now = activeInHierarchy();
    if (!Engine::current().building() && was != now) {
        if (now)
            Engine::current().activate(*this);
        else
            Engine::current().deactivate(*this);
    }
}
