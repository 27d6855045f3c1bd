// A viewport as the window sets it up for a client area of that size.
#pragma once

#include "projection/viewport.h"

inline MapViewport Viewport(int width, int height)
{
    MapViewport vp;
    InitViewport(vp, width, height);
    ResizeViewport(vp, width, height);
    return vp;
}
