#pragma once
// The GL backend's storages: the GPU copies of what the render data holds, made lazily on first
// use and remade when the source's version changes. Private to render/gl.
//
//   Programs  compiled programs by shader and variant (plain, skinned, untextured)
//   Meshes    vertex arrays and buffers of meshes, with the instance and bone attributes
//   Textures  2D textures, and the built-in white and "nothing laid over" texels
//   Volumes   3D textures with their mipmap chain (8-bit: by the GL; float: render/VolumeMipmaps.h)
// Where `cpuMipmaps` is set (RendererSettings), 8-bit mipmaps are made by render/VolumeMipmaps.h
// too: a software GL makes them with a program it compiles on first use, tens of milliseconds
// of the start for a few small pictures.
//   FrameStats  what a frame drew, and the flushes for software renderers
//
// `applyMaterial` puts a material's values on a program, binding its textures from unit 0 on.
#include "GlApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Shader.h"
#include "render/Texture.h"

namespace eng {

// --- programs --------------------------------------------------------------------------------

struct Program {
    GLuint id = 0;
    std::map<std::string, GLint> locations;
    GLint loc(const std::string& name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        return locations[name] = glGetUniformLocation(id, name.c_str());
    }
    /// Whether the program takes its placement per instance (aModel at location 4); asked once.
    bool instanced() {
        if (instancedKnown < 0) instancedKnown = glGetAttribLocation(id, "aModel") == 4 ? 1 : 0;
        return instancedKnown == 1;
    }
    int instancedKnown = -1;
};

/// Which build of a shader's source: as written, with SKINNED defined, with UNTEXTURED defined.
enum class ShaderVariant { Plain, Skinned, Untextured };

class Programs {
public:
    explicit Programs(GlslTarget target) : target_(target) {}
    ~Programs();
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    /// Compiles and links a variant, replacing the one kept; "" when it links, else the log.
    std::string compile(const Shader& shader, ShaderVariant variant);
    /// The variant compiled so far, or null (nothing is compiled here).
    Program* compiled(const Shader& shader, ShaderVariant variant = ShaderVariant::Plain);
    /// The variant, compiled on first use; null when it does not compile (reported once).
    Program* get(const Shader& shader, ShaderVariant variant = ShaderVariant::Plain);
    /// True once `get` found that the variant does not compile.
    bool failed(const Shader& shader, ShaderVariant variant) const { return failed_[int(variant)].count(&shader) > 0; }
    /// For an item of `shader` with `material`: the untextured variant when the shader has one and
    /// the material no main texture (the plain program when that does not compile), else the plain.
    Program* forMaterial(const Shader& shader, const Material& material);
    /// The skinned variant of `shader`, or of `fallback` (the lit shader) when it has none.
    Program* skinned(const Shader& shader, const Shader* fallback);

private:
    GlslTarget target_;
    std::map<const Shader*, Program> programs_[3];
    std::set<const Shader*> failed_[3];
};

// --- meshes ----------------------------------------------------------------------------------

struct MeshGpu {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint bones = 0;  // bone indices and weights (locations 11 and 12), for skinned meshes
    size_t vertexCount = 0;              // what the buffers hold
    std::vector<std::uint32_t> indices;  // kept to tell a change of shape from moved vertices
    int rewrites = 0;                    // vertex-only updates so far
    // The byte in `instances` where the batch the placement attributes point at begins.
    static constexpr size_t kNoInstanceBase = SIZE_MAX;
    size_t instanceBase = kNoInstanceBase;
};

/// A vertex array per mesh: position, normal, uv and colour (locations 0-3), the placement per
/// instance from `instances` (4-7 the model matrix's columns, 8-10 the normal matrix's), and for
/// skinned meshes bone indices and weights (11, 12) and the first bone per instance from
/// `boneBases` (13). The instance pointers move only when a draw starts at another instance.
class Meshes {
public:
    Meshes();
    ~Meshes();
    Meshes(const Meshes&) = delete;
    Meshes& operator=(const Meshes&) = delete;

    /// The mesh's GPU copy, brought up to date; null when it is empty or cannot be drawn.
    MeshGpu* get(const MeshPtr& mesh);
    GLuint instances() const { return instanceVbo_; }
    GLuint boneBases() const { return boneBaseVbo_; }
    std::uint64_t vertexRewrites() const { return vertexRewrites_; }

private:
    std::map<const Mesh*, MeshGpu> meshes_;
    std::vector<float> scratch_;
    std::uint64_t vertexRewrites_ = 0;
    GLuint instanceVbo_ = 0, boneBaseVbo_ = 0;
};

// --- textures and volumes --------------------------------------------------------------------

class Textures {
public:
    Textures();
    ~Textures();
    Textures(const Textures&) = delete;
    Textures& operator=(const Textures&) = delete;

    /// The texture's GPU copy; a missing or empty one reads as the white texel.
    GLuint get(const TexturePtr& texture);
    const TexturePtr& white() const { return white_; }
    /// (0, 0, 0, 1): a missing picture of an effect's own, nothing laid over and all let through.
    const TexturePtr& nothingOver() const { return nothingOver_; }
    bool cpuMipmaps = false;  // 8-bit mipmaps made on the CPU instead of by the GL

private:
    struct Gpu {
        std::weak_ptr<Texture2D> owner;
        std::uint64_t version = 0;
        GLuint id = 0;
    };
    std::map<const Texture2D*, Gpu> textures_;
    TexturePtr white_, nothingOver_;
};

class Volumes {
public:
    explicit Volumes(GlslTarget target) : target_(target) {}
    ~Volumes();
    Volumes(const Volumes&) = delete;
    Volumes& operator=(const Volumes&) = delete;

    /// The volume's GPU copy with its mipmaps; 0 for a missing or empty one. Float volumes are
    /// half floats on GLES 3.0, where full floats cannot be filtered.
    GLuint get(const Texture3DPtr& volume);
    bool cpuMipmaps = false;  // 8-bit mipmaps made on the CPU instead of by the GL

private:
    struct Gpu {
        std::weak_ptr<Texture3D> owner;
        std::uint64_t version = 0;
        GLuint id = 0;
    };
    GlslTarget target_;
    std::map<const Texture3D*, Gpu> volumes_;
};

/// Sets `material`'s values on `program` (in use) and binds its textures from unit 0, leaving
/// `unit` at the first free one: a missing `_Color` reads white, a missing `_MainTex` the white
/// texel, and `uTextured` says whether there was a main texture.
void applyMaterial(Program& program, const Material& material, Textures& textures, Volumes& volumes, int& unit);

// --- what a frame drew -----------------------------------------------------------------------

struct FrameStats {
    int drawCalls = 0, guiDraws = 0, meshesDrawn = 0;
    long triangles = 0;
    /// Hands the scene to the GL after about this many triangles (RendererSettings); 0: never.
    int flushAfterTriangles = 0;
    void reset() {
        drawCalls = guiDraws = meshesDrawn = 0;
        triangles = 0;
    }
    void sent(long count) {
        triangles += count;
        unflushed_ += count;
        if (flushAfterTriangles > 0 && unflushed_ >= flushAfterTriangles) {
            glFlush();
            unflushed_ = 0;
        }
    }

private:
    long unflushed_ = 0;  // triangles sent since the last flush
};

/// What the passes of a frame share.
struct GlStorages {
    explicit GlStorages(GlslTarget t) : target(t), programs(t), volumes(t) {}
    GlslTarget target;
    Programs programs;
    Meshes meshes;
    Textures textures;
    Volumes volumes;
    FrameStats stats;
};

}  // namespace eng
