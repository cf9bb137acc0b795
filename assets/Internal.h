#pragma once
// Shared between the asset kit's source files; not part of its public interface.
#include <string>
#include <string_view>
#include <vector>

#include "assets/Assets.h"

namespace assets::detail {

inline Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// Where a slot's lobes sit, and its outline.
struct SpinnerLayout {
    float lobeDistance = 0;     // from the centre to each lobe's weight
    std::vector<Vec2> centres;  // lobe weight centres, lobe 0 straight up, counter-clockwise
    std::vector<Vec2> outline;  // outer outline, counter-clockwise, at even angles from the centre
};
const SpinnerLayout& spinnerLayout(int slot);

// A spinner's outline as a signed distance (model pixels, y up, negative inside) with its lobes
// at `lobeDistance` from the centre.
class SpinnerShape {
  public:
    SpinnerShape(const SpinnerDesign& design, float lobeDistance);
    float operator()(float x, float y) const;
    // Where the ray from the centre at angle `theta` (radians, 0 = +x) last leaves the body.
    Vec2 castRay(float theta) const;

  private:
    const SpinnerDesign& s_;
    float d_, k_;
    float cos_[8], sin_[8];
};

int clampSlot(int slot);

// Texture makers by family; each returns nullptr for a name it does not make.
ImagePtr makeIcon(std::string_view name);
ImagePtr makeBackground(std::string_view name);
ImagePtr makeSpinnerPicture(int slot, std::string name, int pixels = 160);

// The menu music.
AudioClipPtr makeMusic(std::string name);

}  // namespace assets::detail
