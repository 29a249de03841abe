# Stylesheet, transformation, HTML export, web preview and banner.
project_add_test(lister_stylesheet_test SOURCES stylesheet_test.cpp LIBS lister_core test_support)
target_compile_definitions(lister_stylesheet_test PRIVATE
  TREE_XSL_SOURCE="${PROJECT_SOURCE_DIR}/lister/core/tree.xsl")
project_add_test(lister_web_page_test SOURCES web_page_test.cpp web_fixture.cpp
  LIBS lister_core test_support)
project_add_test(lister_web_transform_test SOURCES web_transform_test.cpp web_fixture.cpp
  LIBS lister_core test_support)
project_add_test(lister_file_url_test SOURCES file_url_test.cpp LIBS lister_core)
if(BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test Network DBus)
  set(CMAKE_AUTOMOC ON)
  project_add_test(lister_web_preview_test QTEST
    SOURCES web_preview_test.cpp web_engine_support.cpp web_fixture.cpp
    LIBS lister_web Qt6::Test Qt6::Network Qt6::DBus test_support)
  project_add_test(lister_page_rows_test QTEST
    SOURCES page_rows_test.cpp web_engine_support.cpp web_fixture.cpp
    LIBS lister_web Qt6::Test test_support)
  project_add_test(lister_banner_test QTEST SOURCES banner_test.cpp web_engine_support.cpp
    LIBS lister_web Qt6::Test Qt6::Network test_support)
  # With switches of the user's own that would open the network again: the program's win.
  project_add_test(lister_page_network_test QTEST
    SOURCES page_network_test.cpp web_engine_support.cpp web_fixture.cpp
    LIBS lister_web Qt6::Test Qt6::Network test_support
    ENV "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --force-webrtc-ip-handling-policy=default --host-resolver-rules=MAP --disable-features=AutofillServerCommunication")
endif()
if(BUILD_GUI)
  project_add_test(lister_window_web_test QTEST SOURCES window_web_test.cpp web_engine_support.cpp
    LIBS lister_app Qt6::Test test_support)
endif()
