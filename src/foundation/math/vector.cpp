/*
 * Gives the shared zero vector its single definition, hence one address.
 */
#include "foundation/math/vector.h"

const CVector gZeroVector{0.0f, 0.0f, 0.0f};
