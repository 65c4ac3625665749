// uiart: draws the HUD's pictures and writes them as PNG files.
//   uiart --out DIR [NAME.png ...]
// The folder is only ever the one given after --out. With names, only those are drawn (an
// unknown name is an error); without, all of them.
//
// The widget pass multiplies a picture by its Image's colour and stretches it over the widget's
// rectangle (no nine-slicing), and a fill amount below 1 crops it. So the pictures that carry a
// tint are white or grey, the ones that carry white labels are dark enough for them, and frames
// keep their corners small against the stretching.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "Canvas.h"

namespace uiart {
namespace {

constexpr float pi = glm::pi<float>();
float degrees(float d) { return d * pi / 180.0f; }

// ---- shared looks -----------------------------------------------------------------------------

// A round action button: a dark glassy disc with a coloured rim, so that its white label reads
// on it and the three buttons tell apart.
Picture actionButton(int size, vec4 rim) {
    Picture pic(size, size);
    const float s = float(size);
    const vec2 c = pic.centre();
    const float r = s * 0.44f;
    const float rimWidth = s * 0.045f;
    pic.fill([=](vec2 p) { return circle(p, c + vec2(0.0f, s * 0.02f), r); }, grey(0.0f, 0.45f), s * 0.07f);
    pic.fill([=](vec2 p) { return circle(p, c, r); },
             vertical(rgba(0.36f, 0.38f, 0.43f, 0.9f), rgba(0.13f, 0.14f, 0.17f, 0.9f), c.y - r, c.y + r));
    // A sheen over the upper half.
    pic.fill([=](vec2 p) { return std::max(circle(p, c, r - rimWidth), ellipse(p, c - vec2(0.0f, r * 0.45f), vec2(r * 0.8f, r * 0.5f))); },
             vertical(grey(1.0f, 0.16f), grey(1.0f, 0.0f), c.y - r, c.y));
    pic.fill([=](vec2 p) { return outline(circle(p, c, r - rimWidth * 0.5f), rimWidth * 0.5f); },
             vertical(glm::mix(rim, vec4(1.0f), 0.35f), rim * vec4(0.75f, 0.75f, 0.75f, 1.0f), c.y - r, c.y + r));
    pic.fill([=](vec2 p) { return outline(circle(p, c, r - rimWidth - 1.5f), 0.7f); }, grey(1.0f, 0.18f));
    pic.fill([=](vec2 p) { return outline(circle(p, c, r + 0.5f), 0.7f); }, grey(0.0f, 0.5f));
    return pic;
}

// A rounded rectangular button: grey with a light border and a soft shadow.
Picture roundedButton(int width, int height) {
    Picture pic(width, height);
    const vec2 c = pic.centre();
    const vec2 half = c - vec2(4.0f, 4.0f);
    const float r = float(height) * 0.28f;
    pic.fill([=](vec2 p) { return roundedBox(p, c + vec2(0.0f, 2.0f), half, r); }, grey(0.0f, 0.45f), 5.0f);
    pic.fill([=](vec2 p) { return roundedBox(p, c, half, r); },
             vertical(rgba(0.35f, 0.37f, 0.42f, 0.92f), rgba(0.15f, 0.16f, 0.19f, 0.92f), c.y - half.y, c.y + half.y));
    // A sheen over the upper half.
    pic.fill([=](vec2 p) { return std::max(roundedBox(p, c, half - 2.0f, r - 2.0f), p.y - c.y); },
             vertical(grey(1.0f, 0.12f), grey(1.0f, 0.02f), c.y - half.y, c.y));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, half - 1.0f, r - 1.0f), 1.0f); },
             vertical(rgba(0.86f, 0.89f, 0.96f, 0.7f), rgba(0.6f, 0.63f, 0.7f, 0.4f), c.y - half.y, c.y + half.y));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, half + 0.5f, r + 0.5f), 0.6f); }, grey(0.0f, 0.5f));
    return pic;
}

