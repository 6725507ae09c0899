// D3DX's matrices: the 2-D transformation the program places its sprites with.
#include <gtest/gtest.h>

#include <numbers>

#include <d3dx9.h>

TEST(D3DXMath, Transformation2DComposesScalingRotationAndTranslation)
{
    D3DXMATRIX mat;
    const D3DXVECTOR2 centre(11.0f, 11.0f), scaling(2.0f, 2.0f), trans(100.0f, 100.0f);
    D3DXMatrixTransformation2D(&mat, &centre, 0.0f, &scaling, nullptr, 0.0f, &trans);
    EXPECT_EQ(mat._11, 2.0f);
    EXPECT_EQ(mat._22, 2.0f);
    EXPECT_EQ(mat._12, 0.0f);
    EXPECT_EQ(mat._21, 0.0f);
    EXPECT_EQ(mat._41, 89.0f);
    EXPECT_EQ(mat._42, 89.0f);
    EXPECT_EQ(mat._33, 1.0f);
    EXPECT_EQ(mat._44, 1.0f);

    // A quarter turn about (5, 5) keeps it and takes (6, 5) to (5, 6).
    const D3DXVECTOR2 pivot(5.0f, 5.0f);
    D3DXMatrixTransformation2D(&mat, nullptr, 0.0f, nullptr, &pivot, std::numbers::pi_v<float> / 2, nullptr);
    auto apply = [&](float x, float y) {
        return D3DXVECTOR2(x * mat._11 + y * mat._21 + mat._41, x * mat._12 + y * mat._22 + mat._42);
    };
    EXPECT_NEAR(apply(5, 5).x, 5.0f, 1e-5f);
    EXPECT_NEAR(apply(5, 5).y, 5.0f, 1e-5f);
    EXPECT_NEAR(apply(6, 5).x, 5.0f, 1e-5f);
    EXPECT_NEAR(apply(6, 5).y, 6.0f, 1e-5f);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTransformation2D(&mat, nullptr, 0.0f, nullptr, nullptr, 0.0f, nullptr);
    EXPECT_EQ(mat, identity) << "null pieces are the identity";
    EXPECT_EQ(identity(3, 3), 1.0f);
    EXPECT_EQ(identity.m[0][1], 0.0f);
}
