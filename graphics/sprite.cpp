#include "graphics.h"

void DrawSprite(IDirect3DTexture9*& pTexture, int x, int y, float fScale, int nSrcX, int nSrcY, int nWidth, int nHeight)
{
    RECT srcRect;
    D3DXMATRIX matWorld;

    srcRect.left = nSrcX;
    srcRect.top = nSrcY;
    srcRect.right = nSrcX + nWidth;
    srcRect.bottom = nSrcY + nHeight;

    const D3DXVECTOR2 trans(static_cast<float>(x), static_cast<float>(y));
    const D3DXVECTOR2 scaling(fScale, fScale);
    // Halved in integers first: a 23-texel cell scales about texel 11, not 11.5.
    const D3DXVECTOR2 scalingCenter(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2));
    const D3DXVECTOR2 RotationCenter(0.0f, 0.0f);

    D3DXMatrixTransformation2D(&matWorld, &scalingCenter, 0.0f, &scaling, &RotationCenter, 0.0f, &trans);
    g_pSprite->SetTransform(&matWorld);
    g_pSprite->Draw(pTexture, &srcRect, NULL, NULL, 0xFFFFFFFF);

    // Every other draw of the frame relies on the identity between draws.
    D3DXMatrixIdentity(&matWorld);
    g_pSprite->SetTransform(&matWorld);
}