// ---- the pictures -----------------------------------------------------------------------------

// The joystick's base: a translucent disc inside a soft white ring, with four arrows.
Picture stickRing() {
    Picture pic(256, 256);
    const vec2 c = pic.centre();
    pic.fill([=](vec2 p) { return circle(p, c, 112.0f); }, [=](vec2 p) {
        const float t = glm::length(p - c) / 112.0f;
        return rgba(0.05f, 0.06f, 0.08f, 0.16f + 0.2f * t * t);
    });
    pic.fill([=](vec2 p) { return outline(circle(p, c, 117.0f), 6.0f); }, grey(0.0f, 0.35f), 7.0f);
    pic.fill([=](vec2 p) { return outline(circle(p, c, 116.0f), 5.0f); },
             vertical(grey(1.0f), grey(0.82f), c.y - 121.0f, c.y + 121.0f));
    pic.fill([=](vec2 p) { return outline(circle(p, c, 103.0f), 1.0f); }, grey(1.0f, 0.3f));
    for (int i = 0; i < 4; ++i) {
        const float a = degrees(90.0f * float(i));
        const vec2 dir(std::sin(a), -std::cos(a)), side(dir.y, -dir.x);
        const vec2 tip = c + dir * 96.0f, back = c + dir * 80.0f;
        pic.fill([=](vec2 p) { return triangle(p, tip, back + side * 11.0f, back - side * 11.0f) - 1.5f; },
                 grey(1.0f, 0.6f));
    }
    return pic;
}

// The joystick's knob: a round grey cap lit from the top left, with a grip groove.
Picture stickThumb() {
    Picture pic(128, 128);
    const vec2 c = pic.centre();
    const float r = 54.0f;
    pic.fill([=](vec2 p) { return circle(p, c + vec2(0.0f, 3.0f), r); }, grey(0.0f, 0.4f), 8.0f);
    pic.fill([=](vec2 p) { return circle(p, c, r); }, [=](vec2 p) {
        const float t = std::clamp(glm::dot(p - c, glm::normalize(vec2(1.0f, 1.0f))) / r * 0.5f + 0.5f, 0.0f, 1.0f);
        return grey(glm::mix(0.97f, 0.6f, t));
    });
    pic.fill([=](vec2 p) { return outline(circle(p, c, 38.0f), 1.6f); }, grey(0.55f, 0.45f));
    pic.fill([=](vec2 p) { return outline(circle(p, c + vec2(0.0f, 1.5f), 38.0f), 1.0f); }, grey(1.0f, 0.35f));
    pic.fill([=](vec2 p) {
        const vec2 q = p - (c + vec2(-17.0f, -21.0f));
        const float a = degrees(-35.0f);
        return ellipse(vec2(std::cos(a) * q.x + std::sin(a) * q.y, -std::sin(a) * q.x + std::cos(a) * q.y), vec2(0.0f),
                       vec2(17.0f, 9.0f));
    }, grey(1.0f, 0.45f), 8.0f);
    pic.fill([=](vec2 p) { return outline(circle(p, c, r - 1.0f), 1.8f); }, grey(0.35f, 0.9f));
    return pic;
}

Picture btnAttack() { return actionButton(192, rgba(0.95f, 0.42f, 0.3f)); }
Picture btnJump() { return actionButton(128, rgba(0.42f, 0.72f, 1.0f)); }
Picture btnDefend() { return actionButton(128, rgba(1.0f, 0.8f, 0.36f)); }
Picture btnWide() { return roundedButton(256, 72); }
Picture btnSmall() { return roundedButton(160, 60); }

