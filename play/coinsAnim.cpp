/*
 * Animates one award coin: onLoad scatters it, onFirstFrame starts a move and a shrink of equal
 * length, and the end of the shrink calls destroyCoin.
 */
#include "play/coinsAnim.h"

#include "audio/AudioClipManager.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "play/gamePlayHandler.h"

void coinsAnim::onLoad() {
    transform().setLocalScale({1, 1, 1});
    float x = float(Random::range(-80, 80));
    float y = float(Random::range(-80, 80));
    transform().setLocalPosition({x, y, 0});
}

void coinsAnim::onFirstFrame() {
    // Both tweens share this time, so the coin reaches the icon just as it is smallest.
    timeValue = Random::range(0.5f, 1.0f);
    gamePlayHandler* hud = gamePlayHandler::Instance;
    if (hud && hud->coinImg) {
        // The icon's own local position, so it must sit in the same frame as the coins.
        Vec3 to = hud->coinImg->transform().localPosition() + Vec3{25, -20, 0};
        tween::moveTo(gameObject(), {.x = to.x, .y = to.y, .z = to.z, .time = timeValue,
                                     .ease = Ease::InBack, .space = Space::Local});
    }
    // The cleanup hangs on this tween, not on the move, so a coin with no HUD icon to fly to still
    // shrinks and goes away.
    tween::scaleTo(gameObject(), {.x = 0.5f, .y = 0.5f, .z = 0.5f, .time = timeValue,
                                  .ease = Ease::InBack, .space = Space::Local,
                                  .onComplete = call(this, &coinsAnim::destroyCoin)});
}

void coinsAnim::destroyCoin() {
    int pick = Random::range(0, 2);
    if (AudioClipManager* sounds = AudioClipManager::Instance())
        sounds->Play(pick == 1 ? InGameSounds::CoinScore2 : InGameSounds::CoinScore1, 1);
    GameObject::destroy(&gameObject());
}
