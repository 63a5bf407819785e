#include "platform/render/GLRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/DriverPages.h"
#include "platform/render/GlFunctions.h"

namespace engine {

using namespace gl;

namespace {

// Shader features, one program per combination in use.
enum Variant : unsigned {
    kLit = 1u << 0,
    kTexture = 1u << 1,
    kGradient = 1u << 2,
    kAnim = 1u << 3,
    kFog = 1u << 4,
    kAdditive = 1u << 5,
};

const char* kSceneVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in float a_phase;
uniform mat4 u_viewProjection;
uniform float u_time;
uniform vec2 u_anim;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform float u_emission;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
#ifdef LIT
// The light's factor on each side of the face. The light is directional and diffuse only, so a face with
// one normal gets exactly what a per-pixel sum gives, and the pixels only pick a side and multiply.
out vec3 v_lightFront;
out vec3 v_lightBack;
vec3 LightFactor(vec3 n) {
    float diffuse = max(dot(n, u_toLight), 0.0);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    return mix(ambient + u_lightColor * diffuse, vec3(1.0), u_emission);
}
#endif
void main() {
    vec3 p = a_position;
#ifdef ANIM
    // One hop per loop, shifted by the renderer's phase.
    float t = fract((u_time + a_phase) / u_anim.x);
    p.y += u_anim.y * sin(3.14159265 * t);
#endif
    v_world = p;
#ifdef LIT
    vec3 n = normalize(a_normal);
    v_lightFront = LightFactor(n);
    v_lightBack = LightFactor(-n);
#endif
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_viewProjection * vec4(p, 1.0);
}
)";

const char* kSceneFragment = R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
#ifdef LIT
in vec3 v_lightFront;
in vec3 v_lightBack;
#endif
out vec4 o_color;
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
uniform vec4 u_fromColor;
uniform vec4 u_toColor;
uniform sampler2D u_texture;
uniform float u_coverage;  // 1: a one-channel coverage texture (the glyph atlas), white times its one byte
void main() {
    vec4 c = v_color;
#ifdef GRADIENT
    c *= mix(u_fromColor, u_toColor, clamp(v_uv.y, 0.0, 1.0));
#endif
    // Premultiplied from here on: blending, filtering and fog all stay linear in it.
    c.rgb *= c.a;
#ifdef TEXTURE
    vec4 t = texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
    c *= mix(t, t.rrrr, u_coverage);
#endif
#ifdef LIT
    c.rgb *= gl_FrontFacing ? v_lightFront : v_lightBack;
#endif
#ifdef FOG
    // u_fogRange is (end, 1 / (end - start)): one multiply-add a pixel past the distance.
    float d = length(v_world - u_cameraPosition);
    float f = clamp((u_fogRange.x - d) * u_fogRange.y, 0.0, 1.0);
#ifdef ADDITIVE
    c.rgb *= f;
#else
    c.rgb = mix(u_fogColor * c.a, c.rgb, f);
#endif
#endif
    o_color = c;
}
)";

const char* kOverlayVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texCoord;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_clip;
uniform vec2 u_screen;
out vec2 v_texCoord;
out vec4 v_color;
out vec4 v_clip;
void main() {
    v_texCoord = a_texCoord;
    v_color = a_color;
    v_clip = a_clip;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kOverlayFragment = R"(
in vec2 v_texCoord;
in vec4 v_color;
in vec4 v_clip;
out vec4 o_color;
uniform sampler2D u_texture;
uniform float u_coverage;  // 1: a one-channel coverage texture (the glyph atlas), white times its one byte
void main() {
    // The framebuffer is the screen, so fragment coordinates are screen pixels.
    vec2 p = gl_FragCoord.xy;
    if (p.x < v_clip.x || p.y < v_clip.y || p.x > v_clip.z || p.y > v_clip.w) discard;
    vec4 c = v_color;
    c.rgb *= c.a;
    vec4 t = texture(u_texture, v_texCoord);
    o_color = mix(t, t.rrrr, u_coverage) * c;
}
)";

// The sky: a grid of quads over the whole view at the far plane, drawn after the opaque scene so only the
// pixels nothing covered take it. Each grid point takes the colour of its view ray's height above the
// horizon, the background colour at the horizon (where the fog meets it) blending to the sky colour straight
// up; pixels just interpolate, which keeps the pass as cheap as a flat fill. The grid starts a little below
// the horizon: under it the ground always covers the view.
constexpr int kSkyColumns = 4;
constexpr int kSkyRows = 24;

const char* kSkyVertex = R"(
uniform mat4 u_inverseViewProjection;
uniform vec3 u_cameraPosition;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform float u_bottom;
out vec3 v_color;
const ivec2 kGrid = ivec2(SKY_COLUMNS, SKY_ROWS);
void main() {
    // Two triangles per cell, cells row by row.
    int cell = gl_VertexID / 6;
    int corner = gl_VertexID - cell * 6;
    int cx = cell - (cell / kGrid.x) * kGrid.x + ((corner == 1 || corner == 2 || corner == 4) ? 1 : 0);
    int cy = cell / kGrid.x + ((corner == 2 || corner == 4 || corner == 5) ? 1 : 0);
    vec2 p = vec2(float(cx) / float(kGrid.x) * 2.0 - 1.0, mix(u_bottom, 1.0, float(cy) / float(kGrid.y)));
    vec4 far = u_inverseViewProjection * vec4(p, 1.0, 1.0);
    vec3 ray = normalize(far.xyz / far.w - u_cameraPosition);
    v_color = mix(u_horizon, u_zenith, smoothstep(0.0, 0.55, ray.y));
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, time = -1, anim = -1, cameraPosition = -1, fogColor = -1, fogRange = -1, toLight = -1,
          lightColor = -1, ambientSky = -1, ambientGround = -1, emission = -1, fromColor = -1, toColor = -1,
          texture = -1, screen = -1, coverage = -1;
};