// A dark rounded panel with a light border, for texts and buttons to sit on.
Picture panel() {
    Picture pic(256, 176);
    const vec2 c = pic.centre();
    const vec2 half = c - vec2(6.0f, 6.0f);
    pic.fill([=](vec2 p) { return roundedBox(p, c + vec2(0.0f, 3.0f), half, 16.0f); }, grey(0.0f, 0.45f), 9.0f);
    pic.fill([=](vec2 p) { return roundedBox(p, c, half, 14.0f); },
             vertical(rgba(0.13f, 0.15f, 0.2f, 0.92f), rgba(0.07f, 0.08f, 0.11f, 0.92f), c.y - half.y, c.y + half.y));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, half - 1.0f, 13.0f), 0.9f); },
             vertical(rgba(0.75f, 0.8f, 0.92f, 0.75f), rgba(0.5f, 0.55f, 0.66f, 0.6f), c.y - half.y, c.y + half.y));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, half - 6.0f, 9.0f), 0.5f); }, grey(1.0f, 0.12f));
    return pic;
}

// An item slot: a raised grey bezel around a dark recessed well.
Picture slot() {
    Picture pic(96, 96);
    const vec2 c = pic.centre();
    const vec2 well(35.0f);
    pic.fill([=](vec2 p) { return roundedBox(p, c, vec2(44.0f), 12.0f); },
             vertical(rgba(0.58f, 0.61f, 0.67f, 0.95f), rgba(0.3f, 0.32f, 0.37f, 0.95f), c.y - 44.0f, c.y + 44.0f));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, vec2(42.5f), 10.5f), 0.6f); }, grey(1.0f, 0.3f));
    pic.fill([=](vec2 p) { return roundedBox(p, c, well, 8.0f); }, rgba(0.07f, 0.08f, 0.1f, 0.85f));
    // The well's inner shadow at its top left and a glint at its bottom right.
    pic.fill([=](vec2 p) { return std::max(roundedBox(p, c, well, 8.0f), -roundedBox(p, c + vec2(3.0f), well, 8.0f)); },
             grey(0.0f, 0.6f), 3.0f);
    pic.fill([=](vec2 p) { return std::max(roundedBox(p, c, well, 8.0f), -roundedBox(p, c - vec2(1.5f), well, 8.0f)); },
             grey(1.0f, 0.22f));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, vec2(44.5f), 12.5f), 0.6f); }, grey(0.0f, 0.55f));
    return pic;
}

// A bar's frame: a light border around a darker track; the scenes tint it (dark for the health
// bars, white for the loading bar).
Picture barFrame() {
    Picture pic(256, 24);
    const vec2 c = pic.centre();
    const vec2 half(127.0f, 11.0f);
    pic.fill([=](vec2 p) { return roundedBox(p, c, half, 6.0f); }, grey(0.4f, 0.95f));
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, half - 1.0f, 5.0f), 1.0f); }, grey(1.0f));
    return pic;
}

// A bar's filling: white to grey from top to bottom with a highlight, for the tint to colour;
// the fill amount crops it from the right, so it runs the same along its length.
Picture barFill() {
    Picture pic(256, 24);
    const vec2 c = pic.centre();
    const vec2 half(126.0f, 9.0f);
    pic.fill([=](vec2 p) { return roundedBox(p, c, half, 4.0f); }, [=](vec2 p) {
        const float t = (p.y - (c.y - half.y)) / (2.0f * half.y);
        const float shade = t < 0.4f ? glm::mix(1.0f, 0.9f, t / 0.4f) : glm::mix(0.82f, 0.62f, (t - 0.4f) / 0.6f);
        return grey(shade);
    });
    pic.fill([=](vec2 p) { return std::max(roundedBox(p, c, half - 2.0f, 2.0f), std::abs(p.y - (c.y - half.y + 3.0f)) - 1.0f); },
             grey(1.0f, 0.6f));
    return pic;
}

