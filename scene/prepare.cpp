// The start-up's preparation without its loading bar: see scene.h.
#include "assets/assets.h"  // the decoders, the sprite and the textures
#include "scene/scene.h"

// Public functions ----------------------------------------------------------------
bool PrepareScenePictures() {
    if (!DecodeBackground() || !DecodePhotos()) return false;
    BuildParticleSprite();
    if (!DecodeStrips()) return false;
    InitParticleField();
    return true;
}

void CreateSceneTextures() {
    CreateBackgroundTexture();
    for (int slot = 1; slot <= kPhotoCount; slot++) CreatePhotoTexture(slot);
    for (int slot = 1; slot <= kStripCount; slot++) CreateStripTexture(slot);
}
