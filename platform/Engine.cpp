/*
 * Owns the object tree and drives the whole game in fixed steps. Scene loads and input are only
 * recorded when asked for; step() carries them out at its start, then runs component hooks,
 * delayed calls, routines, tweens and triggers in a set order. Changes to the tree bump a
 * structure version, and refreshLists() rebuilds the flat lists of components, hit areas and
 * colliders when it differs. Destroyed objects wait in graveyard_ until the step ends, so raw
 * pointers held by a running walk stay valid. The free functions at the end forward to the current
 * engine.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "platform/backend/headless/Headless.h"

namespace {
Engine* g_current = nullptr;

// A local static is made on first use, so StaticReset objects in other source files can register
// during static initialisation, whose order between files is not fixed.
std::vector<std::function<void()>>& staticResets() {
    static std::vector<std::function<void()>> r;
    return r;
}
}  // namespace

StaticReset::StaticReset(std::function<void()> fn) { staticResets().push_back(std::move(fn)); }
void StaticReset::runAll() {
    for (auto& fn : staticResets()) fn();
}

long routineCurrentFrame() { return g_current ? g_current->frame() : 0; }
long framesForSeconds(float secs) {
    long n = std::lround(double(secs) * 60.0);
    return n < 1 ? 1 : n;
}

Engine::Engine() : store_(std::make_unique<MemoryStore>()),
                   audio_(std::make_unique<HeadlessAudio>()),
                   links_(std::make_unique<HeadlessLinks>()),
                   tweens_(std::make_unique<TweenSystem>()) {
    // Set before the resets run, so that a reset function can already reach this engine through
    // current().
    g_current = this;
    Registry::clear();
    StaticReset::runAll();
}

Engine::~Engine() {
    // startRoutine() released these handles from their Routine objects, so the engine must destroy
    // the coroutine frames itself. It does so while the objects they may refer to still exist.
    for (auto& r : routines_) r.handle.destroy();
    routines_.clear();
    calls_.clear();
    tweens_.reset();
    roots_.clear();
    graveyard_.clear();
    Registry::clear();
    // A newer engine may have taken the slot in the meantime, and its pointer must survive the end
    // of this one.
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) {
        std::fputs("twirl: the engine was used before one was made (or after it ended)\n", stderr);
        std::abort();
    }
    return *g_current;
}
bool Engine::running() { return g_current != nullptr; }

// The store must not be null, since step() calls it without a check.
void Engine::setStore(std::unique_ptr<StoreBackend> store) { store_ = std::move(store); }
void Engine::setAudio(std::unique_ptr<AudioBackend> audio) {
    // Null falls back to the headless audio because step() advances audio_ in every frame without
    // testing it.
    audio_ = audio ? std::move(audio) : std::make_unique<HeadlessAudio>();
}
void Engine::setLinkOpener(std::unique_ptr<LinkOpener> links) { links_ = std::move(links); }
void Engine::setSharer(std::unique_ptr<Sharer> sharer) { sharer_ = std::move(sharer); }
void Engine::setVibrator(std::unique_ptr<Vibrator> vibrator) { vibrator_ = std::move(vibrator); }
void Engine::pulse() {
    if (!vibrator_) return;
    // The haptics state decides by frame number whether to vibrate; an empty pattern means that
    // this pulse is dropped.
    const std::vector<int> pattern = haptics_.pulse(frame_);
    if (!pattern.empty()) vibrator_->vibrate(pattern);
}
ShareResult Engine::share(const ShareRequest& request) {
    if (sharer_) return sharer_->share(request);
    ShareResult r;
    r.problem = "this run has no data folder to save the card in";
    return r;
}
void Engine::setTextMeasure(std::unique_ptr<TextMeasure> measure) {
    textMeasure_ = std::move(measure);
}
float Engine::textWidth(const std::string& text, float size, bool bold) {
    // A width of zero or less from the measurer counts as no answer and falls through to the
    // estimate.
    if (textMeasure_)
        if (float w = textMeasure_->width(text, size, bold); w > 0) return w;
    // Wider than the bold sans face's average letter, so that an estimate errs on the short side.
    std::size_t letters = 0;
    // Counts characters and not bytes by skipping UTF-8 continuation bytes. Five letters at size
    // 20 are estimated at 5 * 20 * 0.68 = 68.
    for (unsigned char c : text) letters += (c & 0xC0) != 0x80;
    return float(letters) * size * 0.68f;
}
void Engine::openLink(const std::string& url) {
    if (links_) links_->open(url);
}
std::unique_ptr<AudioBackend> Engine::releaseAudio() {
    auto out = std::move(audio_);
    audio_ = std::make_unique<HeadlessAudio>();  // never without one
    return out;
}
// Leaves links_ null, after which openLink() does nothing until another opener is set.
std::unique_ptr<LinkOpener> Engine::releaseLinkOpener() { return std::move(links_); }

// ---- scenes ------------------------------------------------------------------------------

void Engine::registerScene(int buildIndex, const std::string& name, SceneBuilder builder) {
    scenes_.push_back({buildIndex, name, std::move(builder)});
}

void Engine::loadScene(int buildIndex) {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].index == buildIndex) {
            // Stores the position in scenes_, not the build index. Nothing is loaded until the
            // next finishSceneLoad(), so the last request before it wins, and a request for an
            // unknown scene leaves an earlier one standing.
            pendingScene_ = int(i);
            return;
        }
    Log::error("no scene with build index " + std::to_string(buildIndex));
}

void Engine::loadScene(const std::string& name) {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            pendingScene_ = int(i);
            return;
        }
    Log::error("no scene named " + name);
}

bool Engine::hasScene(const std::string& name) const {
    for (auto& s : scenes_)
        if (s.name == name) return true;
    return false;
}

void Engine::onSceneLoaded(Component& owner, std::function<void(const std::string&)> fn) {
    sceneSubscribers_.push_back({Ref<Component>(&owner), std::move(fn)});
}

void Engine::onQuit(Component& owner, std::function<void()> fn) {
    // Entries of dead owners are dropped at each registration, so the list does not grow with
    // components that come and go.
    std::erase_if(quitSubscribers_, [](const auto& s) { return !s.first; });
    quitSubscribers_.push_back({Ref<Component>(&owner), std::move(fn)});
}

void Engine::quit() {
    if (quit_) return;
    quit_ = true;
    // The list is moved out before the walk, so a hook that registers another one does not disturb
    // it. Each owner is tested just before its call because an earlier hook may have destroyed it.
    auto subs = std::move(quitSubscribers_);
    quitSubscribers_.clear();
    for (auto& [owner, fn] : subs)
        if (owner) fn();
}

void Engine::finishSceneLoad() {
    if (pendingScene_ < 0) return;
    // A copy, so the builder being run stays valid even if it registers more scenes and scenes_
    // reallocates.
    SceneInfo info = scenes_[pendingScene_];
    // Cleared before any hook or the builder runs: a loadScene() call made by one of them is then
    // kept for the next step instead of being wiped.
    pendingScene_ = -1;

    // destroy() erases from roots_, so the roots to remove are collected first. Those marked by
    // keepAcrossScenes() are left out.
    std::vector<GameObject*> old;
    for (auto& r : roots_)
        if (!r->kept_) old.push_back(r.get());
    for (auto* o : old) destroy(o);
    // Names of kept objects are lost here as well; their owners have to register them again from
    // an onSceneLoaded callback.
    Registry::clear();

    std::size_t first = roots_.size();
    // While this is set, componentAdded() loads nothing. The components load after the builder has
    // returned, when the whole scene exists and they can find each other.
    building_ = true;
    sceneName_ = info.name;
    info.builder();
    building_ = false;
    std::vector<GameObject*> built;
    for (std::size_t i = first; i < roots_.size(); ++i) built.push_back(roots_[i].get());
    for (auto* o : built)
        if (!o->destroyed() && o->activeSelf()) activate(*o);

    // Walks a copy, because a callback may subscribe others; those are first called at the next
    // load.
    auto subs = sceneSubscribers_;
    for (auto& s : subs)
        if (s.owner) s.fn(sceneName_);
    std::erase_if(sceneSubscribers_, [](const Subscriber& s) { return !s.owner; });
}

// ---- objects -----------------------------------------------------------------------------

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
    structureChanged();
    auto o = std::make_unique<GameObject>(name);
    GameObject* raw = o.get();
    if (parent)
        parent->adopt(std::move(o));
    else
        roots_.push_back(std::move(o));
    return raw;
}

namespace {
// Copies one object's name, tag and local transform. Components and children are added by the
// recursion in instantiate().
std::unique_ptr<GameObject> copyTree(const GameObject& src) {
    auto o = std::make_unique<GameObject>(src.name());
    o->setTag(src.tag());
    o->transform().setLocalPosition(src.transform().localPosition());
    o->transform().setLocalRotation(src.transform().localRotation());
    o->transform().setLocalScale(src.transform().localScale());
    return o;
}
}  // namespace

GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
    // Copy the whole tree first, then load it, so the copies' onLoad sees their children.
    bool wasBuilding = building_;
    // Holds back onLoad during the copy. The old value is put back afterwards, so a copy made
    // inside a scene builder waits for the scene's own activation.
    building_ = true;
    std::function<GameObject*(const GameObject&, GameObject*)> copy =
        [&](const GameObject& src, GameObject* under) -> GameObject* {
        auto owned = copyTree(src);
        GameObject* o = owned.get();
        // Written directly to the field, so copying a hidden object runs no show or hide hooks.
        o->activeSelf_ = src.activeSelf();
        structureChanged();
        if (under)
            under->adopt(std::move(owned));
        else
            roots_.push_back(std::move(owned));
        for (auto& c : src.components()) o->attach(c->clone());
        for (auto& ch : src.children()) copy(*ch, o);
        return o;
    };
    GameObject* result = copy(original, parent);
    building_ = wasBuilding;
    if (!building_ && result->activeInHierarchy()) activate(*result);
    return result;
}

namespace {
// What a walk over an object's children or components visits: the hooks it calls may destroy,
// add or re-parent objects, so the walk never iterates the live lists. Raw pointers stay valid
// through the frame, since destroyed objects are freed only at its end.
std::vector<GameObject*> childrenOf(const GameObject& o) {
    std::vector<GameObject*> out;
    for (auto& ch : o.children()) out.push_back(ch.get());
    return out;
}
std::vector<Component*> componentsOf(const GameObject& o) {
    std::vector<Component*> out;
    for (auto& c : o.components()) out.push_back(c.get());
    return out;
}
}  // namespace

// `o` is dying already. A child that a hook moved out of `o` in the meantime is not part of
// this destruction any more, and one that is dying already is being marked by its own call.
void Engine::markDestroyed(GameObject& o) {
    structureChanged();
    for (Component* c : componentsOf(o)) c->onDestroyed();
    for (GameObject* ch : childrenOf(o)) {
        if (ch->parent_ != &o || ch->dying_) continue;
        ch->dying_ = true;
        markDestroyed(*ch);
    }
    // Marked dead last, after the object's own onDestroyed hooks and those of its children have
    // run.
    o.life_->alive = false;
}

void Engine::destroy(GameObject* o) {
    // A hook below may destroy this object again, or its parent: each object dies once.
    if (!o || o->dying_) return;
    o->dying_ = true;
    // Whatever is shown hears onHidden first. Not only when the object is active: a hook of a
    // hide in progress may destroy what that hide has not reached yet (for an object hidden
    // all along this does nothing).
    deactivate(*o);
    markDestroyed(*o);
    // The parent is read only now, since a hook above may have moved the object. Ownership then
    // passes to the graveyard, which keeps the memory until the end of the step.
    std::unique_ptr<GameObject> owned = o->parent_ ? o->parent_->detach(o) : takeRoot(o);
    if (owned) graveyard_.push_back(std::move(owned));
}

void Engine::keepAcrossScenes(GameObject* o) {
    if (!o || o->destroyed()) return;
    // finishSceneLoad() looks at the kept_ mark on roots alone, so a child must become a root
    // first or it would go with its parent.
    if (o->parent_) o->setParent(nullptr, true);
    o->kept_ = true;
}

// Gives up ownership without running any hook, and returns null when `o` is not a root. Followed
// by addRoot() it moves an object to the end of the drawing order, which is how the banner stays
// on top.
std::unique_ptr<GameObject> Engine::takeRoot(GameObject* o) {
    structureChanged();
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == o) {
            auto owned = std::move(*it);
            roots_.erase(it);
            return owned;
        }
    return nullptr;
}

void Engine::addRoot(std::unique_ptr<GameObject> o) {
    structureChanged();
    o->parent_ = nullptr;
    Transform::changed();
    roots_.push_back(std::move(o));
}

void Engine::freeGraveyard() { graveyard_.clear(); }

// ---- lifecycle ---------------------------------------------------------------------------

// Components are walked by index (a hook may add one, which loads on its own; none is ever
// removed), children over a snapshot: a hook may destroy or re-parent any of them. A child moved
// elsewhere but still active is loaded all the same; loading twice does nothing.
void Engine::activate(GameObject& o) {
    // Each component gets onLoad and then onShown before the next one loads, so a component can't
    // count on a later one being loaded yet.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy()) return;  // a component hid or destroyed its own object
        Component* c = o.components_[i].get();
        if (!c->loaded_) {
            // Set before the hook, so an activation that the hook itself sets off does not load
            // the component a second time.
            c->loaded_ = true;
            c->onLoad();
        }
        if (o.activeInHierarchy() && !c->shown_) {
            c->shown_ = true;
            c->onShown();
        }
    }
    for (GameObject* ch : childrenOf(o))
        if (ch->activeInHierarchy()) activate(*ch);
}

void Engine::deactivate(GameObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->shown_) {
            // Cleared before the hook for the same reason; loaded_ stays set, so showing the
            // object again calls onShown but not onLoad.
            c->shown_ = false;
            c->onHidden();
        }
    }
    // A child moved out meanwhile was shown or hidden by the move itself.
    for (GameObject* ch : childrenOf(o))
        if (!ch->destroyed() && ch->parent_ == &o) deactivate(*ch);
}

void Engine::componentAdded(Component& c) {
    // Loading is put off to activate(), which runs once the scene or copy is complete. A component
    // added to an inactive object waits in the same way until the object is shown.
    if (building_) return;
    GameObject& o = c.gameObject();
    if (!o.activeInHierarchy()) return;
    c.loaded_ = true;
    c.onLoad();
    if (o.activeInHierarchy() && !c.shown_) {
        c.shown_ = true;
        c.onShown();
    }
}

// ---- delayed calls and routines ----------------------------------------------------------

void Engine::scheduleCall(Component& owner, const Component::MethodKey& key,
                          std::function<void()> fn, float delay) {
    // An 8 second delay asked for in frame 100 is due in frame 580. The last field is the
    // cancelled flag: cancelCalls() sets it instead of erasing the entry, so a list being walked
    // keeps its shape.
    calls_.push_back({Ref<Component>(&owner), key, std::move(fn), frame_ + framesForSeconds(delay),
                      std::make_shared<bool>(false)});
}

void Engine::cancelCalls(Component& owner, const Component::MethodKey& key) {
    for (auto& c : calls_)
        if (c.owner.ptrUnchecked() == &owner && c.key == key) *c.cancelled = true;
    // Calls due in this very frame have already left calls_, so one of them can still cancel
    // another that has not had its turn.
    for (auto& c : runningCalls_)
        if (c.owner.ptrUnchecked() == &owner && c.key == key) *c.cancelled = true;
}

bool Engine::hasCalls(const Component& owner, const Component::MethodKey& key) const {
    // Looks at waiting calls alone. A call that asks about itself while it runs gets false unless
    // it has been scheduled again.
    for (auto& c : calls_)
        if (c.owner.ptrUnchecked() == &owner && c.key == key && !*c.cancelled) return true;
    return false;
}

void Engine::runCalls() {
    if (calls_.empty()) return;
    std::vector<PendingCall> later;
    runningCalls_.clear();
    for (auto& c : calls_) (c.dueFrame <= frame_ ? runningCalls_ : later).push_back(std::move(c));
    calls_.swap(later);
    // Stable, so calls due in the same frame run in the order in which they were scheduled.
    std::stable_sort(runningCalls_.begin(), runningCalls_.end(),
                     [](const PendingCall& a, const PendingCall& b) { return a.dueFrame < b.dueFrame; });
    // New calls go into calls_ and not into this list, so a call that schedules itself again can't
    // keep the loop going.
    for (std::size_t i = 0; i < runningCalls_.size(); ++i) {
        if (*runningCalls_[i].cancelled || !runningCalls_[i].owner) continue;
        auto fn = runningCalls_[i].fn;  // the call may schedule or cancel others
        fn();
    }
    runningCalls_.clear();
    std::erase_if(calls_, [](const PendingCall& c) { return *c.cancelled || !c.owner; });
}

void Engine::startRoutine(Component& owner, Routine routine) {
    if (routine.done()) return;
    routines_.push_back({Ref<Component>(&owner), routine.release()});
}

void Engine::runRoutines() {
    if (routines_.empty()) return;
    // The count is fixed up front: a routine started by another one is first resumed in the next
    // step.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        // Copied, because a resumed routine may start another and make routines_ reallocate under
        // a reference.
        RunningRoutine r = routines_[i];
        if (!r.owner || r.handle.done()) continue;
        if (r.handle.promise().resumeFrame > frame_) continue;
        r.handle.resume();
    }
    // Finished routines and those whose owner has died are removed here, after the walk, and their
    // coroutine frames are freed.
    std::erase_if(routines_, [](RunningRoutine& r) {
        if (!r.owner || r.handle.done()) {
            r.handle.destroy();
            return true;
        }
        return false;
    });
}

// ---- frame -------------------------------------------------------------------------------

void Engine::collectComponents(GameObject& o) {
    // An inactive object hides its whole subtree. Parents come before their children, the same
    // order as in drawing, and hitTest() relies on this when it walks the list backwards.
    if (!o.activeSelf_ || o.destroyed()) return;
    for (auto& c : o.components_) {
        Component* comp = c.get();
        components_.push_back(comp);
        if (auto* h = dynamic_cast<HitArea*>(comp)) hitAreas_.push_back(h);
        if (auto* col = dynamic_cast<Collider2D*>(comp)) colliders_.push_back(col);
    }
    for (auto& ch : o.children_) collectComponents(*ch);
}

void Engine::refreshLists() {
    // Rebuilds only after a change to the tree. Code that alters the tree must call
    // structureChanged(), or hooks and hit tests keep working from the old lists.
    if (listsVersion_ == structureVersion_) return;
    components_.clear();
    hitAreas_.clear();
    colliders_.clear();
    for (auto& r : roots_) collectComponents(*r);
    listsVersion_ = structureVersion_;
}

// The lists are snapshots: what a step changes takes effect in the next step (raw pointers stay
// valid within the frame, since destroyed objects are freed only at its end).
void Engine::runFirstFrames() {
    refreshLists();
    std::vector<Component*> pending;
    for (Component* c : components_)
        if (!c->firstFrameDone_) pending.push_back(c);
    for (Component* c : pending) {
        // Tested again, since an earlier hook in this loop may have hidden or destroyed this
        // component's object.
        if (c->firstFrameDone_ || !c->shown_) continue;
        if (c->owner_->destroyed() || !c->owner_->activeInHierarchy()) continue;
        c->firstFrameDone_ = true;
        c->onFirstFrame();
    }
}

void Engine::runFrames() {
    refreshLists();
    // Iterates a copy: a hook that leads to another refreshLists() would rewrite components_ in
    // the middle of the loop.
    frameSnapshot_ = components_;
    for (Component* c : frameSnapshot_) {
        // onFrame never comes before onFirstFrame; a component added during this loop gets both in
        // the next step.
        if (!c->firstFrameDone_ || !c->shown_) continue;
        if (c->owner_->destroyed() || !c->owner_->activeInHierarchy()) continue;
        c->onFrame();
    }
}

void Engine::step() {
    ++frame_;
    // The order matters. A scene asked for in the last step is ready before input arrives, and
    // input is applied before onFrame reads the pointer. Triggers follow the tweens, so they see
    // where objects ended up in this frame.
    finishSceneLoad();
    processPointer();
    runFirstFrames();
    runFrames();
    runCalls();
    runRoutines();
    tweens_->advance(kFrameTime);
    runTriggers();
    audio_->advance(kFrameTime);
    store_->retryWaiting();
    // Must stay last: the snapshots taken during the step may still point at objects destroyed in
    // it.
    freeGraveyard();
}

// ---- pointer -----------------------------------------------------------------------------

void Engine::pointerDown(float x, float y) { pointerQueue_.push_back({PointerEvent::Kind::Down, {x, y}, {}}); }
void Engine::pointerMove(float x, float y) { pointerQueue_.push_back({PointerEvent::Kind::Move, {x, y}, {}}); }
void Engine::pointerUp(bool lifted) {
    // Key::Back only fills the field here, as the key is read for Key events alone. The release is
    // tested at the pointer position reached when the queue is processed, after any moves queued
    // before it.
    pointerQueue_.push_back({PointerEvent::Kind::Up, pointer_, {}, Key::Back, 0, lifted});
}
void Engine::keyDown(Key key) { pointerQueue_.push_back({PointerEvent::Kind::Key, pointer_, {}, key}); }
void Engine::wheel(float notches) {
    pointerQueue_.push_back({PointerEvent::Kind::Wheel, pointer_, {}, Key::Back, notches});
}
void Engine::tap(HitArea& button) {
    // Held by Ref, so a button destroyed before the queue is processed is skipped. A tap leaves
    // the pointer position and the held state alone.
    pointerQueue_.push_back({PointerEvent::Kind::Tap, pointer_, Ref<HitArea>(&button)});
}

namespace {
// Moves the origin from the corner to the centre without turning an axis, so the screen point (0,
// 0) becomes minus half the width and height.
Vec2 screenToWorld(Vec2 p) { return {p.x - kLogicalWidth / 2.0f, p.y - kLogicalHeight / 2.0f}; }

template <class F>
void forEachComponent(GameObject& o, F&& f) {
    std::vector<Component*> comps;
    for (auto& c : o.components()) comps.push_back(c.get());
    for (auto* c : comps) {
        // Tested before each call, so once a hook hides or destroys the object its remaining
        // components hear nothing.
        if (o.destroyed() || !o.activeInHierarchy()) return;
        f(*c);
    }
}
}  // namespace

// A press that travelled farther than the slop of an enclosing hit area that takes drags (its
// own included) was a drag of that area, not a tap.
static bool claimedAsDrag(const HitArea& pressed, float travel) {
    // A negative slop means that the area takes no drags. With a slop of 10, a press that
    // travelled 12 is a drag and one that travelled exactly 10 is still a tap.
    for (const GameObject* o = &pressed.gameObject(); o; o = o->parent())
        if (auto* h = o->getComponent<HitArea>(); h && h->dragSlop >= 0 && travel > h->dragSlop)
            return true;
    return false;
}

HitArea* Engine::hitTest(Vec2 screen) {
    refreshLists();
    Vec2 world = screenToWorld(screen);
    // The last in drawing order is the topmost.
    for (auto it = hitAreas_.rbegin(); it != hitAreas_.rend(); ++it) {
        HitArea* h = *it;
        if (h->gameObject().destroyed() || !h->gameObject().activeInHierarchy()) continue;
        // Areas that are not interactable are passed over, so one lying beneath can still be hit.
        if (h->interactable && h->contains(world)) return h;
    }
    return nullptr;
}

bool Engine::offerTopDown(const std::function<bool(Component&)>& take) {
    refreshLists();
    std::vector<Component*> order = components_;  // a handler may change the tree
    std::vector<Ref<Component>> alive(order.begin(), order.end());
    // Goes from the last drawn to the first and stops at the first component that takes the event,
    // so a dialog on top is asked before the page under it.
    for (std::size_t i = order.size(); i-- > 0;) {
        Component* c = alive[i].get();
        if (!c || !c->shown_ || c->owner_->destroyed() || !c->owner_->activeInHierarchy()) continue;
        if (take(*c)) return true;
    }
    return false;
}

void Engine::processPointer() {
    // Events that a hook queues meanwhile go to the emptied queue and are handled in the next
    // step.
    auto queue = std::move(pointerQueue_);
    pointerQueue_.clear();
    for (auto& ev : queue) {
        switch (ev.kind) {
            case PointerEvent::Kind::Down: {
                pointer_ = ev.pos;
                // Without this, a finger put down far from the last touch would show up as a large
                // jump in delta_.
                lastFramePointer_ = ev.pos;  // a press does not count as movement
                held_ = true;
                pointerKnown_ = true;
                pressStart_ = ev.pos;
                pressTravel_ = 0;
                HitArea* h = hitTest(pointer_);
                pressed_ = Ref<HitArea>(h);
                if (h) h->pointerDown.invoke();
                break;
            }
            case PointerEvent::Kind::Move:
                pointer_ = ev.pos;
                pointerKnown_ = true;
                // Keeps the greatest distance and not the current one, so dragging away and back
                // does not turn into a tap.
                if (held_) pressTravel_ = std::max(pressTravel_, glm::length(ev.pos - pressStart_));
                break;
            case PointerEvent::Kind::Up: {
                held_ = false;
                if (HitArea* h = pressed_.get()) {
                    // Cleared before the hooks run; h itself stays valid because destroyed objects
                    // are freed only at the end of the step.
                    pressed_ = nullptr;
                    h->pointerUp.invoke();
                    // Tested after pointerUp, so no click follows if that hook hid the area or
                    // covered it with another.
                    if (hitTest(pointer_) == h && !claimedAsDrag(*h, pressTravel_))
                        h->click.invoke();
                }
                if (ev.lifted) pointerKnown_ = false;
                break;
            }
            case PointerEvent::Kind::Key:
                if (ev.key == Key::Back) {
                    // A Back key that no component takes asks the game to quit.
                    if (!offerTopDown([](Component& c) { return c.onBack(); })) requestQuit();
                } else {
                    offerTopDown([&](Component& c) { return c.onKey(ev.key); });
                }
                break;
            case PointerEvent::Kind::Wheel:
                offerTopDown([&](Component& c) { return c.onWheel(ev.notches); });
                break;
            case PointerEvent::Kind::Tap: {
                HitArea* h = ev.target.get();
                if (!h || !h->gameObject().activeInHierarchy()) break;
                h->pointerDown.invoke();
                // The Ref is looked at again before each event, because the handler just called
                // may have destroyed the button.
                if (ev.target) ev.target->pointerUp.invoke();
                if (ev.target) ev.target->click.invoke();
                break;
            }
        }
    }
    // Sums up the whole frame: moves from 100 to 110 and on to 130 give one delta of 30.
    delta_ = pointer_ - lastFramePointer_;
    lastFramePointer_ = pointer_;

    // Runs in each frame while the pointer is held, even when it did not move.
    if (held_) {
        if (HitArea* h = pressed_.get()) {
            if (h->gameObject().activeInHierarchy())
                forEachComponent(h->gameObject(), [](Component& c) { c.onPointerDrag(); });
            // Enclosing hit areas that take their children's drags (scroll lists) hear it too,
            // also once the pressed entry has scrolled out of sight and been hidden.
            for (GameObject* a = h->gameObject().parent(); a && !a->destroyed(); a = a->parent())
                if (auto* outer = a->getComponent<HitArea>(); outer && outer->dragSlop >= 0)
                    forEachComponent(*a, [](Component& c) { c.onPointerDrag(); });
        }
    }
    // After a lifted release the pointer has no position, so nothing is hovered until the next
    // press or move.
    HitArea* over = pointerKnown_ ? hitTest(pointer_) : nullptr;
    if (hovered_.get() != over) {
        if (HitArea* old = hovered_.get())
            forEachComponent(old->gameObject(), [](Component& c) { c.onPointerLeave(); });
        hovered_ = Ref<HitArea>(over);
    }
    // Sent in each frame while the pointer stays over the area, whereas onPointerLeave comes once,
    // when the area changes.
    if (over) forEachComponent(over->gameObject(), [](Component& c) { c.onPointerOver(); });
}

// ---- triggers ----------------------------------------------------------------------------

void Engine::runTriggers() {
    refreshLists();
    // Each collider's shape in the scene, once per frame.
    std::vector<std::pair<Collider2D*, Collider2D::WorldShape>> shapes;
    bool anyTrigger = false;
    for (Collider2D* c : colliders_) {
        if (c->gameObject().destroyed() || !c->gameObject().activeInHierarchy()) continue;
        shapes.push_back({c, c->worldShape()});
        anyTrigger = anyTrigger || c->isTrigger;
    }
    // With old contacts left the method must go on even without a trigger, so that they are
    // cleared below.
    if (!anyTrigger && contacts_.empty()) return;

    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> now;
    std::vector<std::pair<Collider2D*, Collider2D*>> entered;
    for (auto& [t, tShape] : shapes) {
        if (!t->isTrigger) continue;
        for (auto& [c, cShape] : shapes) {
            if (c == t || &c->gameObject() == &t->gameObject() ||
                !Collider2D::overlaps(tShape, cShape))
                continue;
            bool before = false;
            // A pair that already touched in the last step is not new, so onTriggerEnter comes
            // once per contact. If the two part or one is hidden for a step, the next touch is
            // reported again.
            for (auto& p : contacts_)
                if (p.first.get() == t && p.second.get() == c) before = true;
            now.push_back({Ref<Collider2D>(t), Ref<Collider2D>(c)});
            if (!before) entered.push_back({t, c});
        }
    }
    // Stored before the hooks run, so the contacts are complete whatever a hook does to the
    // objects.
    contacts_.swap(now);
    for (auto& [t, c] : entered) {
        GameObject& tObj = t->gameObject();
        GameObject& cObj = c->gameObject();
        forEachComponent(tObj, [&](Component& comp) { comp.onTriggerEnter(cObj); });
        if (!cObj.destroyed())
            forEachComponent(cObj, [&](Component& comp) { comp.onTriggerEnter(tObj); });
    }
}

// ---- drawing -----------------------------------------------------------------------------

void Engine::buildDrawList(DrawList& out, bool wholeMeshes) {
    out.clear();
    DrawContext ctx{out};
    ctx.wholeMeshes = wholeMeshes;
    // Everything to draw, in order.
    std::vector<const Renderer*>& order = drawOrder_;
    order.clear();
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        // A hidden object leaves out its whole subtree. Later entries are drawn over earlier ones,
        // so children lie above their parent and later roots above earlier ones.
        if (!o.activeSelf() || o.destroyed()) return;
        for (auto& c : o.components())
            if (auto* r = dynamic_cast<Renderer*>(c.get())) order.push_back(r);
        for (auto& ch : o.children()) visit(*ch);
    };
    for (auto& r : roots_) visit(*r);
    // The opaque covers, from the last drawn back: what lies under the last one that covers the
    // whole screen (the shop's page over the game scene) is never seen, so it is not drawn at
    // all; each renderer drawn learns the covers drawn after it.
    std::vector<ScreenRect>& covers = covers_;
    std::vector<std::size_t>& coverAt = coverAt_;
    covers.clear();
    coverAt.clear();
    std::size_t first = order.size();
    while (first > 0) {
        ScreenRect cover;
        if (!order[first - 1]->opaqueCover(ctx, cover)) {
            --first;
            continue;
        }
        covers.push_back(cover);
        coverAt.push_back(first - 1);
        if (cover.holdsScreen()) break;
        --first;
    }
    // With five renderers where number 3 covers the screen, the loop stops at first = 4; this
    // steps back to 3, so 3 and 4 are drawn and 0 to 2 are skipped.
    if (first > 0) --first;  // the one that hides the rest is drawn
    // Newest first: the covers over renderer i are those of the first entries drawn after it.
    std::size_t above = covers.size();
    // coverAt falls from front to back, so covers that are not above renderer i drop off the end.
    // For covers at 7 and 4, renderer 4 sees just the one at 7.
    for (std::size_t i = first; i < order.size(); ++i) {
        while (above > 0 && coverAt[above - 1] <= i) --above;
        ctx.coversAbove = covers.data();
        ctx.coversAboveCount = above;
        order[i]->draw(ctx);
    }
}

// ---- the game's view ---------------------------------------------------------------------

namespace Input {
Vec2 mousePosition() { return Engine::current().pointerPosition(); }
// Scales the frame's movement by 0.1, so 30 units give 3; names other than the two mouse axes give
// 0.
float getAxis(const std::string& name) {
    Vec2 d = Engine::current().pointerDelta();
    if (name == "Mouse X") return d.x * 0.1f;
    if (name == "Mouse Y") return d.y * 0.1f;
    return 0;
}
bool pointerHeld() { return Engine::current().pointerHeld(); }
}  // namespace Input

namespace Screen {
int width() { return kLogicalWidth; }
int height() { return kLogicalHeight; }
}  // namespace Screen

namespace Time {
// A fixed step and not measured time, so game logic advances equally in each frame however long
// the frame took.
float deltaTime() { return kFrameTime; }
float time() { return Engine::current().time(); }
}  // namespace Time

namespace SceneManager {
void loadScene(int buildIndex) { Engine::current().loadScene(buildIndex); }
// Behaves like loadScene() by index: both record the request, and the scene is built at the start
// of the next step.
void loadSceneAsync(const std::string& name) { Engine::current().loadScene(name); }
const std::string& activeSceneName() { return Engine::current().sceneName(); }
}  // namespace SceneManager

namespace Application {
void openURL(const std::string& url) { Engine::current().openLink(url); }
void Quit() { Engine::current().requestQuit(); }
ShareResult share(const ShareRequest& request) { return Engine::current().share(request); }
}  // namespace Application
