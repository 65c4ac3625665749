#pragma once
// Cameras: a perspective view from their object (looking along its +Z), drawn in order of depth.
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

namespace eng {

class World;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float aspect = 0.0f;        // width / height; 0 follows the screen
    Vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool clear = true;          // clear colour and depth before drawing
    float depth = 0.0f;         // cameras draw from the lowest depth up
    bool isMain = false;        // the main camera (the one `Camera::main(world)` returns)

    void onEnabled() override;
    void onDisabled() override;

    /// The aspect used for a screen of that size.
    float aspectFor(int screenWidth, int screenHeight) const;
    Mat4 view() const;
    /// Left-handed perspective to GL clip space (depth -1..1).
    Mat4 projection(float aspect) const;

    /// The enabled camera of `world` marked `isMain`, else the first enabled one by depth;
    /// nullptr when none (or when the world has no render scene).
    static Camera* main(const World& world);

    static void bind(ClassBuilder<Camera>& c);
};

/// The sun: a directional light shining along its object's +Z, and the sky round it. The first
/// enabled one lights the scene (a scene without one has a default sun that casts no shadow).
/// Colours are written as they look on the screen (sRGB); the renderer lights in linear values
/// and writes sRGB. Everything below is settable from a scene file:
///
///   Sun { rotation: [50, 200, 0],
///         Light { color: [1, 0.96, 0.88, 1], intensity: 1, ambient: [0.38, 0.4, 0.46, 1],
///                 groundAmbient: [0.25, 0.22, 0.18, 1], shadowDistance: 30, fogEnd: 260 } }
///
/// - Ambient is a hemisphere: `ambient` is the sky's light on a face turned up, `groundAmbient`
///   the ground's on a face turned down, blended by the face's slope.
/// - The sky: `horizonColor` and `zenithColor` are the sky dome's colours (shaders/sky.glsl), and
///   the fog fades what is far towards the horizon's colour, from `fogStart` to `fogEnd` units
///   from the eye, at most to `fogMax` (0: no fog), so distant things meet the sky.
/// - Shadows (`shadows`): one shadow map of `shadowResolution` texels a side over the main
///   camera's view out to `shadowDistance` units; in shadow a face keeps 1 - `shadowStrength`
///   of the sun's light. Meshes cast unless their renderer says not (`castShadows`) or their
///   shader casts none.
/// - `exposure` scales the light before the tone curve, which brings what is brighter than
///   white (emission, bright sun) smoothly under white.
class Light : public Component {
public:
    Vec4 color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;
    Vec4 ambient{0.35f, 0.37f, 0.42f, 1.0f};
    Vec4 groundAmbient{0.22f, 0.2f, 0.18f, 1.0f};
    Vec4 horizonColor{0.78f, 0.86f, 0.93f, 1.0f};
    Vec4 zenithColor{0.30f, 0.52f, 0.84f, 1.0f};
    float fogStart = 60.0f;
    float fogEnd = 320.0f;
    float fogMax = 0.85f;
    bool shadows = true;
    float shadowDistance = 30.0f;
    int shadowResolution = 1024;
    float shadowStrength = 0.7f;
    float exposure = 1.0f;

    void onEnabled() override;
    void onDisabled() override;

    static void bind(ClassBuilder<Light>& c);
};

}  // namespace eng
