#include <cstdio>

#include "shell/gameinfo.h"

int main(int argc, char** argv)
{
    std::printf("%s %s\n", GameTitle(), GameVersion());
    return 0;
}
