#include "view/nyGlCamera.h"

namespace {

// (M p).x / w and (M p).y / w of a point widened to double.
void projectOne(const nyMatrix4Double& matrix, double x, double y, double z, float* out)
{
    const double* m = matrix.m;
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    out[0] = static_cast<float>((m[0] * x + m[4] * y + m[8] * z + m[12]) / w);
    out[1] = static_cast<float>((m[1] * x + m[5] * y + m[9] * z + m[13]) / w);
}

} // namespace

void nyGlCamera::projectPoints(const float* points, int count, float* out) const
{
    if (count <= 0 || !points || !out)
        return;
    nyMatrix4Double matrix;
    multiplyMatrix4Double(matrix, m_projectionMatrix, m_viewMatrix);
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        projectOne(matrix, p[0], p[1], p[2], out + 2 * i);
    }
}

void nyGlCamera::projectPointsTransformed(const float* modelMatrix, const float* points, int count,
                                          float* out) const
{
    if (count <= 0 || !points || !out || !modelMatrix)
        return;
    nyMatrix4Double matrix;
    multiplyMatrix4Double(matrix, m_projectionMatrix, m_viewMatrix);
    const float* m = modelMatrix;
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        const float z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        projectOne(matrix, x, y, z, out + 2 * i);
    }
}
