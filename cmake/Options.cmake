# Build switches; the defaults give everything a developer needs.
option(BUILD_GUI "Build the Qt programs" ON)
option(BUILD_TESTS "Build the test programs" ON)
option(BUILD_BENCHMARKS "Build the micro-benchmarks" OFF)
option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

# Addresses the programs show or load; the reserved .example domain keeps real sites out.
set(HOME_PAGE_URL "http://www.quorva.example/" CACHE STRING "Maker's home page, shown in the caption")

if(ENABLE_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Backend sources are picked by folder: posix/ here, win32/ when targeting Windows.
if(WIN32)
  set(PLATFORM_BACKEND win32)
else()
  set(PLATFORM_BACKEND posix)
endif()
