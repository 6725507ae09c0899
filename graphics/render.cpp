#include <cstdio>

#include "board.h"
#include "graphics.h"
#include "layout.h"

char g_szText[128];

void Render()
{
    D3DXVECTOR3 vecPos;
    RECT rectTemp;

    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        // One batch, no sorting: background, lamps, then texts, each over the last.
        g_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

        vecPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        g_pSprite->Draw(g_pTexBackground, NULL, NULL, &vecPos, 0xFFFFFFFF);

        for (int i = 0; i < g_nCols; i++) {
            for (int j = 0; j < g_nRows; j++) {
                int x = 0, y = 0;
                LampPosition(i, j, &x, &y);
                DrawSprite(g_pTexLamp, x, y, 1.0f, LAMP_SIZE * g_anLamp[i][j], 0, LAMP_SIZE, LAMP_SIZE);
            }
        }

        // Each text's rectangle reaches the right and bottom of the back buffer,
        // so a long hint runs under the next one and is cut at x = 640.
        rectTemp.left = 0;
        rectTemp.top = 0;
        rectTemp.right = BACK_BUFFER_WIDTH;
        rectTemp.bottom = BACK_BUFFER_HEIGHT;
        for (int k = 0; k < g_nMoves; k++) {
            rectTemp.left = 40 * k;
            rectTemp.top = 400;
            std::snprintf(g_szText, sizeof g_szText, "[%d/%d]", g_anMoveX[k], g_anMoveY[k]);
            g_pFont->DrawTextA(g_pSprite, g_szText, -1, &rectTemp, 0, 0xFF00FF00);
        }

        rectTemp.left = 40;
        rectTemp.top = 380;
        std::snprintf(g_szText, sizeof g_szText, "Count > %d < MAX = %d", g_nCount, g_nMoves);
        g_pFont->DrawTextA(g_pSprite, g_szText, -1, &rectTemp, 0, 0xFFFF00FF);

        g_pSprite->End();
        g_pd3dDevice->EndScene();
    }

    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}
