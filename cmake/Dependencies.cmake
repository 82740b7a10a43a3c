# Every library the engine and the game link against comes from Debian's -dev packages.
# The Makefile's package lists install them on a fresh machine: GAME_PACKAGES for the game and its tools,
# TEST_PACKAGES and BENCH_PACKAGES for the tests and the benchmarks.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The sound library under SDL's audio output: only its error reports are taken, into the log.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(SPEEX REQUIRED IMPORTED_TARGET speex)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)
# The web engine that shows web pages over the game's window, and the X11 toolkit it draws with.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 gdk-x11-3.0 x11)
# The P3D messages: the lite runtime, and the compiler that generates their classes at build time.
pkg_check_modules(PROTOBUF_LITE REQUIRED IMPORTED_TARGET protobuf-lite)
find_program(VT_PROTOC protoc REQUIRED)

# VT_BUILD_TESTS and VT_BUILD_BENCH come out of here as ON or OFF: AUTO turns into whether the packages are
# there, ON fails without them.
if(VT_BUILD_TESTS STREQUAL "AUTO")
  find_package(GTest QUIET)
  find_package(Python3 QUIET COMPONENTS Interpreter)
  pkg_check_modules(XTEST QUIET IMPORTED_TARGET x11 xtst)
  if(GTest_FOUND AND Python3_FOUND AND XTEST_FOUND)
    set(VT_BUILD_TESTS ON)
  else()
    set(VT_BUILD_TESTS OFF)
    message(STATUS "The tests are left out: their packages are missing (make test installs them)")
  endif()
elseif(VT_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # The tests' local HTTP server (tests/support/httpstub.py) runs on the standard library alone.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The web-page tests read the virtual display's pixels and type and click on it.
  pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET x11 xtst)
endif()
if(VT_BUILD_BENCH STREQUAL "AUTO")
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    set(VT_BUILD_BENCH ON)
  else()
    set(VT_BUILD_BENCH OFF)
    message(STATUS "The benchmarks are left out: Google Benchmark is missing (make bench installs it)")
  endif()
elseif(VT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