// A lotus flower on its pad: pink petals fanning up around a yellow centre.
Picture lotus() {
    Picture pic(128, 128);
    const vec4 edge = rgba(0.55f, 0.12f, 0.32f);
    const vec2 base(64.0f, 84.0f);
    // Green pad.
    const vec2 pad(64.0f, 100.0f);
    // The pad's notch: a wedge from its middle out to its front edge.
    const Shape notch = [=](vec2 p) { return triangle(p, pad, pad + vec2(14.0f, 20.0f), pad + vec2(30.0f, 20.0f)); };
    pic.fill([=](vec2 p) { return std::max(ellipse(p, pad, vec2(57.0f, 17.0f)), -notch(p) + 1.6f); }, rgba(0.08f, 0.3f, 0.14f));
    pic.fill([=](vec2 p) { return std::max(ellipse(p, pad, vec2(55.0f, 15.0f)), -notch(p) - 0.2f); },
             vertical(rgba(0.42f, 0.76f, 0.38f), rgba(0.2f, 0.5f, 0.24f), pad.y - 15.0f, pad.y + 15.0f));
    auto drawPetal = [&](float angleDeg, float length, float halfWidth, vec4 inner, vec4 tip) {
        const float a = degrees(angleDeg);
        pic.fill([=](vec2 p) { return petal(p, base, a, length, halfWidth) - 1.4f; }, edge);
        pic.fill([=](vec2 p) { return petal(p, base, a, length, halfWidth); }, [=](vec2 p) {
            return glm::mix(inner, tip, std::pow(alongPetal(p, base, a, length), 1.3f));
        });
        // A lighter vein up the middle.
        const vec2 axis(std::sin(a), -std::cos(a));
        pic.fill([=](vec2 p) { return capsule(p, base + axis * (length * 0.25f), base + axis * (length * 0.75f), 0.6f); },
                 grey(1.0f, 0.22f));
    };
    const vec4 paleBack = rgba(0.98f, 0.72f, 0.82f), deepBack = rgba(0.86f, 0.3f, 0.55f);
    const vec4 paleFront = rgba(1.0f, 0.88f, 0.92f), deepFront = rgba(0.95f, 0.45f, 0.66f);
    for (float a : {-75.0f, 75.0f}) drawPetal(a, 44.0f, 11.0f, paleBack, deepBack);
    for (float a : {-45.0f, 45.0f}) drawPetal(a, 52.0f, 13.0f, paleBack, deepBack);
    drawPetal(-15.0f, 58.0f, 14.0f, paleBack, deepBack);
    drawPetal(15.0f, 58.0f, 14.0f, paleBack, deepBack);
    // The yellow centre, seen a little from above, with its seed holes.
    const vec2 heart = base - vec2(0.0f, 23.0f);
    pic.fill([=](vec2 p) { return ellipse(p, heart, vec2(17.0f, 9.0f)); }, rgba(0.75f, 0.5f, 0.05f));
    pic.fill([=](vec2 p) { return ellipse(p, heart, vec2(15.5f, 7.6f)); },
             vertical(rgba(1.0f, 0.95f, 0.5f), rgba(0.98f, 0.72f, 0.15f), heart.y - 8.0f, heart.y + 8.0f));
    for (vec2 o : {vec2(-8.0f, -1.0f), vec2(0.0f, -3.0f), vec2(8.0f, -1.0f), vec2(-4.0f, 2.5f), vec2(4.0f, 2.5f)})
        pic.fill([=](vec2 p) { return circle(p, heart + o, 1.6f); }, rgba(0.72f, 0.45f, 0.05f));
    // Front petals open outwards below the centre.
    for (float a : {-68.0f, 68.0f}) drawPetal(a, 40.0f, 12.0f, paleFront, deepFront);
    for (float a : {-38.0f, 38.0f}) drawPetal(a, 27.0f, 10.0f, paleFront, deepFront);
    return pic;
}

