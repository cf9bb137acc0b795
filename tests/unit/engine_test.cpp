// The engine's rules that the game leans on: lifecycle order, delayed calls, routines, pointer,
// triggers, scenes and statics.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"
#include "platform/UI.h"

namespace {

// Steps a real Engine and checks what its objects hear and in which order. Small components note
// their hooks as text in this shared list, such as "a.load"; a test builds objects, runs frames,
// and compares the list or the frame numbers its component kept. The fixture brings a new engine
// for each test and empties the list first. Later tests change the object tree from inside hooks,
// let calls and routines fall due, move the pointer, overlap triggers and load scenes.
std::vector<std::string> events;
// Read by each Probe as it is built and left at its last value, so probe sets it every time before
// adding one.
std::string nextProbeId = "p";

struct Probe : Behaviour<Probe> {
    std::string id = nextProbeId;  // set before the component is added, which may load it
    // Read in onLoad. Setting it after the component is added works only where loading is still to
    // come, as in a scene's builder.
    bool hideSelfOnLoad = false;
    void onLoad() override {
        events.push_back(id + ".load");
        if (hideSelfOnLoad) gameObject().hide();
    }
    void onShown() override { events.push_back(id + ".shown"); }
    void onFirstFrame() override { events.push_back(id + ".first"); }
    void onFrame() override { events.push_back(id + ".frame"); }
    void onHidden() override { events.push_back(id + ".hidden"); }
    void onDestroyed() override { events.push_back(id + ".destroyed"); }
    void onPointerDrag() override { events.push_back(id + ".drag"); }
    void onPointerOver() override { events.push_back(id + ".over"); }
    void onPointerLeave() override { events.push_back(id + ".leave"); }
    // Adds the other object's tag, so a test sees who was met and not only that there was a
    // contact.
    void onTriggerEnter(GameObject& other) override { events.push_back(id + ".enter:" + other.tag()); }
};

// The id goes in first because on an active object onLoad runs inside addComponent, and would be
// noted under the previous probe's id.
Probe& probe(GameObject* o, const std::string& id) {
    nextProbeId = id;
    return o->addComponent<Probe>();
}

class EngineTest : public ::testing::Test {
protected:
    // The list is global and outlives the fixture, so it may still hold the notes of the test
    // before.
    void SetUp() override { events.clear(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    Engine engine;
};

// Load and shown come inside addComponent, before any step. The first step brings the first frame
// and a frame, the second only a frame, hence one a.first and two a.frame.
TEST_F(EngineTest, ObjectActiveAtCreationLoadsAtOnceThenGetsFirstFrameBeforeItsFrames) {
    GameObject* o = GameObject::create("o");
    probe(o, "a");
    EXPECT_EQ(events, (std::vector<std::string>{"a.load", "a.shown"}));
    steps(2);
    EXPECT_EQ(events, (std::vector<std::string>{"a.load", "a.shown", "a.first", "a.frame", "a.frame"}));
}

// While hidden, the object is not even loaded, so three steps leave no events. Hiding and showing
// it later brings only hidden and shown; load and first frame do not come twice.
TEST_F(EngineTest, HiddenObjectLoadsAndGetsItsFirstFrameOnlyWhenFirstShown) {
    GameObject* o = GameObject::create("o");
    o->hide();
    probe(o, "a");
    steps(3);
    EXPECT_TRUE(events.empty());
    o->show();
    EXPECT_EQ(events, (std::vector<std::string>{"a.load", "a.shown"}));
    steps(1);
    o->hide();
    o->show();
    EXPECT_EQ(events, (std::vector<std::string>{"a.load", "a.shown", "a.first", "a.frame", "a.hidden",
                                                "a.shown"}));
}

// The child stays silent too: its page hides itself while loading, before the child has its turn.
TEST_F(EngineTest, ScreenThatHidesItselfWhenLoadedRegistersAndGetsNoShownUntilOpened) {
    engine.registerScene(0, "S", [] {
        GameObject* page = GameObject::create("page");
        auto& p = probe(page, "page");
        // Set after probe returns and still in time, because objects made in a scene's builder
        // load only when the builder has ended.
        p.hideSelfOnLoad = true;
        probe(GameObject::create("child", page), "child");
    });
    engine.loadScene(0);
    steps(2);
    EXPECT_EQ(events, (std::vector<std::string>{"page.load"}));
}

// Hiding the parent leaves the child's own flag set, which is why showing the parent is enough to
// bring the child back.
TEST_F(EngineTest, ParentHiddenHidesChildrenAndShowingAgainShowsThem) {
    GameObject* parent = GameObject::create("parent");
    GameObject* child = GameObject::create("child", parent);
    probe(child, "c");
    events.clear();
    parent->hide();
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    parent->show();
    EXPECT_EQ(events, (std::vector<std::string>{"c.hidden", "c.shown"}));
}

// The handles read empty and both hooks have run before the next step, for the child as well,
// though only the parent was destroyed.
TEST_F(EngineTest, DestroyEndsHandlesAtOnceAndTakesTheChildren) {
    GameObject* parent = GameObject::create("parent");
    GameObject* child = GameObject::create("child", parent);
    Probe& p = probe(child, "c");
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Probe> probeRef(&p);
    events.clear();
    GameObject::destroy(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(events, (std::vector<std::string>{"c.hidden", "c.destroyed"}));
    steps(1);
    EXPECT_EQ(engine.findComponent<Probe>(), nullptr);
}

TEST_F(EngineTest, CopyOfATemplateIsDeepAndLoadsItsComponentsAtCreation) {
    GameObject* canvas = GameObject::create("canvas");
    GameObject* tmpl = GameObject::create("coin");
    tmpl->setTag("coin");
    GameObject::create("shine", tmpl)->transform().setLocalPosition({1, 2, 3});
    // Hidden while the probe is added and shown afterwards, so the template loads here and its
    // events are cleared; the two events checked below belong to the copy.
    tmpl->hide();
    probe(tmpl, "t");
    tmpl->show();
    events.clear();
    GameObject* copy = GameObject::instantiate(*tmpl, canvas);
    EXPECT_EQ(copy->parent(), canvas);
    EXPECT_EQ(copy->tag(), "coin");
    ASSERT_EQ(copy->childCount(), 1);
    EXPECT_EQ(copy->child(0)->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(events, (std::vector<std::string>{"t.load", "t.shown"}));
    EXPECT_NE(copy->getComponent<Probe>(), tmpl->getComponent<Probe>());
}

TEST_F(EngineTest, ReparentKeepsTheWorldPosition) {
    GameObject* a = GameObject::create("a");
    a->transform().setLocalPosition({100, 50, 0});
    a->transform().setLocalScale({2, 2, 1});
    GameObject* b = GameObject::create("b");
    b->transform().setLocalPosition({10, 10, 0});
    // To stay in place under a, the local values of b must change: x becomes (10 - 100) / 2 = -45,
    // and the scale halves so that it is 1 in the world again.
    b->setParent(a);
    EXPECT_NEAR(b->transform().position().x, 10, 1e-4);
    EXPECT_NEAR(b->transform().localPosition().x, -45, 1e-4);
    EXPECT_NEAR(b->transform().lossyScale().x, 1, 1e-5);
}

// A world matrix read once is kept until something changes; every kind of change shows in the
// next read, a grandchild's too.
TEST_F(EngineTest, AWorldMatrixReadBeforeAChangeFollowsIt) {
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b", a);
    GameObject* c = GameObject::create("c", b);
    GameObject* other = GameObject::create("other");
    other->transform().setLocalPosition({1000, 0, 0});
    c->transform().setLocalPosition({1, 0, 0});
    struct Change {
        const char* what;
        std::function<void()> change;
        Vec3 world;  // where c's local point (1, 0, 0) is then
    };
    // Each change builds on the ones before, so the order and the expected points belong together.
    // At first c's point lies at x 2 inside b. Moving a to 10 gives 12; b grown three times gives
    // 10 + 6 = 16; a quarter turn puts the point at (10, 6), and another at 10 - 6 = 4.
    const std::vector<Change> changes = {
        {"a moves", [&] { a->transform().setLocalPosition({10, 0, 0}); }, {12, 0, 0}},
        {"b grows", [&] { b->transform().setLocalScale({3, 3, 3}); }, {16, 0, 0}},
        {"b turns", [&] { b->transform().setLocalEulerAngles({0, 0, 90}); }, {10, 6, 0}},
        {"b turns on", [&] { b->transform().rotate({0, 0, 90}); }, {4, 0, 0}},
        {"b turns in the world", [&] { b->transform().setRotation(Quat(1, 0, 0, 0)); }, {16, 0, 0}},
        {"b is put in the world", [&] { b->transform().setPosition({0, 20, 0}); }, {6, 20, 0}},
        {"c turns", [&] { c->transform().setLocalRotation(glm::angleAxis(glm::radians(180.0f), Vec3(0, 0, 1))); }, {0, 20, 0}},
        {"b goes under other", [&] { b->setParent(other, false); }, {990, 20, 0}},
        {"c is a root", [&] { c->setParent(nullptr, false); }, {0, 0, 0}},
    };
    // The last two changes pass false to setParent, which keeps the local values instead of the
    // world place: b is at local (-10, 20, 0), so under other at x 1000 its origin lies at 990.
    for (const Change& step : changes) {
        SCOPED_TRACE(step.what);
        (void)c->transform().localToWorld();  // read, and kept
        // The matrix was read just before, so a change that did not reach the kept value would
        // show the old point below.
        step.change();
        const Vec3 world(c->transform().localToWorld() * glm::vec4(1, 0, 0, 1));
        EXPECT_NEAR(world.x, step.world.x, 1e-3f);
        EXPECT_NEAR(world.y, step.world.y, 1e-3f);
        EXPECT_NEAR(world.z, step.world.z, 1e-3f);
    }
}

// ---- changing the tree from inside a hook -------------------------------------------------

enum class Hook { Load, Shown, FirstFrame, Frame, Hidden, Destroyed };
// The hook's value is the index, so the names must stand in the order of Hook.
const char* hookName(Hook h) {
    const char* names[] = {"onLoad", "onShown", "onFirstFrame", "onFrame", "onHidden", "onDestroyed"};
    return names[int(h)];
}

// Changes the tree once, from inside one of its hooks.
struct TreeChanger : Behaviour<TreeChanger> {
    Hook hook = Hook::Load;
    // Has to be set before the chosen hook fires, as calling an empty std::function throws. The
    // tests set it in a scene's builder, before anything loads.
    std::function<void(GameObject& self)> change;
    bool done = false;
    void fire(Hook h) {
        if (h != hook || done) return;
        // Marked before the change runs, because the change may lead back to the same hook while
        // this call is still going on.
        done = true;
        change(gameObject());
    }
    void onLoad() override { fire(Hook::Load); }
    void onShown() override { fire(Hook::Shown); }
    void onFirstFrame() override { fire(Hook::FirstFrame); }
    void onFrame() override { fire(Hook::Frame); }
    void onHidden() override { fire(Hook::Hidden); }
    void onDestroyed() override { fire(Hook::Destroyed); }
};

// Searches depth first, root included, and gives the first match, or null when the tree has no
// such name.
GameObject* named(GameObject* root, const std::string& name) {
    if (root->name() == name) return root;
    for (auto& ch : root->children())
        if (GameObject* o = named(ch.get(), name)) return o;
    return nullptr;
}

struct TreeChange {
    const char* what;
    std::function<void(GameObject& self)> change;
    std::vector<std::string> gone;  // the objects it destroys
};

// root > parent > {a, b > b1, c}; a's hook changes the tree. Hidden is reached by hiding the
// parent, Destroyed by destroying the root. Every object is loaded and gets its frames unless it
// was destroyed first, every destroyed object hears so exactly once, and whatever was destroyed
// has left the tree at the end of the frame.
TEST_F(EngineTest, HooksMayDestroyOrReparentObjectsOfTheTreeBeingWalked) {
    const std::vector<std::string> all = {"root", "parent", "a", "b", "b1", "c"};
    const std::vector<TreeChange> changes = {
        {"destroys itself", [](GameObject& a) { GameObject::destroy(&a); }, {"a"}},
        {"destroys its next sibling",
         [](GameObject& a) { GameObject::destroy(a.parent()->child(1)); }, {"b", "b1"}},
        {"destroys its parent", [](GameObject& a) { GameObject::destroy(a.parent()); },
         {"parent", "a", "b", "b1", "c"}},
    };
    const Hook hooks[] = {Hook::Load,   Hook::Shown,  Hook::FirstFrame,
                          Hook::Frame, Hook::Hidden, Hook::Destroyed};
    // Counts on over all runs, so each one registers a scene under an index and a name of its own.
    int scene = 0;
    for (const TreeChange& change : changes) {
        for (Hook hook : hooks) {
            SCOPED_TRACE(std::string(hookName(hook)) + " " + change.what);
            events.clear();
            // The builder holds hook and change by reference, so it has to run within this round
            // of the loop, as it does in the first step below.
            engine.registerScene(scene, "tree" + std::to_string(scene), [&] {
                GameObject* root = GameObject::create("root");
                probe(root, "root");
                GameObject* parent = GameObject::create("parent", root);
                probe(parent, "parent");
                GameObject* a = GameObject::create("a", parent);
                probe(a, "a");
                auto& changer = a->addComponent<TreeChanger>();
                changer.hook = hook;
                changer.change = change.change;
                probe(GameObject::create("b", parent), "b");
                // a and b were added before, so child(1) is b.
                probe(GameObject::create("b1", parent->child(1)), "b1");
                probe(GameObject::create("c", parent), "c");
            });
            engine.loadScene(scene++);
            // The first step loads the scene and also runs its first frames and frames, so a
            // change made from Load, Shown, FirstFrame or Frame is done by its end.
            steps(2);
            GameObject* root = engine.roots().back().get();
            std::map<std::string, Ref<GameObject>> refs;
            // An object that is already destroyed is not found here, and its handle is empty from
            // the start.
            for (const std::string& n : all) refs[n] = Ref<GameObject>(named(root, n));
            // Hidden and Destroyed need this push from outside. It comes after the handles were
            // made, so they are seen to go empty.
            if (hook == Hook::Hidden && refs["parent"]) refs["parent"]->hide();
            if (hook == Hook::Destroyed) GameObject::destroy(root);
            steps(1);

            // Destroying the root takes the whole tree, whatever the change destroys by itself.
            std::vector<std::string> gone = hook == Hook::Destroyed ? all : change.gone;
            auto count = [&](const std::string& event) {
                return std::count(events.begin(), events.end(), event);
            };
            for (const std::string& n : all) {
                bool destroyed = std::find(gone.begin(), gone.end(), n) != gone.end();
                // Once and not twice, even where two destroys meet, as when a destroys its parent
                // while the root is being destroyed.
                EXPECT_EQ(count(n + ".destroyed"), destroyed ? 1 : 0) << n;
                EXPECT_EQ(bool(refs[n]), !destroyed) << n;
                // What was shown heard that it was hidden before it went.
                if (destroyed) {
                    // An object destroyed before it was ever shown passes with 0 on both sides.
                    EXPECT_EQ(count(n + ".shown"), count(n + ".hidden")) << n;
                    continue;
                }
                EXPECT_EQ(count(n + ".load"), 1) << n;
                // The last step adds a third frame for what is still shown; what went hidden with
                // the parent stays at two.
                EXPECT_GE(count(n + ".frame"), 2) << n;
                if (hook == Hook::Hidden && n != "root") {
                    EXPECT_EQ(count(n + ".hidden"), 1) << n;
                }
            }
            if (refs["parent"]) {
                int children = 0;
                for (const char* n : {"a", "b", "c"}) children += refs[n] ? 1 : 0;
                // Differs if a destroyed child is still in the list or a living one has dropped
                // out of it.
                EXPECT_EQ(refs["parent"]->childCount(), children);
            }
            // In the Destroyed runs the root is already gone, and its pointer must not be used
            // again.
            if (hook != Hook::Destroyed) GameObject::destroy(root);  // quietly, before the next
            steps(1);
        }
    }
}

// A child that re-parents itself or a sibling while the scene loads (keeping itself across
// scenes, or moving to another parent) leaves no object of the scene unloaded.
TEST_F(EngineTest, ReparentingDuringLoadLeavesNoObjectUnloaded) {
    struct Case {
        const char* what;
        std::function<void(GameObject& a)> change;
        const char* newParentOf;  // the object that moved, and where it is then (null: a root)
        const char* newParent;
    };
    const std::vector<Case> cases = {
        {"keeps itself across scenes", [](GameObject& a) { GameObject::keepAcrossScenes(&a); },
         "a", nullptr},
        {"moves its next sibling to the root",
         [](GameObject& a) { a.parent()->child(1)->setParent(a.parent()->parent()); }, "b", "root"},
        {"moves itself under its next sibling",
         [](GameObject& a) { a.setParent(a.parent()->child(1)); }, "a", "b"},
    };
    int scene = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        engine.registerScene(scene, "moves" + std::to_string(scene), [&] {
            GameObject* root = GameObject::create("root");
            GameObject* parent = GameObject::create("parent", root);
            GameObject* a = GameObject::create("a", parent);
            probe(a, "a");
            auto& changer = a->addComponent<TreeChanger>();
            // hook keeps its default, Load, so the object moves while the scene is still being
            // loaded.
            changer.change = c.change;
            probe(GameObject::create("b", parent), "b");
            probe(GameObject::create("c", parent), "c");
        });
        engine.loadScene(scene++);
        steps(2);
        for (const char* n : {"a", "b", "c"}) {
            EXPECT_EQ(std::count(events.begin(), events.end(), std::string(n) + ".load"), 1) << n;
            // Two steps give exactly two frames. More would mean that the move made the walk visit
            // an object twice, fewer that it was passed over.
            EXPECT_EQ(std::count(events.begin(), events.end(), std::string(n) + ".frame"), 2) << n;
        }
        GameObject* moved = nullptr;
        // An object that keeps itself across scenes becomes a root, so the search goes through all
        // roots and not only the scene's own.
        for (auto& r : engine.roots())
            if (!moved) moved = named(r.get(), c.newParentOf);
        ASSERT_NE(moved, nullptr);
        if (c.newParent)
            EXPECT_EQ(moved->parent() ? moved->parent()->name() : "", c.newParent);
        else
            EXPECT_EQ(moved->parent(), nullptr);
        // The pointers are copied first, because destroying a root may change the list being
        // walked. A kept object must go as well, or its events would be counted in the next case.
        std::vector<GameObject*> roots;
        for (auto& r : engine.roots()) roots.push_back(r.get());
        for (GameObject* r : roots) GameObject::destroy(r);
        steps(1);
    }
}

// ---- delayed calls and routines ----------------------------------------------------------

struct Caller : Behaviour<Caller> {
    // Each run notes its frame number, so a test sees both how often a call ran and when.
    std::vector<long> ranA, ranB;
    void a() { ranA.push_back(Engine::current().frame()); }
    void b() { ranB.push_back(Engine::current().frame()); }
    void callZeroFromInside() {
        invoke(&Caller::a, 0);
        // Looked at while the caller is still running: a call carried out at once would already
        // have filled ranA.
        insideRan = !ranA.empty();
    }
    bool insideRan = false;
    // The routine keeps this pointer across its waits, so the log must live at least as long as
    // the routine.
    Routine waitTwice(std::vector<long>* log) {
        log->push_back(Engine::current().frame());
        co_await seconds(1);
        log->push_back(Engine::current().frame());
        // Zero seconds still wait for the next frame: the third note is expected one frame after
        // the second.
        co_await seconds(0);
        log->push_back(Engine::current().frame());
    }
};

// A second has 60 frames, so 4.5 seconds are 270. 0.001 seconds would round to 0 frames, but the
// least expected is 1, the same as for a delay of zero.
TEST_F(EngineTest, DelayedCallRunsRoundedFramesLater) {
    struct Case {
        float delay;
        long frames;
    } cases[] = {{0.5f, 30}, {0.2f, 12}, {4.5f, 270}, {0.0f, 1}, {0.001f, 1}, {1.0f, 60}};
    for (auto c : cases) {
        auto& k = GameObject::create("c")->addComponent<Caller>();
        long made = engine.frame();
        k.invoke(&Caller::a, c.delay);
        // Goes two frames past the due one, so a second run would show in the count.
        steps(int(c.frames) + 2);
        ASSERT_EQ(k.ranA.size(), 1u) << c.delay;
        EXPECT_EQ(k.ranA[0], made + c.frames) << c.delay;
    }
}

TEST_F(EngineTest, ZeroSecondCallNeverRunsInsideItsCaller) {
    auto& k = GameObject::create("c")->addComponent<Caller>();
    k.callZeroFromInside();
    EXPECT_FALSE(k.insideRan);
    steps(1);
    EXPECT_EQ(k.ranA.size(), 1u);
}

TEST_F(EngineTest, AllPendingCallsOfAMethodRunAndCancelCancelsAllOfThem) {
    auto& k = GameObject::create("c")->addComponent<Caller>();
    k.invoke(&Caller::a, 0.1f);
    k.invoke(&Caller::a, 0.2f);
    k.invoke(&Caller::b, 0.1f);
    // The longer delay, 0.2 seconds, is 12 frames, so 20 steps pass all three calls.
    steps(20);
    EXPECT_EQ(k.ranA.size(), 2u);
    k.invoke(&Caller::a, 0.1f);
    k.invoke(&Caller::a, 0.3f);
    k.invoke(&Caller::b, 0.1f);
    EXPECT_TRUE(k.isInvoking(&Caller::a));
    // Takes away both waiting calls of a but not the one of b, so ranB still grows to 2 while ranA
    // stays at 2.
    k.cancelInvoke(&Caller::a);
    EXPECT_FALSE(k.isInvoking(&Caller::a));
    steps(30);
    EXPECT_EQ(k.ranA.size(), 2u);
    EXPECT_EQ(k.ranB.size(), 2u);
}

TEST_F(EngineTest, RoutineRunsToItsFirstWaitAtOnceAndDiesWithItsOwner) {
    auto& k = GameObject::create("c")->addComponent<Caller>();
    std::vector<long> log;
    long start = engine.frame();
    k.startRoutine(k.waitTwice(&log));
    // No step has run yet: startRoutine itself carries the routine to its first wait.
    EXPECT_EQ(log, (std::vector<long>{start}));
    steps(61);
    EXPECT_EQ(log, (std::vector<long>{start, start + 60, start + 61}));

    std::vector<long> log2;
    auto& k2 = GameObject::create("c2")->addComponent<Caller>();
    k2.startRoutine(k2.waitTwice(&log2));
    GameObject::destroy(&k2.gameObject());
    // The routine would need 61 steps to finish, so one single note after 70 shows that it ended
    // with its owner.
    steps(70);
    EXPECT_EQ(log2.size(), 1u);
}

// ---- pointer -----------------------------------------------------------------------------

TEST_F(EngineTest, ButtonGetsDownUpClickInOrderAndOnlyTheTopmostIsHit) {
    GameObject* under = GameObject::create("under");
    auto& hu = under->addComponent<HitArea>();
    // As large as the screen, so a press that misses top lands here.
    hu.size = {720, 1280};
    GameObject* top = GameObject::create("top");
    top->transform().setLocalPosition({100, 0, 0});  // screen (460, 640)
    auto& ht = top->addComponent<HitArea>();
    ht.size = {100, 100};
    ht.pointerDown.add("t.down", [] { events.push_back("down"); });
    ht.pointerUp.add("t.up", [] { events.push_back("up"); });
    ht.click.add("t.click", [] { events.push_back("click"); });
    hu.click.add("u.click", [] { events.push_back("under.click"); });

    // Press and release both come before the step, and neither is lost: one frame gives down, up
    // and click.
    engine.pointerDown(460, 640);
    engine.pointerUp();
    steps(1);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));

    events.clear();
    engine.pointerDown(460, 640);  // released elsewhere: no click
    steps(1);
    // The pointer is now over under, which gets no click either, since the press began on top.
    engine.pointerMove(50, 50);
    engine.pointerUp();
    steps(1);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

    events.clear();
    engine.pointerDown(100, 100);
    engine.pointerUp();
    steps(1);
    EXPECT_EQ(events, (std::vector<std::string>{"under.click"}));
}

TEST_F(EngineTest, DragHoverAndLeaveReachTheComponentsOfTheHitObject) {
    GameObject* o = GameObject::create("area");
    o->addComponent<HitArea>().size = {200, 200};
    probe(o, "a");
    steps(1);
    events.clear();
    engine.pointerDown(360, 640);
    // Held still for two frames, the pointer brings a drag and then an over in each.
    steps(2);
    engine.pointerMove(700, 1200);  // drag goes on off the area; hover leaves
    steps(1);
    // The release adds no further drag, so the leave is the last event.
    engine.pointerUp();
    steps(1);
    std::vector<std::string> kinds;
    for (auto& e : events)
        if (e != "a.frame") kinds.push_back(e);
    EXPECT_EQ(kinds, (std::vector<std::string>{"a.drag", "a.over", "a.drag", "a.over", "a.drag",
                                               "a.leave"}));
}

// A finger that lifts leaves no hover behind: the button it pressed is left at once. The mouse,
// still over the button after its release, keeps it hovered until it moves away.
TEST_F(EngineTest, ALiftedFingerLeavesTheHoverAndTheMouseKeepsIt) {
    struct Case {
        bool lifted;
        std::vector<std::string> afterUp;  // the events of the frame of the release and the next
    };
    const Case cases[] = {
        {true, {"a.click", "a.leave"}},
        {false, {"a.click", "a.over", "a.over"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifted ? "finger" : "mouse");
        GameObject* o = GameObject::create("area");
        auto& area = o->addComponent<HitArea>();
        area.size = {200, 200};
        area.click.add("a.click", [] { events.push_back("a.click"); });
        probe(o, "a");
        steps(1);
        engine.pointerDown(360, 640);
        steps(1);
        events.clear();
        // The click comes either way; only the hover after it depends on whether the pointer was
        // lifted.
        engine.pointerUp(c.lifted);
        steps(2);
        std::vector<std::string> seen;
        for (auto& e : events)
            if (e != "a.frame") seen.push_back(e);
        EXPECT_EQ(seen, c.afterUp);
        // The next press puts the pointer back on the screen.
        events.clear();
        engine.pointerDown(360, 640);
        steps(1);
        EXPECT_NE(std::find(events.begin(), events.end(), "a.over"), events.end());
        engine.pointerUp();
        GameObject::destroy(o);
        steps(1);
    }
}

TEST_F(EngineTest, MouseAxesReportTheFramesMovementTimesATenth) {
    engine.pointerDown(100, 100);
    steps(1);
    // The press puts the pointer at a new place, but that does not count as movement.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);
    engine.pointerMove(130, 80);
    steps(1);
    // x goes from 100 to 130, and 30 times 0.1 is 3; y goes from 100 to 80, which gives -2.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 3);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -2);
    steps(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);
}

// ---- triggers ----------------------------------------------------------------------------

TEST_F(EngineTest, TriggerContactEntersOncePerOverlapAndTellsTheOtherTag) {
    GameObject* area = GameObject::create("area");
    auto& t = area->addComponent<Collider2D>();
    t.isTrigger = true;
    t.shape = Collider2D::Shape::Box;
    // Reaches 50 to each side of the centre, so the lobe with its radius of 10 overlaps at x 40
    // and is well clear at 300.
    t.size = {100, 100};
    probe(area, "trig");
    GameObject* lobe = GameObject::create("lobe");
    lobe->setTag("spinner");
    lobe->addComponent<Collider2D>().radius = 10;
    lobe->transform().setLocalPosition({300, 0, 0});
    steps(1);
    events.clear();
    lobe->transform().setLocalPosition({40, 0, 0});
    // Three frames of the same overlap must give a single enter.
    steps(3);
    lobe->transform().setLocalPosition({300, 0, 0});
    // A frame apart has to pass here; without it the overlap would go on and bring no second
    // enter.
    steps(1);
    lobe->transform().setLocalPosition({0, 0, 0});
    steps(1);
    std::vector<std::string> enters;
    for (auto& e : events)
        if (e.find("enter") != std::string::npos) enters.push_back(e);
    EXPECT_EQ(enters, (std::vector<std::string>{"trig.enter:spinner", "trig.enter:spinner"}));
}

// ---- the order of a frame's steps ----------------------------------------------------------

// Sets up, between two frames, something due in the next frame for each of its steps.
struct StepHost : Behaviour<StepHost> {
    void call() { events.push_back("call"); }
    void tweenDone() { events.push_back("tween"); }
    Routine waitOneFrame() {
        co_await seconds(kFrameTime);
        events.push_back("routine");
    }
    // Called between two frames with one frame of time for each, so the call, the routine and the
    // tween all fall due in the next step.
    void prepareNextFrame() {
        invoke(&StepHost::call, kFrameTime);
        startRoutine(waitOneFrame());
        // The leading :: picks the free function call, which the member of the same name would
        // hide here.
        tween::scaleTo(gameObject(),
                       {.x = 2, .time = kFrameTime, .onComplete = ::call(this, &StepHost::tweenDone)});
    }
};

// One frame in which every step has work: a scene load, a press on the new scene's button, the
// new components' first frame and frame, a delayed call, a routine and a tween that are due,
// and a trigger contact. The hooks run in the order of the steps.
TEST_F(EngineTest, AFrameRunsItsStepsInOrder) {
    engine.registerScene(0, "Steps", [] {
        GameObject* button = GameObject::create("button");
        probe(button, "p");
        auto& hit = button->addComponent<HitArea>();
        hit.size = {100, 100};
        hit.pointerDown.add("down", [] { events.push_back("down"); });
        auto& area = button->addComponent<Collider2D>();
        area.isTrigger = true;
        area.shape = Collider2D::Shape::Box;
        area.size = {100, 100};
        // A child with no position of its own, so it sits in the middle of the trigger and touches
        // it in the first frame.
        GameObject* lobe = GameObject::create("lobe", button);
        lobe->setTag("lobe");
        lobe->addComponent<Collider2D>().radius = 10;
    });
    GameObject* host = GameObject::create("host");
    // Without this the scene load in the checked frame would take the host away, and the work
    // waiting on it too.
    GameObject::keepAcrossScenes(host);
    auto& h = host->addComponent<StepHost>();
    engine.onSceneLoaded(h, [](const std::string&) { events.push_back("loaded"); });
    steps(1);
    events.clear();

    // Nothing is loaded yet. The step loads before it handles the pointer, so the press below
    // finds a button that does not exist at this point.
    engine.loadScene(0);
    engine.pointerDown(360, 640);  // the centre of the screen, where the button is
    h.prepareNextFrame();
    steps(1);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "p.load", "p.shown", "loaded",          // 1. scene load
                          "down", "p.drag", "p.over",             // 2. pointer
                          "p.first",                              // 3. first frames
                          "p.frame",                              // 4. frames
                          "call",                                 // 5. delayed calls
                          "routine",                              // 6. routines
                          "tween",                                // 7. tweens
                          "p.enter:lobe"}));                      // 8. trigger contacts
}

