// Fake of the characters' services the shell calls (avatar and NPC libraries, creator windows), until the characters land.
#pragma once

#include "shell/plainwindow.h"

class TAvatarLibrary
{
public:
    static TAvatarLibrary* GetInstance();
    static TAvatarLibrary* Peek();
    static void DestroyInstance();
};

class TNPCLibrary
{
public:
    static TNPCLibrary* GetInstance();
    static TNPCLibrary* Peek();
    static void DestroyInstance();
};

DECLARE_PLAIN_WINDOW(TAvatarCreator);
DECLARE_PLAIN_WINDOW(TAvatarConfirm);
DECLARE_PLAIN_WINDOW(TAvatarCreatorChoice);