// The boss: a horned, helmeted face with glowing eyes, in flat colours on a dark purple tile.
Picture bossPortrait() {
    Picture pic(128, 128);
    const vec2 c = pic.centre();
    const vec4 ink = rgba(0.1f, 0.06f, 0.1f);
    auto tile = [=](vec2 p) { return roundedBox(p, c, vec2(60.0f), 14.0f); };
    pic.fill(tile, vertical(rgba(0.36f, 0.14f, 0.44f), rgba(0.12f, 0.04f, 0.17f), 4.0f, 124.0f));
    // A glow behind the head.
    pic.fill([=](vec2 p) { return std::max(circle(p, c + vec2(0.0f, -2.0f), 40.0f), tile(p)); }, rgba(0.85f, 0.35f, 0.75f, 0.3f), 30.0f);
    auto inTile = [=](const Shape& s) { return [=](vec2 p) { return std::max(s(p), tile(p)); }; };
    auto inked = [&](const Shape& s, const Paint& paint) {
        pic.fill(inTile([=](vec2 p) { return s(p) - 1.6f; }), ink);
        pic.fill(inTile(s), paint);
    };
    // Horns curving up from the helmet's sides.
    for (float side : {-1.0f, 1.0f}) {
        const Shape horn = [=](vec2 p) {
            const vec2 q(c.x + (p.x - c.x) * side, p.y);  // the right horn is the left one mirrored
            return std::max(circle(q, vec2(42.0f, 44.0f), 26.0f), -circle(q, vec2(48.0f, 36.0f), 24.0f));
        };
        inked([=](vec2 p) { return std::max(horn(p), p.y - 56.0f); }, vertical(rgba(0.98f, 0.95f, 0.84f), rgba(0.78f, 0.7f, 0.55f), 18.0f, 56.0f));
    }
    // The face, then the helmet over it: a dome, cheek guards and a nose guard.
    const Shape face = [=](vec2 p) { return ellipse(p, vec2(64.0f, 78.0f), vec2(24.0f, 30.0f)); };
    inked(face, vertical(rgba(0.93f, 0.74f, 0.6f), rgba(0.8f, 0.58f, 0.46f), 50.0f, 108.0f));
    const Shape dome = [=](vec2 p) { return std::max(circle(p, vec2(64.0f, 66.0f), 34.0f), p.y - 62.0f); };
    const Shape cheeks = [=](vec2 p) {
        return std::min(roundedBox(p, vec2(36.0f, 76.0f), vec2(7.0f, 18.0f), 6.0f),
                        roundedBox(p, vec2(92.0f, 76.0f), vec2(7.0f, 18.0f), 6.0f));
    };
    const Shape brow = [=](vec2 p) { return roundedBox(p, vec2(64.0f, 60.0f), vec2(34.0f, 5.0f), 3.0f); };
    const Shape nose = [=](vec2 p) { return roundedBox(p, vec2(64.0f, 70.0f), vec2(3.5f, 12.0f), 2.5f); };
    const Shape helmet = [=](vec2 p) { return std::min({dome(p), cheeks(p), brow(p), nose(p)}); };
    inked(helmet, vertical(rgba(0.78f, 0.8f, 0.86f), rgba(0.38f, 0.4f, 0.47f), 30.0f, 96.0f));
    // A ridge along the dome and a highlight on it.
    pic.fill(inTile([=](vec2 p) { return std::max(roundedBox(p, vec2(64.0f, 44.0f), vec2(3.0f, 14.0f), 3.0f), dome(p)); }),
             rgba(0.95f, 0.78f, 0.3f));
    pic.fill([=](vec2 p) { return std::max(ellipse(p, vec2(50.0f, 44.0f), vec2(9.0f, 5.0f)), dome(p) + 2.0f); },
             grey(1.0f, 0.45f), 3.0f);
    for (float x : {40.0f, 52.0f, 76.0f, 88.0f})
        pic.fill([=](vec2 p) { return circle(p, vec2(x, 60.0f), 1.6f); }, rgba(0.95f, 0.78f, 0.3f));
    // Angry glowing eyes in the shadow under the brow.
    pic.fill([=](vec2 p) { return roundedBox(p, vec2(64.0f, 72.0f), vec2(20.0f, 5.0f), 3.0f); }, rgba(0.2f, 0.08f, 0.1f));
    for (float side : {-1.0f, 1.0f}) {
        const vec2 eye(64.0f + side * 11.0f, 72.0f);
        pic.fill([=](vec2 p) { return circle(p, eye, 6.0f); }, rgba(1.0f, 0.3f, 0.1f, 0.6f), 6.0f);
        pic.fill([=](vec2 p) {
            const vec2 q = p - eye;
            const float a = degrees(18.0f) * side;
            return ellipse(vec2(std::cos(a) * q.x + std::sin(a) * q.y, -std::sin(a) * q.x + std::cos(a) * q.y), vec2(0.0f),
                           vec2(5.5f, 2.2f));
        }, rgba(1.0f, 0.85f, 0.3f));
    }
    pic.fill(inTile(nose), vertical(rgba(0.82f, 0.84f, 0.9f), rgba(0.45f, 0.47f, 0.54f), 58.0f, 82.0f));
    // A dark beard and a grim mouth.
    inked([=](vec2 p) { return std::max(ellipse(p, vec2(64.0f, 94.0f), vec2(19.0f, 16.0f)), 86.0f - p.y); },
          vertical(rgba(0.4f, 0.24f, 0.16f), rgba(0.26f, 0.14f, 0.1f), 86.0f, 110.0f));
    pic.fill([=](vec2 p) { return capsule(p, vec2(56.0f, 89.0f), vec2(72.0f, 89.0f), 1.4f); }, ink);
    // The tile's gold border.
    pic.fill([=](vec2 p) { return outline(roundedBox(p, c, vec2(58.5f), 12.5f), 1.8f); },
             vertical(rgba(1.0f, 0.86f, 0.45f), rgba(0.75f, 0.55f, 0.2f), 4.0f, 124.0f));
    pic.fill([=](vec2 p) { return outline(tile(p) + 0.5f, 0.7f); }, ink);
    return pic;
}

