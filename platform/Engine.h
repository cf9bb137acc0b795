#pragma once
// The running game: scenes, the fixed-step frame loop, delayed calls, routines, input, and the
// backends it draws, plays and stores through.
//
// Each frame, in this order:
//   1. finish a pending scene load (destroy the old scene but kept objects, build the new one,
//      run onLoad/onShown, send the finished-loading notification);
//   2. pointer events: down, up, click, drag, hover/leave, to the topmost active hit area;
//   3. onFirstFrame for components that have not had it;
//   4. onFrame for every active component, in hierarchy order;
//   5. delayed calls that are due;
//   6. timed routines that are due;
//   7. tweens advance by 1/60 s; completion callbacks run;
//   8. 2D trigger contacts (enter events);
//   (then the sound backend advances and the store tries again what waits to be saved; the real
//   loop draws the frame).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Store.h"

class Renderer;

class TweenSystem;
class HitArea;
class Collider2D;

constexpr float kFrameTime = 1.0f / 60.0f;

using SceneBuilder = std::function<void()>;

// Resets every static of the game when a new game starts (a new process or a new test fixture).
struct StaticReset {
    explicit StaticReset(std::function<void()> fn);
    static void runAll();
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of the running game, for the engine's own free functions (GameObject::create,
    // Input, Time, ...). Checked: with no engine made, the process stops with a message naming
    // the mistake instead of reading through a null pointer.
    static Engine& current();
    static bool running();  // whether an engine exists (current() may be called)

    // ---- backends (defaults: in-memory store, headless audio, links that open nothing) ----
    void setStore(std::unique_ptr<StoreBackend> store);
    StoreBackend& store() { return *store_; }
    void setAudio(std::unique_ptr<AudioBackend> audio);
    AudioBackend& audio() { return *audio_; }
    void setLinkOpener(std::unique_ptr<LinkOpener> links);
    void openLink(const std::string& url);
    // Without a sharer (a script without a data folder) nothing is saved or copied.
    void setSharer(std::unique_ptr<Sharer> sharer);
    ShareResult share(const ShareRequest& request);
    // Lines of text laid out by their drawn width (the notice panel). Without a measure, or when
    // it has no font, the width is estimated generously from the number of characters.
    void setTextMeasure(std::unique_ptr<TextMeasure> measure);
    float textWidth(const std::string& text, float size, bool bold = true);
    // Without a vibrator (the desktop, scripts) pulses are felt nowhere.
    void setVibrator(std::unique_ptr<Vibrator> vibrator);
    void pulse();  // one event to feel, paced (platform/Haptics.h)
    // Hand a backend over, to be wrapped in a decorator and set again (platform/Recording.h).
    std::unique_ptr<AudioBackend> releaseAudio();
    std::unique_ptr<LinkOpener> releaseLinkOpener();

    // ---- scenes ----
    void registerScene(int buildIndex, const std::string& name, SceneBuilder builder);
    void loadScene(int buildIndex);
    void loadScene(const std::string& name);
    bool hasScene(const std::string& name) const;
    const std::string& sceneName() const { return sceneName_; }
    bool building() const { return building_; }
    // Subscribers get the new scene's name after it has loaded; dropped with their owner.
    void onSceneLoaded(Component& owner, std::function<void(const std::string&)> fn);

    // ---- the end of the game ----
    // Subscribers run once when the game quits (whatever the way), while the store is still
    // open: the place to save what is only held in memory. Dropped with their owner.
    void onQuit(Component& owner, std::function<void()> fn);
    void quit();  // runs them; later calls do nothing
    bool quitting() const { return quit_; }
    // The game asks to end (a back on the menu); the host then ends the run the way closing the
    // window does, which calls quit().
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- frames ----
    void step();  // one whole frame
    long frame() const { return frame_; }
    float time() const { return float(frame_) * kFrameTime; }

    // ---- pointer (logical screen pixels, origin bottom-left) ----
    void pointerDown(float x, float y);
    void pointerMove(float x, float y);
    // `lifted`: a finger left the screen, so the pointer is over nothing afterwards (a touch
    // leaves no hover behind; the mouse stays where it is, and so does its hover).
    void pointerUp(bool lifted = false);
    // Delivers pointer-down, pointer-up and click to this hit area in the next frame.
    void tap(HitArea& button);
    // A key or wheel turn (notches, up positive), taking effect in the next frame like a press.
    void keyDown(Key key);
    void wheel(float notches);
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }
    Vec2 pointerDelta() const { return delta_; }
    // The topmost active, interactable hit area at a point of the screen (what a press there
    // would reach), or null.
    HitArea* hitTest(Vec2 screen);

    // ---- drawing ----
    // `wholeMeshes`: the backend draws meshes whole (RenderBackend::drawsMeshes).
    void buildDrawList(DrawList& out, bool wholeMeshes = false);

    // ---- objects ----
    GameObject* createObject(const std::string& name, GameObject* parent);
    GameObject* instantiate(const GameObject& original, GameObject* parent);
    void destroy(GameObject* object);
    void keepAcrossScenes(GameObject* object);
    std::unique_ptr<GameObject> takeRoot(GameObject* object);
    void addRoot(std::unique_ptr<GameObject> object);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    template <class T>
    T* findComponent() const {
        for (auto& r : roots_)
            if (auto* t = r->getComponentInChildren<T>(false)) return t;
        return nullptr;
    }

    // ---- lifecycle plumbing used by GameObject/Component ----
    void activate(GameObject& object);    // object became active: onLoad / onShown
    void deactivate(GameObject& object);  // object stopped being active: onHidden
    void componentAdded(Component& c);
    void structureChanged() { ++structureVersion_; }
    void scheduleCall(Component& owner, const Component::MethodKey& key, std::function<void()> fn,
                      float delaySeconds);
    void cancelCalls(Component& owner, const Component::MethodKey& key);
    bool hasCalls(const Component& owner, const Component::MethodKey& key) const;
    void startRoutine(Component& owner, Routine routine);
    TweenSystem& tweens() { return *tweens_; }

