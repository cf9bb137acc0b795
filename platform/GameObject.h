#pragma once
// Scene objects, their transforms and their components.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Types.h"

class GameObject;
class Engine;

// Euler angles in degrees. Convention: x right, y up, z toward the viewer; a positive turn about
// z carries the x axis toward the y axis. Composition order: about z first, then x, then y (all
// about the fixed axes), i.e. q = Ry * Rx * Rz. Decomposed angles are each in [0, 360).
Quat eulerToQuat(const Vec3& degrees);
Vec3 quatToEuler(const Quat& q);

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p, changed(); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s, changed(); }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q), changed(); }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { localRotation_ = eulerToQuat(e), changed(); }

    // Scene (world) space.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(eulerToQuat(e)); }
    Vec3 lossyScale() const;
    Mat4 localToWorld() const;

    // Turns by Euler angles: in own space the turn is applied after the current rotation, in
    // world space before it (about the fixed world axes).
    void rotate(const Vec3& eulerDegrees, Space space = Space::Local);

    GameObject& gameObject() const { return owner_; }

    // Some transform or the hierarchy changed: every world matrix worked out before is stale.
    // (A frame's drawing changes none, so each object's matrix is worked out once for it.)
    static void changed() { ++epoch_; }

private:
    GameObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    inline static std::uint64_t epoch_ = 1;
    mutable std::uint64_t worldEpoch_ = 0;  // when world_ was worked out
    mutable Mat4 world_{1};
};

// A component: one piece of behaviour on a scene object. Hooks, named after what happens:
//   onLoad()       when its object is first active (at creation or scene load, else first showing)
//   onShown()      each time its object becomes active (after onLoad the first time)
//   onFirstFrame() once, before its first per-frame step
//   onFrame()      every frame while its object is active
//   onHidden()     when its object stops being active
//   onDestroyed()  when its object is destroyed
// Pointer notifications go to every component of an object that has a hit area.
class Component {
public:
    Component() = default;
    // Copies (of templates) get fresh lifecycle state: they are loaded again on their own.
    Component(const Component&) {}
    Component& operator=(const Component&) { return *this; }
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::shared_ptr<LifeToken>& lifeToken() const;

    virtual void onLoad() {}
    virtual void onShown() {}
    virtual void onFirstFrame() {}
    virtual void onFrame() {}
    virtual void onHidden() {}
    virtual void onDestroyed() {}
    virtual void onPointerDrag() {}   // every frame while the pointer that went down on it is held
    virtual void onPointerOver() {}   // every frame while the pointer is over it
    virtual void onPointerLeave() {}  // once, when the pointer leaves it
    virtual void onTriggerEnter(GameObject& other) { (void)other; }  // a 2D contact begins
    // Back, other keys and the mouse wheel go to the active components from the topmost (last
    // in drawing order) down, until one returns true. A back nobody takes ends the game.
    virtual bool onBack() { return false; }
    virtual bool onKey(Key key) { (void)key; return false; }
    virtual bool onWheel(float notches) { (void)notches; return false; }  // up positive

    virtual std::unique_ptr<Component> clone() const = 0;

    // Delayed calls by method: invoke(&gamePlayHandler::startSpinning, 0.2f). A call made with
    // delay d in frame F runs in frame F + max(1, round(60 d)). Several pending calls of one
    // method all run; cancelling a method cancels all of its pending calls on this component.
    template <class C>
    void invoke(void (C::*method)(), float delaySeconds) {
        C* self = static_cast<C*>(this);
        scheduleCall(methodKey(method), [self, method] { (self->*method)(); }, delaySeconds);
    }
    template <class C>
    void cancelInvoke(void (C::*method)()) {
        cancelCalls(methodKey(method));
    }
    template <class C>
    bool isInvoking(void (C::*method)()) const {
        return hasCalls(methodKey(method));
    }

    // Starts a routine owned by this component (it dies with it).
    void startRoutine(Routine routine);

    bool loaded() const { return loaded_; }

    // A method's identity, for cancelling.
    struct MethodKey {
        const std::type_info* type = nullptr;
        std::array<unsigned char, 16> bytes{};
        bool operator==(const MethodKey& o) const {
            return *type == *o.type && bytes == o.bytes;
        }
    };
    template <class M>
    static MethodKey methodKey(M method) {
        static_assert(sizeof(M) <= 16);
        MethodKey k;
        k.type = &typeid(M);
        std::memcpy(k.bytes.data(), &method, sizeof(M));
        return k;
    }

private:
    friend class GameObject;
    friend class Engine;
    void scheduleCall(const MethodKey& key, std::function<void()> fn, float delaySeconds);
    void cancelCalls(const MethodKey& key);
    bool hasCalls(const MethodKey& key) const;

    GameObject* owner_ = nullptr;
    bool loaded_ = false;
    bool shown_ = false;
    bool firstFrameDone_ = false;
};

// Gives every component class its copy for templates: class spinCheck : public Behaviour<spinCheck>.
template <class T, class Base = Component>
class Behaviour : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates an empty object under `parent` (a scene root when null), in the running engine.
    static GameObject* create(const std::string& name, GameObject* parent = nullptr);
    // Deep copy of a template (children and components) under `parent`; the copy's components
    // are loaded at once when the copy is active.
    static GameObject* instantiate(const GameObject& original, GameObject* parent);
    // Destroys the object and its children: handles read as absent at once, memory goes at the
    // end of the frame.
    static void destroy(GameObject* object);
    // Keeps a scene root alive across scene loads (a child is made a root first).
    static void keepAcrossScenes(GameObject* object);

    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& t) { tag_ = t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    void show() { setActive(true); }
    void hide() { setActive(false); }
    bool destroyed() const { return !life_->alive; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    int childCount() const { return int(children_.size()); }
    GameObject* child(int index) const;
    // Re-parents; by default keeps the position, rotation and scale in the scene.
    void setParent(GameObject* newParent, bool keepWorld = true);

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its children depth first.
    template <class T>
    T* getComponentInChildren(bool includeHidden = false) const {
        if (!includeHidden && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
    bool keptAcrossScenes() const { return kept_; }

private:
    friend class Engine;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    std::unique_ptr<GameObject> detach(GameObject* child);
    void adopt(std::unique_ptr<GameObject> child);

    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool kept_ = false;
    bool dying_ = false;  // destroy() has begun: its hooks are running
    GameObject* parent_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
};

inline Transform& Component::transform() const { return owner_->transform(); }
inline const std::shared_ptr<LifeToken>& Component::lifeToken() const { return owner_->lifeToken(); }