struct CachedTexture {
    std::weak_ptr<const void> owner;
    GLuint id = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    int channels = 4;
};

// Opaque triangles after which the frame so far goes to the rasteriser (see Render).
constexpr uint32_t kFlushTriangles = 2000;

// Staging memory for premultiplying pictures kept between uploads; anything bigger is freed after use.
constexpr size_t kKeptScratchBytes = 256u * 1024u;

GLuint Compile(GLenum type, const std::string& source, std::string* error) {
    GLuint s = CreateShader(type);
    const char* text = source.c_str();
    ShaderSource(s, 1, &text, nullptr);
    CompileShader(s);
    GLint ok = 0;
    GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        GetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        if (error) *error = std::string("shader did not compile: ") + log;
        DeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const std::string& header, const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragment, error);
    if (!fs) {
        DeleteShader(vs);
        return 0;
    }
    GLuint p = CreateProgram();
    AttachShader(p, vs);
    AttachShader(p, fs);
    LinkProgram(p);
    // Detached as well as deleted, so the driver frees the compiled stages now rather than with the program.
    DetachShader(p, vs);
    DetachShader(p, fs);
    DeleteShader(vs);
    DeleteShader(fs);
    GLint ok = 0;
    GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        GetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        if (error) *error = std::string("shader did not link: ") + log;
        DeleteProgram(p);
        return 0;
    }
    return p;
}

void FillLocations(Program& p) {
    p.viewProjection = GetUniformLocation(p.id, "u_viewProjection");
    p.time = GetUniformLocation(p.id, "u_time");
    p.anim = GetUniformLocation(p.id, "u_anim");
    p.cameraPosition = GetUniformLocation(p.id, "u_cameraPosition");
    p.fogColor = GetUniformLocation(p.id, "u_fogColor");
    p.fogRange = GetUniformLocation(p.id, "u_fogRange");
    p.toLight = GetUniformLocation(p.id, "u_toLight");
    p.lightColor = GetUniformLocation(p.id, "u_lightColor");
    p.ambientSky = GetUniformLocation(p.id, "u_ambientSky");
    p.ambientGround = GetUniformLocation(p.id, "u_ambientGround");
    p.emission = GetUniformLocation(p.id, "u_emission");
    p.fromColor = GetUniformLocation(p.id, "u_fromColor");
    p.toColor = GetUniformLocation(p.id, "u_toColor");
    p.texture = GetUniformLocation(p.id, "u_texture");
    p.screen = GetUniformLocation(p.id, "u_screen");
    p.coverage = GetUniformLocation(p.id, "u_coverage");
}

void SetColor4(GLint loc, const Color& c) {
    if (loc >= 0) Uniform4f(loc, c.r, c.g, c.b, c.a);
}
void SetColor3(GLint loc, const Color& c, float k = 1.0f) {
    if (loc >= 0) Uniform3f(loc, c.r * k, c.g * k, c.b * k);
}

}  // namespace

struct GLRenderer::Impl {
    bool gles = false;
    std::string header;
    std::map<unsigned, Program> programs;
    Program overlay;
    GLuint sky = 0;
    bool skyTried = false;
    GLint skyInverse = -1, skyCamera = -1, skyHorizon = -1, skyZenith = -1, skyBottom = -1;
    GLuint sceneVao = 0, sceneVbo = 0, sceneIbo = 0;
    GLuint overlayVao = 0, overlayVbo = 0;
    GLuint referenceVao = 0, referenceVbo = 0, referenceIbo = 0;
    // The static stream's copy: re-made when the stream is laid out afresh or outgrows it.
    GLuint staticVao = 0, staticVbo = 0, staticIbo = 0;
    uint64_t staticGeneration = ~0ull;
    size_t staticVertexCapacity = 0, staticIndexCapacity = 0;
    size_t staticVertices = 0, staticIndices = 0;  // elements of the stream the buffers hold
    PFNGLMULTIDRAWELEMENTSPROC multiDrawElements = nullptr;  // desktop GL; GLES draws span by span
    std::vector<GLsizei> spanCounts;
    std::vector<const void*> spanOffsets;
    int referenceIndices = 0;
    GLuint fbo = 0, colorTexture = 0, depthBuffer = 0;
    int fboWidth = 0, fboHeight = 0;
    bool hasFrame = false;
    GLuint whiteTexture = 0;
    // Looks to build ahead of a scene, a frame's share of time at a time, and what drawing them needs while
    // they last.
    std::vector<GLRenderer::WarmUpLook> warmUps;
    std::chrono::steady_clock::duration warmUpShare{};
    GLuint warmVao = 0, warmVbo = 0, warmCoverage = 0, warmPicture = 0;
    PFNGLRELEASESHADERCOMPILERPROC releaseShaderCompiler = nullptr;  // optional: not every driver has it
    // A look was built this frame (a program linked, or a warm-up draw's state compiled), so the software
    // driver's compiler ran.
    bool builtLook = false;
    LibraryCode compilerCode{"libLLVM"};  // empty with a driver that has no such compiler
    std::unordered_map<const void*, CachedTexture> textures;
    std::vector<uint8_t> scratch;

    ~Impl() {
        for (auto& [variant, p] : programs) DeleteProgram(p.id);
        if (overlay.id) DeleteProgram(overlay.id);
        if (sky) DeleteProgram(sky);
        GLuint vaos[] = {sceneVao, overlayVao, referenceVao, staticVao};
        DeleteVertexArrays(4, vaos);
        GLuint buffers[] = {sceneVbo, sceneIbo, overlayVbo, referenceVbo, referenceIbo, staticVbo, staticIbo};
        DeleteBuffers(7, buffers);
        for (auto& [key, t] : textures) DeleteTextures(1, &t.id);
        DeleteTextures(1, &whiteTexture);
        EndWarmUp();
        ReleaseTarget();
    }

