# Precompiled headers: the standard library and Qt headers that most units
# include are parsed once per build instead of once per unit. Every target is
# built with the same flags, so one precompiled header serves them all. It is
# made by a target of its own, which has no definitions that others lack.
option(NOTES_PRECOMPILED_HEADERS "Precompile the most included headers" ON)

set(notes_pch_headers
  <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <set> <string> <unordered_map> <vector>
  <QByteArray> <QBuffer> <QEventLoop> <QFont> <QImage> <QIODevice> <QList> <QMap> <QObject> <QPointer> <QRect>
  <QSet> <QString> <QStringList> <QTimer> <QWidget>)
set(notes_pch_host precompiled_headers)

function(notes_precompiled_headers target)
  if(NOT NOTES_PRECOMPILED_HEADERS)
    return()
  endif()
  if("${target}" STREQUAL "${notes_pch_host}")
    target_precompile_headers(${target} PRIVATE ${notes_pch_headers})
  else()
    target_precompile_headers(${target} REUSE_FROM ${notes_pch_host})
  endif()
  # Most targets' moc file is empty: loading the header would cost more
  # than the file itself.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The host links the Qt modules that the platform library links, for the same
# definitions as every target that links it.
if(NOTES_PRECOMPILED_HEADERS)
  set(notes_pch_source ${CMAKE_BINARY_DIR}/precompiled_headers.cpp)
  file(WRITE ${notes_pch_source} "// Builds the precompiled header that every target shares.\n")
  add_library(${notes_pch_host} OBJECT ${notes_pch_source})
  target_link_libraries(${notes_pch_host} PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Svg Qt6::WebEngineWidgets Qt6::WebChannel)
  notes_target_settings(${notes_pch_host})
endif()
