# Everything here comes from Debian packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(X11 REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)

set(wxWidgets_CONFIG_OPTIONS --toolkit=gtk3 --unicode=yes)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview media richtext html xml aui net core base)

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
pkg_check_modules(WXSQLITE3 REQUIRED IMPORTED_TARGET wxsqlite3-3.2)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
pkg_check_modules(LIBVLC REQUIRED IMPORTED_TARGET libvlc)
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# WebKitGTK itself, for the settings and signals wxWebView does not reach.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
# The accessibility bus's client library: the tests read the program as a screen reader does.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)

# wxWidgets as one interface target, so libraries just link it. Its web view, media and rich-text
# libraries are not part of it: each is linked by the one module that uses it, and the program
# loads that module on first use (the web view: src/platform/webkit; the players and the Media
# screen: src/media/player; the Letter screen: src/modules/letter), so a layer that calls their
# functions fails to link. Nor is its network library: transfers go through libcurl, and the
# library only added its loading and relocations to every start.
set(lumora_wx_libraries ${wxWidgets_LIBRARIES})
list(FILTER lumora_wx_libraries EXCLUDE REGEX "webview|media|richtext|_net-")
if(LUMORA_SANITIZE)
  # UBSan's type checks name wxWebView's types in every layer that calls a view, so the
  # sanitizer build links the web view library everywhere (its start-up time does not matter).
  set(lumora_wx_libraries ${wxWidgets_LIBRARIES})
endif()
add_library(lumora_wx INTERFACE)
target_include_directories(lumora_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(lumora_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(lumora_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(lumora_wx INTERFACE ${lumora_wx_libraries})
foreach(part webview media richtext)
  set(libs ${wxWidgets_LIBRARIES})
  list(FILTER libs INCLUDE REGEX "${part}")
  add_library(lumora_wx_${part} INTERFACE)
  target_link_libraries(lumora_wx_${part} INTERFACE lumora_wx ${libs})
endforeach()
