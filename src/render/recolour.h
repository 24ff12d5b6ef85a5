// Truck texture recolouring: a truck's palettised texture is painted in the
// player's colour at load time. The texture's dominant painted colour is
// measured, every palette colour is pulled into a narrow hue band around it
// and moved by hue, saturation and value offsets, the opacity plane decides
// per texel how much of the new colour is used, and the result is cached as
// a 32-bit texture under the truck's texture reference. Also: a texture's
// palette brightened toward white.
#pragma once

#include "render/texture_cache.h"

// Recolours the texture file (from "art": a ".RAW" with its ".ACT" palette
// and ".OPA" opacity plane, or any image file) of size x size texels by the
// offsets (hue 0..1 a turn, saturation and value 0..1) and caches the result
// under ref. keepReference 1 keeps the reference hue of the previous call.
// With truck reflections above 1, "name_BUMP.TIF" turns the texels' alpha
// into a gloss map.
void colorAdjustTexture(STextureRef& ref, const char* fileName, float hueOffset, float saturationOffset,
                        float valueOffset, int size, int keepReference);
void recolorTexture(STextureRef& ref, const char* fileName, float hue, float saturation, float value, int size);
void recolorTextureKeepReference(STextureRef& ref, const char* fileName, float hue, float saturation, float value,
                                 int size);
// Called after each recolouring; nothing remains to be done.
void finishColorAdjust();
// Replaces the reference's texture by its image with every palette
// component c moved to factor x (255 - c) + c.
void rampTextureToWhite(STextureRef& ref, float factor);

// The hue of the dominant painted colour of the last recolouring (-1 grey).
float getReferenceHue();