    // Opaque draws write depth and replace; the others blend premultiplied colour over what is there (or add
    // to it) without writing depth.
    static void BlendState(bool opaque, bool additive) {
        DepthMask(opaque ? GL_TRUE : GL_FALSE);
        if (opaque) {
            Disable(GL_BLEND);
            return;
        }
        Enable(GL_BLEND);
        if (additive)
            BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        else
            BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // One look drawn into the pixel at the target's corner with the state the frame would draw it with;
    // the frame's clear that follows covers it.
    void DrawWarmUp(const GLRenderer::WarmUpLook& look) {
        if (!warmVao) {
            // A triangle over the whole view, in both vertex layouts' first attribute.
            const SceneVertex corners[3] = {
                {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f},
                {{3.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f},
                {{-1.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f},
            };
            GenVertexArrays(1, &warmVao);
            GenBuffers(1, &warmVbo);
            BindVertexArray(warmVao);
            BindBuffer(GL_ARRAY_BUFFER, warmVbo);
            BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
            SceneAttributes();
            const uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
            // Pictures shaped as the scene's are: a coverage atlas and a colour picture, filtered, clamped.
            GenTextures(1, &warmCoverage);
            BindTexture(GL_TEXTURE_2D, warmCoverage);
            PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 2, 2, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
            GenTextures(1, &warmPicture);
            BindTexture(GL_TEXTURE_2D, warmPicture);
            TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            for (GLuint t : {warmCoverage, warmPicture}) {
                BindTexture(GL_TEXTURE_2D, t);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            }
        }
        builtLook = true;
        const GLuint picture = look.textureChannels == 1 ? warmCoverage : look.textureChannels == 4 ? warmPicture : whiteTexture;
        const bool opaque = !look.overlay && look.pass == RenderPass::Opaque;
        const bool additive = !look.overlay && look.shader == ShaderKind::Additive;
        Program* p = nullptr;
        if (look.overlay) {
            p = &overlay;
        } else {
            unsigned variant = look.fog ? kFog : 0u;
            if (IsLit(look.shader)) variant |= kLit;
            if (look.textureChannels > 0) variant |= kTexture;
            if (look.animated) variant |= kAnim;
            if (additive) variant |= kAdditive;
            p = SceneProgram(variant);
        }
        if (!p || !p->id) return;
        Viewport(0, 0, 1, 1);
        UseProgram(p->id);
        const Matrix4 identity(1.0f);
        if (p->viewProjection >= 0) UniformMatrix4fv(p->viewProjection, 1, GL_FALSE, &identity[0][0]);
        if (p->anim >= 0) Uniform2f(p->anim, 1.0f, 0.0f);
        if (p->fogRange >= 0) Uniform2f(p->fogRange, 1.0f, 1.0f);
        if (p->screen >= 0) Uniform2f(p->screen, 1.0f, 1.0f);
        if (p->texture >= 0) Uniform1i(p->texture, 0);
        if (p->coverage >= 0) Uniform1f(p->coverage, look.textureChannels == 1 ? 1.0f : 0.0f);
        ActiveTexture(GL_TEXTURE0);
        BindTexture(GL_TEXTURE_2D, picture);
        if (look.overlay) {
            Disable(GL_DEPTH_TEST);
        } else {
            Enable(GL_DEPTH_TEST);
            DepthFunc(GL_LEQUAL);
        }
        Disable(GL_CULL_FACE);
        BlendState(opaque, additive);
        const bool shadow = look.pass == RenderPass::Shadow && !look.overlay;
        if (shadow) {
            Enable(GL_POLYGON_OFFSET_FILL);
            PolygonOffset(-1.0f, -1.0f);
        }
        BindVertexArray(warmVao);
        DrawArrays(GL_TRIANGLES, 0, 3);
        if (shadow) Disable(GL_POLYGON_OFFSET_FILL);
        Disable(GL_BLEND);
        DepthMask(GL_TRUE);
        BindVertexArray(0);
    }

    // The software driver's compiler library (libLLVM) pages in 25 to 50 MB of its code to build a look,
    // counted as the game's, and then idles until the next look: let go of once the looks built ahead are
    // done (the pages stay in the system's file cache; let go of between two of those frames, they would
    // be paged in again the next frame, about 7 ms each time), so the scene loaded after them does not hold
    // them too, nor does the race. A look built later is let go of at the end of its frame.
    void ReleaseCompilerPages() {
        builtLook = false;
        compilerCode.Release();
    }

    void EndWarmUp() {
        warmUps.clear();
        if (warmVao) DeleteVertexArrays(1, &warmVao);
        if (warmVbo) DeleteBuffers(1, &warmVbo);
        if (warmCoverage) DeleteTextures(1, &warmCoverage);
        if (warmPicture) DeleteTextures(1, &warmPicture);
        warmVao = warmVbo = warmCoverage = warmPicture = 0;
    }

    void ReleaseTarget() {
        if (fbo) DeleteFramebuffers(1, &fbo);
        if (colorTexture) DeleteTextures(1, &colorTexture);
        if (depthBuffer) DeleteRenderbuffers(1, &depthBuffer);
        fbo = colorTexture = depthBuffer = 0;
        fboWidth = fboHeight = 0;
    }

    bool EnsureTarget(int w, int h) {
        if (fbo && w == fboWidth && h == fboHeight) return true;
        ReleaseTarget();
        GenTextures(1, &colorTexture);
        BindTexture(GL_TEXTURE_2D, colorTexture);
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GenRenderbuffers(1, &depthBuffer);
        BindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        GenFramebuffers(1, &fbo);
        BindFramebuffer(GL_FRAMEBUFFER, fbo);
        FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
        FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        if (CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("renderer: the offscreen framebuffer is incomplete");
            ReleaseTarget();
            return false;
        }
        fboWidth = w;
        fboHeight = h;
        return true;
    }

    // Null when the sky program would not build (logged once); the flat background stays then.
    bool SkyProgram() {
        if (skyTried) return sky != 0;
        skyTried = true;
        builtLook = true;
        std::string error;
        std::string defines = header + "#define SKY_COLUMNS " + std::to_string(kSkyColumns) + "\n#define SKY_ROWS " +
                              std::to_string(kSkyRows) + "\n";
        sky = Link(defines, kSkyVertex, kSkyFragment, &error);
        if (!sky) {
            Log::Error("renderer: " + error);
            return false;
        }
        skyInverse = GetUniformLocation(sky, "u_inverseViewProjection");
        skyCamera = GetUniformLocation(sky, "u_cameraPosition");
        skyHorizon = GetUniformLocation(sky, "u_horizon");
        skyZenith = GetUniformLocation(sky, "u_zenith");
        skyBottom = GetUniformLocation(sky, "u_bottom");
        return true;
    }

    void DrawSky(const CameraView& cam, const Color& zenith) {
        if (!SkyProgram()) return;
        UseProgram(sky);
        Matrix4 inverse = glm::inverse(cam.viewProjection);
        UniformMatrix4fv(skyInverse, 1, GL_FALSE, &inverse[0][0]);
        Uniform3f(skyCamera, cam.position.x, cam.position.y, cam.position.z);
        SetColor3(skyHorizon, cam.background);
        SetColor3(skyZenith, zenith);
        // Where the horizon crosses the middle of the view, in normalised device height, less a margin for
        // a tilted camera; a camera looking straight down or up gets the whole view.
        float bottom = -1.0f;
        Vector3 level(cam.forward.x, 0.0f, cam.forward.z);
        if (glm::length(level) > 1e-3f) {
            Vector4 clip = cam.viewProjection * Vector4(cam.position + glm::normalize(level) * 1000.0f, 1.0f);
            if (clip.w > 0.0f) bottom = std::clamp(clip.y / clip.w - 0.15f, -1.0f, 1.0f);
        }
        Uniform1f(skyBottom, bottom);
        DrawSkyBands();
    }

    // Behind the scene: tested against its depth, never writing it, replacing what is there.
    static void DrawSkyBands() {
        Disable(GL_CULL_FACE);
        Disable(GL_BLEND);
        Enable(GL_DEPTH_TEST);
        DepthFunc(GL_LEQUAL);
        DepthMask(GL_FALSE);
        DrawArrays(GL_TRIANGLES, 0, 6 * kSkyColumns * kSkyRows);
    }

    // The sky drawn once into the corner pixel with the frame's state, after the looks built ahead: its
    // program is built while the driver's compiler is still loaded (built first in the race, it would load
    // the compiler's built-in functions again, about 6 MB, and keep them), and the race's first frame,
    // which draws it, compiles nothing for it.
    void DrawWarmUpSky() {
        if (!warmVao || !SkyProgram()) return;
        Viewport(0, 0, 1, 1);
        UseProgram(sky);
        const Matrix4 identity(1.0f);
        UniformMatrix4fv(skyInverse, 1, GL_FALSE, &identity[0][0]);
        Uniform3f(skyCamera, 0.0f, 0.0f, 0.0f);
        Uniform1f(skyBottom, -1.0f);
        BindVertexArray(warmVao);
        DrawSkyBands();
        DepthMask(GL_TRUE);
        BindVertexArray(0);
    }

    Program* SceneProgram(unsigned variant) {
        auto it = programs.find(variant);
        if (it != programs.end()) return it->second.id ? &it->second : nullptr;
        std::string defines = header;
        if (variant & kLit) defines += "#define LIT\n";
        if (variant & kTexture) defines += "#define TEXTURE\n";
        if (variant & kGradient) defines += "#define GRADIENT\n";
        if (variant & kAnim) defines += "#define ANIM\n";
        if (variant & kFog) defines += "#define FOG\n";
        if (variant & kAdditive) defines += "#define ADDITIVE\n";
        builtLook = true;
        std::string error;
        Program p;
        p.id = Link(defines, kSceneVertex, kSceneFragment, &error);
        if (!p.id) Log::Error("renderer: " + error);
        FillLocations(p);
        return programs.emplace(variant, p).first->second.id ? &programs[variant] : nullptr;
    }

    // Uploads a picture when it is new or newer; returns the texture to bind.
    GLuint Texture(const TextureView& view) {
        if (!view.valid()) return whiteTexture;
        CachedTexture& t = textures[view.key()];
        bool fresh = t.id == 0 || t.owner.expired();
        if (fresh) {
            if (t.id == 0) GenTextures(1, &t.id);
            t.owner = view.owner;
            t.version = 0;
            t.width = t.height = 0;
        }
        BindTexture(GL_TEXTURE_2D, t.id);
        if (t.version == view.version && !fresh) return t.id;
        const bool coverage = view.channels == 1;
        const bool sameShape = !fresh && t.width == view.width && t.height == view.height && t.channels == view.channels;
        PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (sameShape && view.dirtySince != 0 && t.version >= view.dirtySince) {
            // Only what changed since a version this texture already holds.
            if (view.dirtyWidth > 0 && view.dirtyHeight > 0) {
                const int x = view.dirtyX, y = view.dirtyY, w = view.dirtyWidth, h = view.dirtyHeight;
                if (coverage) {
                    PixelStorei(GL_UNPACK_ROW_LENGTH, view.width);
                    TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE,
                                  view.pixels + (static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x)));
                    PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                } else {
                    Premultiply(view, x, y, w, h);
                    TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
                }
            }
        } else if (coverage) {
            // Coverage is white premultiplied by itself: the shaders spread the one byte over every channel
            // (u_coverage), since WebGL 2 has no texture swizzle.
            TexImage2D(GL_TEXTURE_2D, 0, GL_R8, view.width, view.height, 0, GL_RED, GL_UNSIGNED_BYTE, view.pixels);
        } else {
            Premultiply(view, 0, 0, view.width, view.height);
            if (sameShape)
                TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, view.width, view.height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
            else
                TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, view.width, view.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
        }
        // A big picture's staging copy is not kept: the driver holds the texture.
        if (scratch.capacity() > kKeptScratchBytes) std::vector<uint8_t>().swap(scratch);
        const bool mip = view.repeat && view.linearFilter;
        if (mip) GenerateMipmap(GL_TEXTURE_2D);
        const GLint mag = view.linearFilter ? GL_LINEAR : GL_NEAREST;
        // Bilinear in the nearest mip level: trilinear costs llvmpipe noticeably more for little gain here.
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_NEAREST : mag);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        const GLint wrap = view.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.version = view.version;
        t.width = view.width;
        t.height = view.height;
        t.channels = view.channels;
        return t.id;
    }

