// Models: the scratch vertices shared by model drawing.
#pragma once

// Reserves / returns the scratch vertex block of model drawing.
void initModelVertexPool();
void killModelVertexPool();
