// The source names the 2D modules' fatal reports give as their file, so that
// a report reads the same whichever C++ file raised it.
#pragma once

constexpr const char* k2DLayerModule = "engine/2d";
constexpr const char* kCockpitUtilsModule = "cockpit/ckptutil";
constexpr const char* kPackedBitmapModule = "cockpit/pkbitmap";
constexpr const char* kPackedBitmapSetModule = "cockpit/pkbmpset";
constexpr const char* kAlphaBitmapModule = "engine/alphabit";