    // Premultiplied on the way in, so filtering never drags dark fringes in from clear pixels.
    void Premultiply(const TextureView& view, int x0, int y0, int w, int h) {
        scratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        uint8_t* out = scratch.data();
        for (int y = y0; y < y0 + h; ++y) {
            const uint8_t* in = view.pixels + (static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x0)) * 4;
            for (int x = 0; x < w; ++x, in += 4, out += 4) {
                const unsigned a = in[3];
                out[0] = static_cast<uint8_t>((in[0] * a + 127) / 255);
                out[1] = static_cast<uint8_t>((in[1] * a + 127) / 255);
                out[2] = static_cast<uint8_t>((in[2] * a + 127) / 255);
                out[3] = static_cast<uint8_t>(a);
            }
        }
    }

    void ForgetDeadTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired()) {
                DeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Brings the GPU copy of the static stream up to date: afresh after a new layout, grown when it
    // outgrew its buffers, then this frame's writes laid over it.
    void UploadStatic(const StaticStream& s) {
        if (!staticVao) {
            GenVertexArrays(1, &staticVao);
            GenBuffers(1, &staticVbo);
            GenBuffers(1, &staticIbo);
            BindVertexArray(staticVao);
            BindBuffer(GL_ARRAY_BUFFER, staticVbo);
            BindBuffer(GL_ELEMENT_ARRAY_BUFFER, staticIbo);
            SceneAttributes();
        }
        BindVertexArray(staticVao);
        BindBuffer(GL_ARRAY_BUFFER, staticVbo);
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, staticIbo);
        const bool fresh = s.generation != staticGeneration;
        if (fresh) staticVertices = staticIndices = 0;
        if (fresh || s.vertexCount > staticVertexCapacity || s.indexCount > staticIndexCapacity) {
            // Room to grow, so scenery arriving later lands in the same buffers.
            staticVertexCapacity = s.vertexCount + s.vertexCount / 2 + 1024;
            staticIndexCapacity = s.indexCount + s.indexCount / 2 + 4096;
            BindVertexArray(0);  // the copies below must not change the static VAO's index buffer
            Regrow(GL_ARRAY_BUFFER, staticVbo, staticVertices * sizeof(SceneVertex), staticVertexCapacity * sizeof(SceneVertex));
            Regrow(GL_ELEMENT_ARRAY_BUFFER, staticIbo, staticIndices * sizeof(uint32_t), staticIndexCapacity * sizeof(uint32_t));
            BindVertexArray(staticVao);
            BindBuffer(GL_ARRAY_BUFFER, staticVbo);
            staticGeneration = s.generation;
        }
        const SceneVertex* vertices = s.vertices.data();
        const uint32_t* indices = s.indices.data();
        for (const StaticWrite& w : s.writes) {
            if (w.vertexCount)
                BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(w.firstVertex * sizeof(SceneVertex)),
                              static_cast<GLsizeiptr>(w.vertexCount * sizeof(SceneVertex)), vertices);
            if (w.indexCount)
                BufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(w.firstIndex * sizeof(uint32_t)),
                              static_cast<GLsizeiptr>(w.indexCount * sizeof(uint32_t)), indices);
            vertices += w.vertexCount;
            indices += w.indexCount;
        }
        staticVertices = s.vertexCount;
        staticIndices = s.indexCount;
    }

    // Gives `buffer` (bound to `target`) `bytes` of storage keeping its first `kept` bytes, which only it
    // holds: they go through a scratch buffer of the same kind (WebGL 2 copies only between buffers of a kind).
    void Regrow(GLenum target, GLuint buffer, size_t kept, size_t bytes) {
        BindBuffer(target, buffer);
        if (kept == 0) {
            BufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
            return;
        }
        GLuint held = 0;
        GenBuffers(1, &held);
        BindBuffer(target, held);
        BufferData(target, static_cast<GLsizeiptr>(kept), nullptr, GL_STREAM_COPY);
        BindBuffer(GL_COPY_READ_BUFFER, buffer);
        CopyBufferSubData(GL_COPY_READ_BUFFER, target, 0, 0, static_cast<GLsizeiptr>(kept));
        BindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
        CopyBufferSubData(target, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(kept));
        BindBuffer(GL_COPY_READ_BUFFER, 0);
        BindBuffer(GL_COPY_WRITE_BUFFER, 0);
        DeleteBuffers(1, &held);
        BindBuffer(target, buffer);
    }

    void DrawSpans(const RenderFrameData& f, const SceneBatch& b) {
        spanCounts.clear();
        spanOffsets.clear();
        for (uint32_t i = 0; i < b.spanCount; ++i) {
            const IndexSpan& span = f.staticSpans[b.firstSpan + i];
            spanCounts.push_back(static_cast<GLsizei>(span.count));
            spanOffsets.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(span.first) * sizeof(uint32_t)));
        }
        if (multiDrawElements) {
            multiDrawElements(GL_TRIANGLES, spanCounts.data(), GL_UNSIGNED_INT, spanOffsets.data(),
                              static_cast<GLsizei>(spanCounts.size()));
            return;
        }
        for (size_t i = 0; i < spanCounts.size(); ++i) DrawElements(GL_TRIANGLES, spanCounts[i], GL_UNSIGNED_INT, spanOffsets[i]);
    }

    static void SceneAttributes() {
        const GLsizei stride = sizeof(SceneVertex);
        EnableVertexAttribArray(0);
        VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, position)));
        EnableVertexAttribArray(1);
        VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, normal)));
        EnableVertexAttribArray(2);
        VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, uv)));
        EnableVertexAttribArray(3);
        VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, color)));
        EnableVertexAttribArray(4);
        VertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SceneVertex, animPhase)));
    }

    void SetFrameUniforms(Program& p, const RenderFrameData& frame, const CameraView& view) {
        const RenderSettings& s = frame.settings;
        if (p.viewProjection >= 0) UniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
        if (p.time >= 0) Uniform1f(p.time, frame.time);
        if (p.cameraPosition >= 0) Uniform3f(p.cameraPosition, view.position.x, view.position.y, view.position.z);
        SetColor3(p.fogColor, s.fogColor);
        if (p.fogRange >= 0) {
            float end = s.fogEndDistance;
            if (std::fabs(end - s.fogStartDistance) < 1e-4f) end = s.fogStartDistance + 1e-4f;
            Uniform2f(p.fogRange, end, 1.0f / (end - s.fogStartDistance));
        }
        Vector3 toLight = -Normalized(s.sun.direction);
        if (p.toLight >= 0) Uniform3f(p.toLight, toLight.x, toLight.y, toLight.z);
        SetColor3(p.lightColor, s.sun.color, s.sun.intensity);
        SetColor3(p.ambientSky, s.ambientSkyColor, s.ambientIntensity);
        SetColor3(p.ambientGround, s.ambientGroundColor, s.ambientIntensity);
        if (p.texture >= 0) Uniform1i(p.texture, 0);
    }
};

