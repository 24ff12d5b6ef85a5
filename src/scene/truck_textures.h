// The trucks' textures: each truck of the situation painted in its colour
// ("TRUCK%d512.RAW" and "TRUCK%d256.RAW"), its wheel and body dirt textures
// and the driver figure models, loaded once a situation is loaded.
#pragma once

// Paints the trucks of the situation in their colours, loads their wheel and
// body dirt textures and the driver figure models.
void loadTruckTextures();
