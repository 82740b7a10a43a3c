// Where the tests, benchmarks and fuzz targets find the checkout's content and the built programs.
#pragma once

// The folders live in one generated source rather than on every file's command line, so a new checkout
// of the tree compiles each test file to the same object and reuses the compiler cache.
namespace TS50
{
namespace testsupport
{
// The top of the checkout (assets/, tests/, vtlib/ below it).
const char* SourceDir();
// The top of the build folder (the game programs, and tools/ with the content tools).
const char* BuildDir();
// The folder that holds the local hiscore module and nothing else, with a closing '/'.
const char* HiscoreModuleDir();
} // namespace testsupport
} // namespace TS50
