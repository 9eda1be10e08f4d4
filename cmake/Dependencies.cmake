find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Svg WebEngineWidgets WebChannel)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
# Sound output for reading aloud; without it the program still saves readings as WAV files.
pkg_check_modules(ALSA IMPORTED_TARGET alsa)
find_package(CURL REQUIRED)
# The X protocol library, to ask the X display whether it has a notification
# area; without it the program takes Qt's answer.
find_package(X11 QUIET)

# QScintilla ships neither a CMake nor a pkg-config file.
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h
  PATHS /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6 PATH_SUFFIXES "" )
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6)
if(NOT QSCINTILLA_INCLUDE_DIR OR NOT QSCINTILLA_LIBRARY)
  message(FATAL_ERROR "QScintilla for Qt 6 not found (package libqscintilla2-qt6-dev)")
endif()
add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
set_target_properties(QScintilla::QScintilla PROPERTIES
  IMPORTED_LOCATION ${QSCINTILLA_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${QSCINTILLA_INCLUDE_DIR})

find_path(STB_INCLUDE_DIR stb_image_write.h PATHS /usr/include/stb)
if(NOT STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb not found (package libstb-dev)")
endif()
