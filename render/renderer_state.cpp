/*
 * Defines the single, zero-initialised state object that the renderer's functions share.
 */
#include "renderer_state.h"

RendererState rendererState = {};