// The skill boss's portrait on the boss bar: its round body between the two side parts, and the
// red weak point in the middle, on a tile of cold blue.
Picture skillPortrait() {
    Picture pic(128, 128);
    const vec2 c = pic.centre();
    auto tile = [=](vec2 p) { return roundedBox(p, c, vec2(60.0f), 14.0f); };
    pic.fill(tile, vertical(rgba(0.14f, 0.24f, 0.44f), rgba(0.04f, 0.08f, 0.17f), 4.0f, 124.0f));
    pic.fill([=](vec2 p) { return std::max(circle(p, c, 40.0f), tile(p)); }, rgba(0.45f, 0.7f, 0.95f, 0.3f), 30.0f);
    for (float side : {-1.0f, 1.0f})
        pic.fill([=](vec2 p) { return roundedBox(p, c + vec2(side * 40.0f, 4.0f), vec2(11.0f, 22.0f), 5.0f); },
                 vertical(rgba(0.55f, 0.58f, 0.66f), rgba(0.3f, 0.32f, 0.4f), 40.0f, 90.0f));
    pic.fill([=](vec2 p) { return circle(p, c, 30.0f); }, vertical(rgba(0.7f, 0.72f, 0.8f), rgba(0.32f, 0.34f, 0.42f), 34.0f, 94.0f));
    pic.fill([=](vec2 p) { return circle(p, c, 10.0f); }, rgba(0.95f, 0.2f, 0.15f));
    pic.fill([=](vec2 p) { return circle(p, c + vec2(-3.0f, -3.0f), 3.0f); }, rgba(1.0f, 0.8f, 0.7f));
    return pic;
}

