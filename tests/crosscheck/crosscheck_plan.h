// What the cross-check compares, shared by the Windows capture program and
// the host test so that both sides walk the same frames and angles.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace crosscheck {

const int WIDTH = 800;
const int HEIGHT = 600;
const float ANGLE_STEP = 0.05f;
const float FULL_TURN = 6.28318548f;

// The first frame, a few in the first turn, one edge-on just short of a
// quarter turn, the back face, the turn's last frames, and frames after the
// wrap at 2 pi.
inline std::vector<unsigned> capturedFrames()
{
    return {1, 2, 10, 20, 31, 32, 40, 63, 80, 94, 110, 125, 126, 127, 140, 200, 251};
}

inline unsigned lastFrame()
{
    return capturedFrames().back();
}

// Angles for the rotation table: every frame angle of the first 300 frames,
// a sweep over several turns, and large and negative angles where single
// precision is coarse.
inline std::vector<float> rotationAngles()
{
    std::vector<float> angles;
    float angle = 0.0f;
    for (int frame = 1; frame <= 300; ++frame) {
        angle += ANGLE_STEP;
        if (angle >= FULL_TURN)
            angle -= FULL_TURN;
        angles.push_back(angle);
    }
    for (int i = -64; i <= 256; ++i)
        angles.push_back(float(i) * 0.0981747704f);  // pi / 32
    const float large[] = {0.0f, -0.0f, 1e-8f, 1e-4f, 62.8318548f, 100.0f, 1000.0f, 12345.6f,
        65536.0f, 65536.05f, 1e6f, 1048576.0f, 1048576.1f, 1e7f, -1000.0f, -65536.0f, 3.14159274f,
        1.57079637f, 4.71238899f, 6.28318548f};
    for (float a : large)
        angles.push_back(a);
    return angles;
}

inline uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

}  // namespace crosscheck
