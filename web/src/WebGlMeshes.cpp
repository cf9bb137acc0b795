#include "web/src/WebGlMeshes.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "platform/Render.h"

namespace {

// The game's light and perspective, as MeshRenderer works them out on the processor: the scene's
// one light (MeshLight's, below the shader's first lines), a shade by how much a face turns to it
// and a highlight on top; the camera on the z axis, the world's origin at the screen's centre.
const char* kVertexShader = R"(
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform vec4 uColor;
uniform float uLit;
uniform float uCamera;
varying vec4 vColor;
void main() {
    vec4 w = uModel * vec4(aPosition, 1.0);
    float depth = max(1.0, uCamera - w.z);
    // The screen's 720 x 1280 logical pixels, y down, into a target whose rows go up as the
    // screen's go down; nearer is less deep.
    gl_Position = vec4(w.x * uCamera / 360.0, -w.y * uCamera / 640.0, -w.z / 4096.0 * depth, depth);
    float shade = 1.0;
    float highlight = 0.0;
    if (uLit > 0.5) {
        vec3 n = normalize(uNormal * aNormal);
        vec3 light = normalize(LIGHT);
        shade = AMBIENT + (1.0 - AMBIENT) * max(0.0, dot(n, light));
        vec3 h = normalize(light + normalize(vec3(0.0, 0.0, uCamera) - w.xyz));
        highlight = HIGHLIGHT * pow(max(0.0, dot(n, h)), SHININESS);
    }
    vColor = clamp(vec4(aColor.rgb * uColor.rgb * shade + highlight, aColor.a * uColor.a), 0.0, 1.0);
}
)";

// `uSwap`: the target keeps its pixels blue first (SDL's ARGB8888 on OpenGL ES), as SDL's own
// draws into it do.
const char* kFragmentShader = R"(
precision mediump float;
varying vec4 vColor;
uniform float uSwap;
void main() {
    gl_FragColor = uSwap > 0.5 ? vColor.bgra : vColor;
}
)";

// SDL keeps vertex arrays 0 and 1 enabled (its positions and colours); 2 is its texture
// coordinates', which it enables when it needs them.
constexpr GLuint kPosition = 0, kNormal = 1, kColor = 2;

// A corner as the GPU reads it: where, the face's normal (the same on its three corners, so
// every face is flat as on the processor) and its colour.
struct GpuCorner {
    float x, y, z;
    float nx, ny, nz;
    std::uint8_t r, g, b, a;
};

// Whether a shader compiled or a program linked; if not, what GL says of it goes to `why`.
template <class Status, class InfoLog>
bool succeeded(GLuint object, GLenum what, Status status, InfoLog infoLog, std::string& why) {
    GLint ok = 0;
    status(object, what, &ok);
    if (ok) return true;
    char log[512] = "";
    infoLog(object, GLsizei(sizeof log), nullptr, log);
    why = log;
    return false;
}

// A float as GLSL reads one (with a point: "28" would be an int).
std::string glslFloat(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(v));
    return text;
}

// MeshLight's values for the vertex shader.
std::string lightDefines() {
    return "#define LIGHT vec3(" + glslFloat(MeshLight::kX) + ", " + glslFloat(MeshLight::kY) +
           ", " + glslFloat(MeshLight::kZ) + ")\n#define AMBIENT " +
           glslFloat(MeshLight::kAmbient) + "\n#define HIGHLIGHT " +
           glslFloat(MeshLight::kHighlight) + "\n#define SHININESS " +
           glslFloat(float(MeshLight::kShininess)) + "\n";
}

GLuint compile(GLenum kind, const std::string& text, std::string& why) {
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    if (succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, why)) return shader;
    glDeleteShader(shader);
    return 0;
}

