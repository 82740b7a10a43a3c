// Fake of the world's services the shell calls (model cache, layered textures, world windows), until the world lands.
#pragma once

#include "shell/plainwindow.h"

// The model cache singleton.
class TModelCache
{
public:
    static TModelCache* GetInstance();
    static TModelCache* Peek();
    static void Destroy();
};

// The layered texture manager singleton.
class TTextureManager
{
public:
    static TTextureManager* GetInstance();
    static TTextureManager* Peek();
    static void Destroy();
};

DECLARE_PLAIN_WINDOW(TMiniMap);
DECLARE_PLAIN_WINDOW(TZoomWindow);