// The first stage's picture for the stage panel: the black warrior's dark hall of columns, a red
// banner and the warrior's helmet, and the lightning that strikes along the way to it.
Picture stage1() {
    Picture pic(256, 144);
    const Shape frame = [](vec2 p) { return roundedBox(p, vec2(128.0f, 72.0f), vec2(126.0f, 70.0f), 10.0f); };
    pic.fill(frame, vertical(rgba(0.1f, 0.08f, 0.14f), rgba(0.22f, 0.16f, 0.14f), 2.0f, 142.0f));
    for (float x : {40.0f, 84.0f, 172.0f, 216.0f})
        pic.fill([=](vec2 p) { return std::max(roundedBox(p, vec2(x, 80.0f), vec2(9.0f, 60.0f), 2.0f), frame(p)); },
                 vertical(rgba(0.42f, 0.38f, 0.36f), rgba(0.2f, 0.18f, 0.17f), 20.0f, 140.0f));
    // The bolt, between the left columns.
    pic.fill([](vec2 p) { return std::min({capsule(p, vec2(66.0f, 12.0f), vec2(56.0f, 48.0f), 2.2f),
                                           capsule(p, vec2(56.0f, 48.0f), vec2(70.0f, 54.0f), 2.2f),
                                           capsule(p, vec2(70.0f, 54.0f), vec2(60.0f, 100.0f), 2.2f)}); },
             rgba(1.0f, 0.95f, 0.6f));
    pic.fill([](vec2 p) { return capsule(p, vec2(66.0f, 12.0f), vec2(60.0f, 100.0f), 8.0f); }, rgba(1.0f, 0.95f, 0.6f, 0.15f), 6.0f);
    pic.fill([](vec2 p) { return std::max(roundedBox(p, vec2(128.0f, 52.0f), vec2(22.0f, 36.0f), 2.0f),
                                          -triangle(p, vec2(106.0f, 88.0f), vec2(150.0f, 88.0f), vec2(128.0f, 76.0f))); },
             vertical(rgba(0.75f, 0.12f, 0.12f), rgba(0.45f, 0.05f, 0.06f), 16.0f, 88.0f));
    pic.fill([](vec2 p) { return std::max(circle(p, vec2(128.0f, 118.0f), 16.0f), p.y - 120.0f); },
             vertical(rgba(0.75f, 0.77f, 0.84f), rgba(0.36f, 0.38f, 0.45f), 100.0f, 122.0f));
    for (float side : {-1.0f, 1.0f})
        pic.fill([=](vec2 p) { return circle(p, vec2(128.0f + side * 6.0f, 116.0f), 2.2f); }, rgba(1.0f, 0.4f, 0.1f));
    pic.fill([](vec2 p) { return outline(roundedBox(p, vec2(128.0f, 72.0f), vec2(125.0f, 69.0f), 9.0f), 1.2f); },
             rgba(1.0f, 0.86f, 0.45f, 0.9f));
    return pic;
}

