# Build switches; the defaults give everything a developer needs.
option(BUILD_GUI "Build the Qt programs" ON)
option(BUILD_TESTS "Build the test programs" ON)
option(BUILD_BENCHMARKS "Build the micro-benchmarks" OFF)
option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(WITH_LIBXSLT "Build the tree document's transformation and HTML export (libxslt)" ON)
if(BUILD_GUI AND NOT WITH_LIBXSLT)
  message(FATAL_ERROR "The Qt programs need WITH_LIBXSLT")
endif()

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

# The banner panel: the page it shows, the word that page carries to prove it is the maker's,
# and the four products its built-in notice names when the page cannot be shown.
set(BANNER_URL "http://banner.quorva.example/ramivue.html" CACHE STRING "Maker's banner page")
set(BANNER_MARKER "qvbanner" CACHE STRING "Marker word of the banner page: 8 lower-case letters")
set(BANNER_PRODUCTS "Velloran;Dirlumen;Quillnet;Sorbelle" CACHE STRING
    "Four product names the built-in banner notice lists")
if(NOT BANNER_MARKER MATCHES "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z]$")
  message(FATAL_ERROR "BANNER_MARKER must be 8 lower-case ASCII letters, not '${BANNER_MARKER}'")
endif()
list(LENGTH BANNER_PRODUCTS banner_product_count)
if(NOT banner_product_count EQUAL 4)
  message(FATAL_ERROR "BANNER_PRODUCTS must hold four names separated by ';'")
endif()
list(JOIN BANNER_PRODUCTS " " BANNER_PRODUCT_LINE)
