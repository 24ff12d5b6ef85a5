// The source names that the 3D engine's fatal reports give as their file.
// The report shows the part after the last slash ("File: mini3d").
#pragma once

constexpr const char kMini3DModule[] = "engine/mini3d";          // CMini3D: camera, blocks, lists, targets
constexpr const char kDriverBindingModule[] = "engine/special";  // the renderer driver binding
constexpr const char kScreenModule[] = "wincore/wddvmem";        // the screen
constexpr const char kTextureModule[] = "engine/texture";        // the texture cache
constexpr const char kTextureListModule[] = "core/texlist";      // terrain texture lists
constexpr const char kSimpleModelModule[] = "engine/smodel";     // materials, simple and multi-part models
constexpr const char kModelFileModule[] = "engine/model";        // tagged binary model files
constexpr const char kTriangleModule[] = "core/triangle";        // triangle models
constexpr const char kColourModule[] = "core/colorvar";          // truck texture recolouring
constexpr const char kLegacyRendererModule[] = "engine/3d";      // the legacy renderer
constexpr const char kClipperModule[] = "engine/clipper";        // legacy intensity clipper
constexpr const char kClipperRGBModule[] = "engine/cliprgb";     // legacy colour clipper
constexpr const char kPolygonModule[] = "engine/polygon";        // legacy intensity rasteriser
constexpr const char kPolygonRGBModule[] = "engine/polyrgb";     // legacy colour rasteriser