// ---- scenes and statics ------------------------------------------------------------------

TEST_F(EngineTest, SceneLoadHappensAtTheStartOfTheNextFrameAndKeptObjectsSurvive) {
    engine.registerScene(0, "A", [] { probe(GameObject::create("a"), "a"); });
    engine.registerScene(1, "B", [] { probe(GameObject::create("b"), "b"); });
    GameObject* kept = GameObject::create("kept");
    GameObject::keepAcrossScenes(kept);
    auto& notify = kept->addComponent<Caller>();
    std::vector<std::string> loaded;
    // Tied to a component on the kept object, so it is still there to hear of the second scene.
    engine.onSceneLoaded(notify, [&](const std::string& n) { loaded.push_back(n); });
    engine.loadScene(0);
    // Asking for the scene builds nothing yet; its builder runs in the next step.
    EXPECT_EQ(engine.findComponent<Probe>(), nullptr);
    steps(1);
    EXPECT_EQ(engine.sceneName(), "A");
    engine.loadScene("B");
    steps(1);
    EXPECT_EQ(engine.sceneName(), "B");
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(kept->destroyed());
    EXPECT_NE(std::find(events.begin(), events.end(), "a.destroyed"), events.end());
}

bool gameStatic = false;
// Built with the program's globals, so the reset is known before a test makes its first engine.
StaticReset resetGameStatic([] { gameStatic = false; });

// Uses no fixture, whose own engine would otherwise exist beside these two.
TEST(EngineStatics, ANewGameResetsEveryStatic) {
    {
        Engine e;
        // Left true when the first engine ends with this block, so the false read below can only
        // come from the reset.
        gameStatic = true;
    }
    Engine e2;
    EXPECT_FALSE(gameStatic);
}

}  // namespace