GLRenderer::GLRenderer() : m_impl(std::make_unique<Impl>()) {}

GLRenderer::~GLRenderer() = default;

std::unique_ptr<GLRenderer> GLRenderer::Create(ProcLoader loader, bool gles, std::string* error) {
    std::string missing;
    if (!gl::Load(loader, &missing)) {
        if (error) *error = "OpenGL function " + missing + " is missing";
        return nullptr;
    }
    std::unique_ptr<GLRenderer> r(new GLRenderer());
    Impl& d = *r->m_impl;
    d.gles = gles;
    d.header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    if (!gles) d.multiDrawElements = reinterpret_cast<PFNGLMULTIDRAWELEMENTSPROC>(loader("glMultiDrawElements"));
    d.releaseShaderCompiler = reinterpret_cast<PFNGLRELEASESHADERCOMPILERPROC>(loader("glReleaseShaderCompiler"));
    d.overlay.id = Link(d.header, kOverlayVertex, kOverlayFragment, error);
    if (!d.overlay.id) return nullptr;
    FillLocations(d.overlay);
    // The plainest look must build, or nothing will.
    if (!d.SceneProgram(kLit | kFog)) {
        if (error) *error = "the scene shader did not build (see the log)";
        return nullptr;
    }

    GenVertexArrays(1, &d.sceneVao);
    GenBuffers(1, &d.sceneVbo);
    GenBuffers(1, &d.sceneIbo);
    BindVertexArray(d.sceneVao);
    BindBuffer(GL_ARRAY_BUFFER, d.sceneVbo);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.sceneIbo);
    Impl::SceneAttributes();

    GenVertexArrays(1, &d.overlayVao);
    GenBuffers(1, &d.overlayVbo);
    BindVertexArray(d.overlayVao);
    BindBuffer(GL_ARRAY_BUFFER, d.overlayVbo);
    const GLsizei stride = sizeof(OverlayVertex);
    EnableVertexAttribArray(0);
    VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    EnableVertexAttribArray(1);
    VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, texCoord)));
    EnableVertexAttribArray(2);
    VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    EnableVertexAttribArray(3);
    VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, clip)));
    BindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    GenTextures(1, &d.whiteTexture);
    BindTexture(GL_TEXTURE_2D, d.whiteTexture);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLenum err = GetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(err) + " while setting up";
        return nullptr;
    }
    return r;
}

