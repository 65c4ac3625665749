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

/// A directional light: it shines along its object's +Z. The first enabled one lights the scene.
/// Cameras and lights register with their world's render scene (render/RenderScene.h).
class Light : public Component {
public:
    Vec4 color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;
    Vec4 ambient{0.35f, 0.37f, 0.42f, 1.0f};

    void onEnabled() override;
    void onDisabled() override;
    static Light* main();

    static void bind(ClassBuilder<Light>& c);
};

}  // namespace eng
