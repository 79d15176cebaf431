/*
 * Loads and draws a centred picture, then loads the button sheet that goes with it, keeping both
 * so that showing the same pair again skips the loading. BackgroundId and ButtonHighlightNumber
 * remember what is held, as picture number plus kFirstPictureBackground. GameStarted is 1 while
 * this runs and kind + 2 after success; EngineState 3 or a failed load returns 0 and leaves it at
 * 1.
 */
#include "text/button_screen.h"

#include "frame/pump.h"
#include "frame/startup.h"
#include "graphics/anim_channels.h"
#include "graphics/compose.h"
#include "graphics/image_pool.h"
#include "graphics/scene_layers.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "graphics/transitions.h"

namespace velmora {

Image ButtonScreenImage;
Image ButtonHighlightImage;
s32 ButtonHighlightNumber = -1;

s32 ShowButtonScreen(platform::Hwnd hwnd, s32 picture, s32 sheet, s32 kind) {
    GameStarted = 1;
    ResetAnimChannelTables();
    DiscardSprites();
    if (EngineState == 3) return 0;
    if (BackgroundId - kFirstPictureBackground != picture || ButtonScreenImage.bits == nullptr) {
        if (LoadCg(hwnd, picture, 0, &ButtonScreenImage) == 0) return 0;
        BackgroundId = picture + kFirstPictureBackground;
    }
    const Image& image = ButtonScreenImage;
    const s32 x = (kCanvasWidth - image.width) / 2;
    const s32 y = (kCanvasHeight - image.height) / 2;
    const s32 blend = image.bytesPerPixel == 4 ? 1 : 0;
    if (ScenePreparing == 0 && SceneHidden == 0) {
        DrawImageToSurfaceAndPresent(hwnd, kSurfaceMainBuf, image, x, y, image.width, image.height, 0, 0, blend, 1);
        ScreenBlanked = 0;
    } else {
        DrawImageToSurfaceAndPresent(hwnd, kSurfaceBackBuf, image, x, y, image.width, image.height, 0, 0, blend, 0);
    }
    if (ButtonHighlightNumber != sheet + kFirstPictureBackground || ButtonHighlightImage.bits == nullptr) {
        if (LoadCg(hwnd, sheet, 0, &ButtonHighlightImage) == 0) return 0;
        ButtonHighlightNumber = sheet + kFirstPictureBackground;
    }
    // Set last, so a failed load reports no screen kind. Kind 3 gives 5, the value at which
    // DrawScriptButton draws the sprites over a button.
    GameStarted = kind + 2;
    return 1;
}

void FreeButtonScreen() {
    ReleaseImage(&ButtonScreenImage);
    ReleaseImage(&ButtonHighlightImage);
    ButtonHighlightNumber = -1;
}

}  // namespace velmora