void GLRenderer::WarmUp(std::vector<WarmUpLook> looks, std::chrono::steady_clock::duration share) {
    m_impl->warmUps = std::move(looks);
    m_impl->warmUpShare = share;
}

size_t GLRenderer::warmUpsLeft() const { return m_impl->warmUps.size(); }

std::string GLRenderer::DeviceInfo() const {
    auto text = [](GLenum what) {
        const GLubyte* s = GetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_RENDERER) + " / " + text(GL_VERSION);
}

void GLRenderer::Render(Engine& engine) {
    m_skippedLast = m_skipReplaced && engine.scenes().ReplacesSceneAtEndOfFrame();
    if (m_skippedLast) return;
    m_builder.Build(engine, m_drawing, m_frame);
    m_stats = CountFrame(m_frame, m_stats.frames + 1);
    if (!m_drawing) return;
    Impl& d = *m_impl;
    const RenderFrameData& f = m_frame;
    if (f.width <= 0 || f.height <= 0 || !d.EnsureTarget(f.width, f.height)) {
        d.staticGeneration = ~0ull;  // this frame's changes to the static stream were not uploaded
        return;
    }
    if (m_beforeDraw) m_beforeDraw();
    d.ForgetDeadTextures();

    BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    if (!d.warmUps.empty() && d.hasFrame) {  // the first frame shows as soon as it can
        // At least one look a frame, and more while this frame's share of time for them lasts.
        const auto start = std::chrono::steady_clock::now();
        do {
            d.DrawWarmUp(d.warmUps.front());
            d.warmUps.erase(d.warmUps.begin());
        } while (!d.warmUps.empty() && std::chrono::steady_clock::now() - start < d.warmUpShare);
        if (d.warmUps.empty()) {
            d.DrawWarmUpSky();
            d.EndWarmUp();
            if (d.releaseShaderCompiler) d.releaseShaderCompiler();
        }
    }
    Viewport(0, 0, f.width, f.height);
    Disable(GL_SCISSOR_TEST);
    ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DepthMask(GL_TRUE);
    const Color bg = f.cameras.empty() ? Color::Black() : f.cameras.front().camera.background;
    ClearColor(bg.r, bg.g, bg.b, 1.0f);
    Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    BindVertexArray(d.sceneVao);
    BindBuffer(GL_ARRAY_BUFFER, d.sceneVbo);
    BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.vertices.size() * sizeof(SceneVertex)), f.vertices.data(),
               GL_STREAM_DRAW);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.sceneIbo);
    BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.indices.size() * sizeof(uint32_t)), f.indices.data(),
               GL_STREAM_DRAW);
    if (f.statics) {
        d.UploadStatic(*f.statics);
        m_builder.ReleaseStaticWrites();
    }
    GLuint boundVao = 0;
    FrontFace(GL_CW);  // the engine's camera mirrors z, so outward faces wind clockwise on screen
    ActiveTexture(GL_TEXTURE0);

    for (const CameraFrame& cam : f.cameras) {
        const Rect& vp = cam.camera.viewport;
        Viewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
        if (!cam.camera.clearColor) {
            Enable(GL_SCISSOR_TEST);
            Scissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
            DepthMask(GL_TRUE);
            Clear(GL_DEPTH_BUFFER_BIT);
            Disable(GL_SCISSOR_TEST);
        }
        Enable(GL_DEPTH_TEST);
        DepthFunc(GL_LEQUAL);
        std::map<unsigned, bool> primed;
        uint32_t unflushed = 0;  // opaque triangles issued since the rasteriser was last handed work
        // The sky goes in once the opaque scene has filled the depth buffer, before anything blends.
        bool skyDrawn = !cam.camera.clearColor || !(f.settings.skyColor.a > 0.0f);
        auto sky = [&] {
            if (skyDrawn) return;
            skyDrawn = true;
            d.DrawSky(cam.camera, f.settings.skyColor);
        };
        for (const SceneBatch& b : cam.batches) {
            if (b.pass != RenderPass::Opaque) sky();
            const BatchLook& look = b.look;
            unsigned variant = 0;
            if (IsLit(look.shader)) variant |= kLit;
            if (look.texture.valid()) variant |= kTexture;
            if (look.gradient) variant |= kGradient;
            if (look.animLength > 0.0f && look.animHeight != 0.0f) variant |= kAnim;
            if (f.settings.fog) variant |= kFog;
            if (look.shader == ShaderKind::Additive) variant |= kAdditive;
            Program* p = d.SceneProgram(variant);
            if (!p) continue;
            UseProgram(p->id);
            if (!primed[variant]) {
                d.SetFrameUniforms(*p, f, cam.camera);
                primed[variant] = true;
            }
            if (p->anim >= 0) Uniform2f(p->anim, std::max(1e-3f, look.animLength), look.animHeight);
            if (p->emission >= 0) Uniform1f(p->emission, look.emission);
            SetColor4(p->fromColor, look.fromColor);
            SetColor4(p->toColor, look.toColor);
            BindTexture(GL_TEXTURE_2D, d.Texture(look.texture));
            if (p->coverage >= 0) Uniform1f(p->coverage, look.texture.channels == 1 ? 1.0f : 0.0f);

            const bool opaque = b.pass == RenderPass::Opaque;
            if (look.doubleSided) {
                Disable(GL_CULL_FACE);
            } else {
                Enable(GL_CULL_FACE);
                CullFace(GL_BACK);
            }
            Impl::BlendState(opaque, look.shader == ShaderKind::Additive);
            if (b.pass == RenderPass::Shadow) {
                Enable(GL_POLYGON_OFFSET_FILL);
                PolygonOffset(-1.0f, -1.0f);
            }
            const GLuint vao = b.fromStatic ? d.staticVao : d.sceneVao;
            if (vao != boundVao) {
                BindVertexArray(vao);
                boundVao = vao;
            }
            if (b.fromStatic)
                d.DrawSpans(f, b);
            else
                DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                             reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
            if (b.pass == RenderPass::Shadow) Disable(GL_POLYGON_OFFSET_FILL);
            // A software rasteriser shades and bins vertices on this thread as they are issued and only
            // rasterises on a flush: handed each big opaque batch at once, it fills pixels while this thread
            // goes on with the next batch's vertices instead of waiting for the end of the frame.
            if (opaque && (unflushed += b.indexCount / 3) >= kFlushTriangles) {
                gl::Flush();
                unflushed = 0;
            }
        }
        sky();
    }

    // The overlay, over everything, in the order it was added.
    Viewport(0, 0, f.width, f.height);
    Disable(GL_DEPTH_TEST);
    Disable(GL_CULL_FACE);
    DepthMask(GL_FALSE);
    Enable(GL_BLEND);
    BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const QuadBatch& ui = f.overlay;
    if (!ui.empty()) {
        UseProgram(d.overlay.id);
        if (d.overlay.screen >= 0) Uniform2f(d.overlay.screen, static_cast<float>(f.width), static_cast<float>(f.height));
        if (d.overlay.texture >= 0) Uniform1i(d.overlay.texture, 0);
        BindVertexArray(d.overlayVao);
        BindBuffer(GL_ARRAY_BUFFER, d.overlayVbo);
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices().size() * sizeof(OverlayVertex)),
                   ui.vertices().data(), GL_STREAM_DRAW);
        for (const OverlayBatch& b : ui.batches()) {
            BindTexture(GL_TEXTURE_2D, d.Texture(b.texture));
            if (d.overlay.coverage >= 0) Uniform1f(d.overlay.coverage, b.texture.channels == 1 ? 1.0f : 0.0f);
            DrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
        }
    }
    Disable(GL_BLEND);
    DepthMask(GL_TRUE);
    BindVertexArray(0);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    d.hasFrame = true;
    gl::Flush();  // the rasteriser starts now, while the main thread goes on to the next frame
    if (d.builtLook && d.warmUps.empty()) d.ReleaseCompilerPages();
}

