#pragma once
// Sharing a throw: the card (drawn by the scene's card maker) and a line of text go to the
// platform's share (a PNG in screenshots/ and the clipboard on a desktop, the share sheet in a
// browser), and a short notice tells the player what happened.
#include <functional>
#include <string>

#include "platform/Banner.h"
#include "platform/Image.h"

struct ShareCardMaker {
    std::function<ImagePtr(int slot, int spins, int best)> draw;  // scene data
    BannerStyle notice;                                           // the look of the notice
};

// The card of a spinner just won (the gift popup's share).
struct GiftCardMaker {
    std::function<ImagePtr(int slot)> draw;  // scene data
    BannerStyle notice;
};

// Shows a notice for `seconds`, unless a lasting one (progress that cannot be saved) is up: that
// one matters more and stays.
void showShortNotice(const std::string& headline, const std::string& detail,
                     const BannerStyle& style, float seconds);

// Shares a throw of `spins` with the best `best`, thrown with the spinner in `slot`. The line of
// text is `text`. Returns whether anything was shared (or is on its way: a browser's share sheet
// answers later, and the notice comes then).
bool shareThrow(const ShareCardMaker& maker, int slot, int spins, int best, const std::string& text);

// Shares `picture` (may be empty: then the text alone) and `text` as shareThrow does. Once it is
// known that they went somewhere (a sheet, a download, the screenshots folder or the clipboard;
// not a closed sheet), `onShared` runs, at once or in a later frame, and what it returns (may be
// empty) is added to the notice.
bool sharePicture(ImagePtr picture, const std::string& text, const BannerStyle& notice,
                  std::function<std::string()> onShared = {});