private:
    struct PendingCall {
        Ref<Component> owner;
        Component::MethodKey key;
        std::function<void()> fn;
        long dueFrame;
        std::shared_ptr<bool> cancelled;
    };
    struct RunningRoutine {
        Ref<Component> owner;
        Routine::Handle handle;
    };
    struct SceneInfo {
        int index;
        std::string name;
        SceneBuilder builder;
    };
    struct Subscriber {
        Ref<Component> owner;
        std::function<void(const std::string&)> fn;
    };
    struct PointerEvent {
        enum class Kind { Down, Move, Up, Tap, Key, Wheel } kind;
        Vec2 pos;
        Ref<HitArea> target;
        Key key = Key::Back;
        float notches = 0;
        bool lifted = false;
    };

    void finishSceneLoad();
    void processPointer();
    void runFirstFrames();
    void runFrames();
    void runCalls();
    void runRoutines();
    void runTriggers();
    void collectComponents(GameObject& o);
    void refreshLists();
    // Offers an event to the active components from the topmost down; true when one took it.
    bool offerTopDown(const std::function<bool(Component&)>& take);
    void freeGraveyard();
    void markDestroyed(GameObject& o);

    std::unique_ptr<StoreBackend> store_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<LinkOpener> links_;
    std::unique_ptr<Sharer> sharer_;
    std::unique_ptr<TextMeasure> textMeasure_;
    std::unique_ptr<Vibrator> vibrator_;
    HapticPacer haptics_;
    std::unique_ptr<TweenSystem> tweens_;

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<const Renderer*> drawOrder_;  // buildDrawList's, kept between frames
    std::vector<ScreenRect> covers_;          // the opaque covers among them, the last first
    std::vector<std::size_t> coverAt_;        // where each is in the order
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<SceneInfo> scenes_;
    std::string sceneName_;
    int pendingScene_ = -1;
    bool building_ = false;
    std::vector<Subscriber> sceneSubscribers_;
    std::vector<std::pair<Ref<Component>, std::function<void()>>> quitSubscribers_;
    bool quit_ = false;

    long frame_ = 0;
    std::vector<PendingCall> calls_;
    std::vector<PendingCall> runningCalls_;
    // The components of shown subtrees in hierarchy order, and the hit areas and colliders among
    // them: rebuilt only after the tree or a visibility has changed.
    std::vector<Component*> components_;
    std::vector<HitArea*> hitAreas_;
    std::vector<Collider2D*> colliders_;
    unsigned long structureVersion_ = 1;
    unsigned long listsVersion_ = 0;
    std::vector<Component*> frameSnapshot_;
    std::vector<RunningRoutine> routines_;

    std::vector<PointerEvent> pointerQueue_;
    Vec2 pointer_{0, 0};
    Vec2 lastFramePointer_{0, 0};
    Vec2 delta_{0, 0};
    bool held_ = false;
    bool quitRequested_ = false;
    bool pointerKnown_ = false;
    Ref<HitArea> pressed_;
    Vec2 pressStart_{0, 0};
    float pressTravel_ = 0;  // farthest distance from pressStart_ during the press
    Ref<HitArea> hovered_;

    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> contacts_;
};

// What game code reads each frame.
namespace Input {
Vec2 mousePosition();
float getAxis(const std::string& name);  // "Mouse X", "Mouse Y": movement this frame × 0.1
bool pointerHeld();
}  // namespace Input

namespace Screen {
int width();
int height();
}  // namespace Screen

namespace Time {
float deltaTime();
float time();
}  // namespace Time

namespace SceneManager {
void loadScene(int buildIndex);
void loadSceneAsync(const std::string& name);
const std::string& activeSceneName();
}  // namespace SceneManager

namespace Application {
void openURL(const std::string& url);
void Quit();  // ends the game at the end of this frame, as closing its window does
ShareResult share(const ShareRequest& request);
}
