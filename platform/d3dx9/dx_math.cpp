// The two matrix helpers the sprite code builds its transforms with.
#include <cmath>
#include <cstring>

#include "d3dx9.h"

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    if (pOut == nullptr)
        return nullptr;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            pOut->m[r][c] = r == c ? 1.0f : 0.0f;
    return pOut;
}

namespace {

// A 2D affine map in row-vector form: (x, y) -> (x * a + y * c + tx, x * b + y * d + ty).
struct DXAffine2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

DXAffine2D DXThen(const DXAffine2D& m, const DXAffine2D& n)  // m first, then n
{
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}

DXAffine2D DXScaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }
DXAffine2D DXRotation(double dAngle)  // as a rotation about z
{
    const double s = std::sin(dAngle), co = std::cos(dAngle);
    return {co, s, -s, co, 0, 0};
}

// Then a translation: the product's sums without its products with 1 and 0.
void DXMove(DXAffine2D* pm, double x, double y)
{
    pm->tx += x;
    pm->ty += y;
}

}  // namespace

// Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt, with null pieces
// the identity. A turn of 0 and a scaling by 1 (with the turns about it) are
// the identity too, and are not multiplied in: sprites are drawn with
// neither, once per lamp per frame.
D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCenter,
                                              FLOAT ScalingRotation, const D3DXVECTOR2* pScaling,
                                              const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                              const D3DXVECTOR2* pTranslation)
{
    if (pOut == nullptr)
        return nullptr;
    const double sx = pScalingCenter ? pScalingCenter->x : 0.0, sy = pScalingCenter ? pScalingCenter->y : 0.0;
    const double rx = pRotationCenter ? pRotationCenter->x : 0.0, ry = pRotationCenter ? pRotationCenter->y : 0.0;

    DXAffine2D m;
    DXMove(&m, -sx, -sy);
    if (pScaling != nullptr && !(pScaling->x == 1.0f && pScaling->y == 1.0f)) {
        if (ScalingRotation != 0.0f)
            m = DXThen(m, DXRotation(-ScalingRotation));
        m = DXThen(m, DXScaling(pScaling->x, pScaling->y));
        if (ScalingRotation != 0.0f)
            m = DXThen(m, DXRotation(ScalingRotation));
    }
    DXMove(&m, sx, sy);
    DXMove(&m, -rx, -ry);
    if (Rotation != 0.0f)
        m = DXThen(m, DXRotation(Rotation));
    DXMove(&m, rx, ry);
    if (pTranslation != nullptr)
        DXMove(&m, pTranslation->x, pTranslation->y);

    // Stored a row at a time, each built in a register: the matrix is copied
    // on at once (SetTransform), and wide loads of floats stored one by one
    // would wait for every store.
    using DXRow = float __attribute__((vector_size(16)));
    const DXRow aRows[4] = {{static_cast<float>(m.a), static_cast<float>(m.b), 0, 0},
                            {static_cast<float>(m.c), static_cast<float>(m.d), 0, 0},
                            {0, 0, 1, 0},
                            {static_cast<float>(m.tx), static_cast<float>(m.ty), 0, 1}};
    static_assert(sizeof aRows == sizeof(D3DMATRIX));
    std::memcpy(pOut->m, aRows, sizeof aRows);
    return pOut;
}
