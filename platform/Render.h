#pragma once
// What the scene draws: materials, renderers for images, sprites and 3D meshes, and text labels.
// Drawing follows the hierarchy: parents before children, siblings in order.
#include <map>
#include <string>

#include "platform/Backend.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Mesh.h"

struct Material {
    Color color = Color::white();  // the main colour
    ImagePtr mainTexture;
    std::map<std::string, Color> colors;  // named colour properties such as "_TintColor"
    // Which colour the renderer draws with: the main one, or a named property (a tint layer).
    std::string drawColorProperty;

    Color getColor(const std::string& property) const;
    void setColor(const std::string& property, const Color& c) { colors[property] = c; }
    bool hasColor(const std::string& property) const { return colors.count(property) != 0; }
    Color drawColor() const;
};

struct DrawContext;

class Renderer : public Component {
public:
    Material material;
    BlendMode blend = BlendMode::Alpha;
    virtual void draw(DrawContext& ctx) const = 0;
    // The rectangle it paints over with opaque pixels, so that nothing drawn before it shows
    // there (a bar over a list; a page over the whole scene), if it paints one.
    virtual bool opaqueCover(const DrawContext&, ScreenRect&) const { return false; }
};

enum class FillMethod { None, Horizontal, Radial };

// A textured rectangle (a sprite; on the canvas, a UI image), centred on its object. Its colour
// is the material's main colour and its picture the main texture.
class UIImage : public Behaviour<UIImage, Renderer> {
public:
    Vec2 size{100, 100};
    FillMethod fillMethod = FillMethod::None;
    // The picture looks the same at every turn (a radial glow): turned only about the view
    // axis, it is drawn unturned, which SDL's software renderer copies as a rectangle instead of
    // through its far slower textured triangles.
    bool round = false;

    Color color() const { return material.color; }
    void setColor(const Color& c) { material.color = c; }
    ImagePtr sprite() const { return material.mainTexture; }
    void setSprite(ImagePtr s) { material.mainTexture = std::move(s); }
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);  // held within 0 to 1

    void draw(DrawContext& ctx) const override;
    bool opaqueCover(const DrawContext& ctx, ScreenRect& out) const override;

private:
    float fillAmount_ = 1;
};

// The scene's one light on a lit mesh, wherever the mesh is drawn (the processor, or the GPU): a
// face is shaded from `kAmbient` to 1 by how much it turns to the light, and a highlight of up to
// `kHighlight` is added where it mirrors the light to the camera (sharpness `kShininess`).
struct MeshLight {
    static constexpr float kX = -0.35f, kY = 0.55f, kZ = 0.76f;  // towards the light, unnormalised
    static constexpr float kAmbient = 0.38f;
    static constexpr float kHighlight = 0.45f;
    static constexpr int kShininess = 28;
};

// A 3D mesh, transformed on the CPU, depth-sorted and lit by one light.
class MeshRenderer : public Behaviour<MeshRenderer, Renderer> {
public:
    MeshPtr mesh;
    bool lit = true;
    void draw(DrawContext& ctx) const override;

private:
    bool drawWhole(DrawContext& ctx, const Mat4& m, const Color& mc) const;
};

// A text label, centred on its object in a box.
class Text : public Behaviour<Text, Renderer> {
public:
    Vec2 size{400, 80};
    float fontSize = 40;
    TextAlign align = TextAlign::Center;

    const std::string& text() const { return text_; }
    void setText(const std::string& t) { text_ = t; }
    Color color() const { return material.color; }
    void setColor(const Color& c) { material.color = c; }
    void draw(DrawContext& ctx) const override;

private:
    std::string text_;
};

// The first label on an object or its children (hidden ones included).
Text* findLabel(GameObject& object);

// Per-frame drawing state shared by the renderers.
struct DrawContext {
    DrawList& list;
    // Projects a world point (canvas pixels, origin at the screen centre, y up) to the screen.
    Vec2 toScreen(const Vec3& world) const;
    float cameraDistance = 2400;
    // The backend draws meshes whole (on the GPU): a mesh it can draw goes as one command.
    bool wholeMeshes = false;
    // The opaque covers of what is drawn after the renderer drawing now: what lies wholly under
    // one of them need not be drawn. Meshes, whose triangles cost the most, leave it out.
    const ScreenRect* coversAbove = nullptr;
    std::size_t coversAboveCount = 0;
    // Whether a box on the screen lies wholly under a cover of what is drawn after it.
    bool hiddenByCovers(float x0, float y0, float x1, float y1) const {
        for (std::size_t i = 0; i < coversAboveCount; ++i)
            if (coversAbove[i].holds(x0, y0, x1, y1)) return true;
        return false;
    }
};