class WebGlMeshes final : public MeshPainter {
  public:
    bool worksWith(SDL_Renderer* renderer) override {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
            std::strcmp(info.name, "opengles2") != 0)
            return false;
        return ready();
    }

    bool working() const override { return !failed_; }

    void draw(SDL_Renderer* renderer, const DrawCommand& command, int w, int h,
              const Box* clip) override {
        const MeshDraw& m = command.mesh;
        if (!m.mesh || w <= 0 || h <= 0) return;
        // Where it can land, two pixels more all round, within the clip and the target.
        const float sx = float(w) / float(kLogicalWidth), sy = float(h) / float(kLogicalHeight);
        Box area{int(std::floor(m.x0 * sx)) - 2, int(std::floor(m.y0 * sy)) - 2, 0, 0};
        area.w = int(std::ceil(m.x1 * sx)) + 2 - area.x;
        area.h = int(std::ceil(m.y1 * sy)) + 2 - area.y;
        area = intersectionOf(area, Box{0, 0, w, h});
        if (clip) area = intersectionOf(area, *clip);
        if (area.empty()) return;

        SDL_RenderFlush(renderer);  // what SDL queued before lies under it
        if (!ready()) return;
        const Uploaded* mesh = upload(m.mesh);
        if (!mesh || mesh->corners == 0) return;
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        if (!target || !depthFor(target, w, h)) return;
        Uint32 format = 0;
        SDL_QueryTexture(target, &format, nullptr, nullptr, nullptr);
        const bool swap = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;

        // Each call costs the page's main thread: what SDL never changes (the depth test's
        // function, which faces are culled) was set with the program, and the program's own
        // values are set only when they change. SDL keeps vertex arrays 0 and 1 enabled.
        glViewport(0, 0, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.x, area.y, area.w, area.h);  // a target's rows are the screen's
        glClear(GL_DEPTH_BUFFER_BIT);  // each mesh hides only its own faces
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(program_);
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, &m.model[0][0]);
        // Normals go to the world by the inverse transpose; a mirroring transform turns them over,
        // as it turns the faces.
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.model)));
        if (glm::determinant(glm::mat3(m.model)) < 0) normal = -normal;
        glUniformMatrix3fv(uNormal_, 1, GL_FALSE, &normal[0][0]);
        set(uColor_, {m.color.r, m.color.g, m.color.b, m.color.a}, 4, color_);
        set(uLit_, {m.lit ? 1.0f : 0.0f}, 1, lit_);
        set(uCamera_, {m.cameraDistance}, 1, camera_);
        set(uSwap_, {swap ? 1.0f : 0.0f}, 1, swap_);
        glBindBuffer(GL_ARRAY_BUFFER, mesh->buffer);
        glEnableVertexAttribArray(kColor);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(GpuCorner),
                              reinterpret_cast<const void*>(offsetof(GpuCorner, x)));
        glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(GpuCorner),
                              reinterpret_cast<const void*>(offsetof(GpuCorner, nx)));
        glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuCorner),
                              reinterpret_cast<const void*>(offsetof(GpuCorner, r)));
        glDrawArrays(GL_TRIANGLES, 0, mesh->corners);
        // SDL's draws go to the same framebuffer: neither depth-tested nor culled.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        SDL_RenderForgetState(renderer);  // SDL sets what these calls changed again
    }

    void reset() override {
        // Gone with the context: forgotten, not deleted.
        program_ = 0;
        failed_ = false;
        meshes_.clear();
        depth_ = 0;
        depthW_ = depthH_ = 0;
        attached_.clear();
        depthTarget_ = nullptr;
    }

  private:
    struct Uploaded {
        std::weak_ptr<const Mesh> mesh;
        GLuint buffer = 0;
        GLsizei corners = 0;
        unsigned long used = 0;  // the count of mesh draws at its last draw
    };

    // The program, made once per context; false (and one log line) when it cannot be.
    bool ready() {
        if (program_) return true;
        if (failed_) return false;
        std::string why;
        const GLuint vs = compile(GL_VERTEX_SHADER, lightDefines() + kVertexShader, why);
        const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, why) : 0;
        GLuint program = 0;
        if (vs && fs) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glBindAttribLocation(program, kPosition, "aPosition");
            glBindAttribLocation(program, kNormal, "aNormal");
            glBindAttribLocation(program, kColor, "aColor");
            glLinkProgram(program);
            if (!succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, why)) {
                glDeleteProgram(program);
                program = 0;
            }
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!program) {
            // A lost context answers every call with nothing: it is tried again once restored.
            Log::warning("meshes are drawn by the processor: the GPU's mesh program could not be "
                         "made (" + (why.empty() ? std::string("no reason given") : why) + ")");
            failed_ = true;
            return false;
        }
        program_ = program;
        // Never changed by SDL, which tests no depth and culls no face.
        glDepthFunc(GL_LESS);
        glCullFace(GL_BACK);
        // Faces counter-clockwise seen from outside turn clockwise in the target, whose y the
        // perspective turns over.
        glFrontFace(GL_CW);
        color_ = lit_ = camera_ = swap_ = Kept{};
        uModel_ = glGetUniformLocation(program, "uModel");
        uNormal_ = glGetUniformLocation(program, "uNormal");
        uColor_ = glGetUniformLocation(program, "uColor");
        uLit_ = glGetUniformLocation(program, "uLit");
        uCamera_ = glGetUniformLocation(program, "uCamera");
        uSwap_ = glGetUniformLocation(program, "uSwap");
        return true;
    }

    // The mesh's corners on the GPU, uploaded once; at an upload, meshes not drawn for a while are
    // let go.
    const Uploaded* upload(const MeshPtr& mesh) {
        ++draws_;
        Uploaded& u = meshes_[mesh.get()];
        if (u.buffer && u.mesh.lock() == mesh) {
            u.used = draws_;
            return &u;
        }
        if (!u.buffer) glGenBuffers(1, &u.buffer);
        u.mesh = mesh;
        u.used = draws_;
        const auto& pos = mesh->positions;
        const auto& idx = mesh->indices;
        const bool hasColors = mesh->colors.size() == pos.size();
        std::vector<GpuCorner> corners;
        corners.reserve(idx.size());
        for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
            const Vec3 &a = pos[idx[k]], &b = pos[idx[k + 1]], &c = pos[idx[k + 2]];
            const Vec3 n = glm::cross(b - a, c - a);
            const float len = glm::length(n);
            if (!(len > 1e-9f)) continue;  // no face to see
            const Vec3 unit = n / len;
            for (int e = 0; e < 3; ++e) {
                const MeshIndex i = idx[k + std::size_t(e)];
                const VertexColor vc = hasColors ? mesh->colors[i] : VertexColor{};
                corners.push_back({pos[i].x, pos[i].y, pos[i].z, unit.x, unit.y, unit.z, vc.r,
                                   vc.g, vc.b, vc.a});
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, u.buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(GpuCorner)),
                     corners.data(), GL_STATIC_DRAW);
        u.corners = GLsizei(corners.size());
        letGoOfUnused();  // keeps this one, just drawn: `u` still holds
        return &u;
    }

    void letGoOfUnused() {
        // The shop shows a few previews at a time out of dozens: the rest go.
        constexpr unsigned long kUnusedDraws = 600;
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (draws_ - it->second.used > kUnusedDraws || it->second.mesh.expired()) {
                glDeleteBuffers(1, &it->second.buffer);
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A uniform of the program (a float, or four) set only when its value changes.
    using Value = std::array<float, 4>;
    struct Kept {
        Value value{};
        bool set = false;
    };
    static void set(GLint at, const Value& value, int floats, Kept& last) {
        if (last.set && last.value == value) return;
        if (floats == 4)
            glUniform4f(at, value[0], value[1], value[2], value[3]);
        else
            glUniform1f(at, value[0]);
        last = {value, true};
    }

    // A depth buffer of the target's size, attached to the framebuffer SDL draws the target
    // through (SDL keeps one per size, so the same target at the same size draws through the
    // same one: only a new target or size asks GL which it is).
    bool depthFor(SDL_Texture* target, int w, int h) {
        if (target == depthTarget_ && depth_ && depthW_ == w && depthH_ == h) return true;
        GLint fbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        if (fbo == 0) return false;  // the window's own: not where the game draws
        depthTarget_ = target;
        if (!depth_ || depthW_ != w || depthH_ != h) {
            if (!depth_) glGenRenderbuffers(1, &depth_);
            glBindRenderbuffer(GL_RENDERBUFFER, depth_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            depthW_ = w;
            depthH_ = h;
            attached_.clear();
        }
        if (std::find(attached_.begin(), attached_.end(), GLuint(fbo)) == attached_.end()) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
            attached_.push_back(GLuint(fbo));
        }
        return true;
    }

    GLuint program_ = 0;
    bool failed_ = false;
    GLint uModel_ = -1, uNormal_ = -1, uColor_ = -1, uLit_ = -1, uCamera_ = -1, uSwap_ = -1;
    std::unordered_map<const Mesh*, Uploaded> meshes_;
    unsigned long draws_ = 0;  // meshes drawn so far
    GLuint depth_ = 0;
    int depthW_ = 0, depthH_ = 0;
    std::vector<GLuint> attached_;  // the framebuffers the depth buffer is attached to
    SDL_Texture* depthTarget_ = nullptr;  // the target the depth buffer was last found for
    Kept color_, lit_, camera_, swap_;  // the program's values as last set
};

}  // namespace

std::unique_ptr<MeshPainter> createWebGlMeshes() { return std::make_unique<WebGlMeshes>(); }
