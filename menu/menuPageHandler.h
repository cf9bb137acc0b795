#pragma once
// The main menu: the cover fades, the buttons come in, the music starts; play leads to the game.
// It also carries the player's music and sound switches.
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Ref.h"
#include "platform/Render.h"
#include "screens/Sharing.h"

class menuPageHandler : public Behaviour<menuPageHandler> {
public:
    Ref<GameObject> guest;        // play
    Ref<GameObject> fb;           // share
    Ref<GameObject> rate;
    Ref<GameObject> twitter;
    Ref<GameObject> topBlackImg;  // black cover, faded away at the start

    // The music and sound switches: each shows its state with an icon and a word.
    Ref<GameObject> musicToggle;
    Ref<GameObject> soundToggle;
    Ref<UIImage> musicIcon;
    Ref<UIImage> soundIcon;
    Ref<Text> musicStateTxt;
    Ref<Text> soundStateTxt;
    ImagePtr musicOnTexture, musicOffTexture, soundOnTexture, soundOffTexture;
    ShareCardMaker shareCard;  // share: a card of the best throw; top: the records (scene data)

    void guestClick();
    void FShareClick();
    void RateClick();
    void TwitterClick();
    void fconnectClick();
    void disableTopBlackImg();
    void StartAnim();

    void musicToggleClick();
    void soundToggleClick();
    void showSettings();

    void onFirstFrame() override;
};
