#pragma once
// The page's meshes on the GPU: each uploaded once, turned, lit and depth-tested by WebGL between
// SDL's draws, instead of turned into sorted triangles on the processor every frame.
#include <memory>

#include "platform/backend/sdl/MeshPainter.h"

std::unique_ptr<MeshPainter> createWebGlMeshes();