// The second stage's picture: a court of water at dusk where fountains spray, and the skill boss
// with its two side parts and the red weak point.
Picture stage2() {
    Picture pic(256, 144);
    const Shape frame = [](vec2 p) { return roundedBox(p, vec2(128.0f, 72.0f), vec2(126.0f, 70.0f), 10.0f); };
    pic.fill(frame, vertical(rgba(0.16f, 0.2f, 0.38f), rgba(0.5f, 0.42f, 0.5f), 2.0f, 80.0f));
    pic.fill([=](vec2 p) { return std::max(frame(p), 84.0f - p.y); },
             vertical(rgba(0.12f, 0.3f, 0.36f), rgba(0.06f, 0.16f, 0.22f), 84.0f, 144.0f));
    // Three fountains: a jet and its spray above a basin.
    for (float x : {44.0f, 212.0f, 128.0f}) {
        const float top = x == 128.0f ? 70.0f : 40.0f;
        pic.fill([=](vec2 p) { return capsule(p, vec2(x, 108.0f), vec2(x, top), 3.0f); }, rgba(0.85f, 0.95f, 1.0f, 0.85f));
        pic.fill([=](vec2 p) { return ellipse(p, vec2(x, top), vec2(14.0f, 7.0f)); }, rgba(0.85f, 0.95f, 1.0f, 0.35f), 4.0f);
        pic.fill([=](vec2 p) { return ellipse(p, vec2(x, 110.0f), vec2(18.0f, 5.0f)); },
                 vertical(rgba(0.6f, 0.62f, 0.66f), rgba(0.35f, 0.36f, 0.4f), 105.0f, 115.0f));
    }
    // The skill boss, hovering: its body, two side parts and the weak point.
    pic.fill([](vec2 p) { return circle(p, vec2(128.0f, 46.0f), 18.0f); },
             vertical(rgba(0.5f, 0.52f, 0.6f), rgba(0.24f, 0.25f, 0.32f), 28.0f, 64.0f));
    for (float side : {-1.0f, 1.0f})
        pic.fill([=](vec2 p) { return roundedBox(p, vec2(128.0f + side * 30.0f, 48.0f), vec2(7.0f, 12.0f), 3.0f); },
                 rgba(0.36f, 0.38f, 0.46f));
    pic.fill([](vec2 p) { return circle(p, vec2(128.0f, 48.0f), 5.0f); }, rgba(0.95f, 0.2f, 0.15f));
    pic.fill([](vec2 p) { return outline(roundedBox(p, vec2(128.0f, 72.0f), vec2(125.0f, 69.0f), 9.0f), 1.2f); },
             rgba(1.0f, 0.86f, 0.45f, 0.9f));
    return pic;
}

using Drawer = Picture (*)();

const std::map<std::string, Drawer>& pictures() {
    static const std::map<std::string, Drawer> all = {
        {"bar_fill.png", barFill},       {"bar_frame.png", barFrame},     {"boss_portrait.png", bossPortrait},
        {"btn_attack.png", btnAttack},   {"btn_defend.png", btnDefend},   {"btn_jump.png", btnJump},
        {"btn_small.png", btnSmall},     {"btn_wide.png", btnWide},       {"panel.png", panel},
        {"slot.png", slot},              {"stick_ring.png", stickRing},   {"stick_thumb.png", stickThumb},
        {"lotus.png", lotus},            {"stage1.png", stage1},          {"stage2.png", stage2},
        {"skill_portrait.png", skillPortrait},
    };
    return all;
}

bool write(const std::filesystem::path& path, const Picture& pic) {
    const std::vector<unsigned char> px = pic.rgba8();
    return stbi_write_png(path.string().c_str(), pic.width(), pic.height(), 4, px.data(), pic.width() * 4) != 0;
}

}  // namespace
}  // namespace uiart

namespace {
const char* kUsage =
    "usage: uiart --out DIR [NAME.png ...]\n"
    "  draws the HUD's pictures as PNG files into DIR (made when missing)\n"
    "  NAME.png   draw only these (default: every picture)\n"
    "  --out DIR  the folder to write into (required)\n"
    "  --help     this text\n";
}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--out") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "uiart: --out needs a folder\n%s", kUsage);
                return 2;
            }
            dir = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "uiart: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            names.push_back(a);
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "uiart: no output folder: give it with --out DIR\n%s", kUsage);
        return 2;
    }
    if (names.empty())
        for (const auto& entry : uiart::pictures()) names.push_back(entry.first);

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "uiart: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    stbi_write_png_compression_level = 9;
    for (const std::string& name : names) {
        const auto it = uiart::pictures().find(name);
        if (it == uiart::pictures().end()) {
            std::fprintf(stderr, "uiart: no picture is called %s\n", name.c_str());
            return 1;
        }
        if (!uiart::write(dir / name, it->second())) {
            std::fprintf(stderr, "uiart: cannot write %s\n", (dir / name).string().c_str());
            return 1;
        }
    }
    return 0;
}