bool GLRenderer::ReadPixels(RgbaImage& out) {
    Impl& d = *m_impl;
    if (!d.hasFrame || !d.fbo) return false;
    out.width = d.fboWidth;
    out.height = d.fboHeight;
    const size_t row = static_cast<size_t>(out.width) * 4;
    std::vector<uint8_t> flipped(row * static_cast<size_t>(out.height));
    BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL rows run bottom-up; pictures here run top-down.
    out.pixels.resize(flipped.size());
    for (int y = 0; y < out.height; ++y)
        std::copy_n(flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(out.height - 1 - y)), row,
                    out.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return true;
}

void GLRenderer::Present(int drawableWidth, int drawableHeight, const Rect& viewport) {
    Impl& d = *m_impl;
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    Viewport(0, 0, drawableWidth, drawableHeight);
    Disable(GL_SCISSOR_TEST);
    ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    Clear(GL_COLOR_BUFFER_BIT);
    if (!d.hasFrame || !d.fbo) return;
    BindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint x0 = static_cast<GLint>(viewport.x), y0 = static_cast<GLint>(viewport.y);
    const GLint x1 = static_cast<GLint>(viewport.x + viewport.width), y1 = static_cast<GLint>(viewport.y + viewport.height);
    const bool sameSize = x1 - x0 == d.fboWidth && y1 - y0 == d.fboHeight;
    BlitFramebuffer(0, 0, d.fboWidth, d.fboHeight, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLRenderer::Finish() { gl::Finish(); }

void GLRenderer::CaptureReference(Engine& engine) {
    Impl& d = *m_impl;
    RenderFrameData frame;
    FrameBuilder builder;
    builder.SetStaticEnabled(false);  // every triangle in the one stream
    builder.SetLodEnabled(false);     // and at full detail
    builder.Build(engine, true, frame);
    if (!d.referenceVao) {
        GenVertexArrays(1, &d.referenceVao);
        GenBuffers(1, &d.referenceVbo);
        GenBuffers(1, &d.referenceIbo);
    }
    BindVertexArray(d.referenceVao);
    BindBuffer(GL_ARRAY_BUFFER, d.referenceVbo);
    BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.vertices.size() * sizeof(SceneVertex)), frame.vertices.data(),
               GL_STATIC_DRAW);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.referenceIbo);
    BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.indices.size() * sizeof(uint32_t)), frame.indices.data(),
               GL_STATIC_DRAW);
    Impl::SceneAttributes();
    BindVertexArray(0);
    d.referenceIndices = static_cast<int>(frame.indices.size());
    // The reference draws from the same viewpoint as the scene.
    m_frame.cameras = frame.cameras;
    m_frame.settings = frame.settings;
    m_frame.width = frame.width;
    m_frame.height = frame.height;
}

void GLRenderer::DrawReference() {
    Impl& d = *m_impl;
    const RenderFrameData& f = m_frame;
    if (f.cameras.empty() || !d.EnsureTarget(f.width, f.height)) return;
    BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    Viewport(0, 0, f.width, f.height);
    DepthMask(GL_TRUE);
    const Color bg = f.cameras.front().camera.background;
    ClearColor(bg.r, bg.g, bg.b, 1.0f);
    Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LEQUAL);
    Enable(GL_CULL_FACE);
    CullFace(GL_BACK);
    FrontFace(GL_CW);
    Disable(GL_BLEND);
    Program* p = d.SceneProgram(kLit | (f.settings.fog ? kFog : 0u));
    if (!p) return;
    UseProgram(p->id);
    d.SetFrameUniforms(*p, f, f.cameras.front().camera);
    if (p->emission >= 0) Uniform1f(p->emission, 0.0f);
    BindVertexArray(d.referenceVao);
    DrawElements(GL_TRIANGLES, d.referenceIndices, GL_UNSIGNED_INT, nullptr);
    BindVertexArray(0);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    d.hasFrame = true;
}

int GLRenderer::referenceTriangles() const { return m_impl->referenceIndices / 3; }

}  // namespace engine
