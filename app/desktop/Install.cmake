# `make install`: the game as a desktop application under CMAKE_INSTALL_PREFIX (and DESTDIR): the
# program, its desktop entry and AppStream metainfo, and its icon in the hicolor theme, drawn at
# build time by the game's own picture code. `make uninstall` takes away what the last install put.
include(GNUInstallDirs)
set(TWIRL_RELEASE_DATE 2027-01-02)  # of version PROJECT_VERSION
set(desktop_src ${CMAKE_SOURCE_DIR}/app/desktop)

install(TARGETS twirl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${desktop_src}/${TWIRL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${desktop_src}/${TWIRL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${TWIRL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${TWIRL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon theme's usual sizes.
add_executable(twirl_make_icons ${CMAKE_SOURCE_DIR}/assets/tools/make-icons.cpp)
target_link_libraries(twirl_make_icons PRIVATE twirl_assets PkgConfig::SDL2)
set(icon_args)
set(icon_files)
foreach(size 16 24 32 48 64 128 256 512)
  set(file ${CMAKE_BINARY_DIR}/desktop/icons/${size}x${size}/apps/${TWIRL_APP_ID}.png)
  list(APPEND icon_args ${size} ${file})
  list(APPEND icon_files ${file})
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${icon_files} COMMAND twirl_make_icons ${icon_args}
                   DEPENDS twirl_make_icons VERBATIM)
add_custom_target(twirl_desktop_icons ALL DEPENDS ${icon_files})

# Removes the files the last install listed in install_manifest.txt (under the prefix it was
# given), below DESTDIR when that is set again.
file(WRITE ${CMAKE_BINARY_DIR}/desktop/uninstall.cmake [=[
set(manifest "${BUILD}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "nothing to uninstall: ${manifest} is missing (install first)")
endif()
file(STRINGS "${manifest}" files)
set(removed 0)
foreach(f IN LISTS files)
  set(f "$ENV{DESTDIR}${f}")
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(STATUS "Removing: ${f}")
    file(REMOVE "${f}")
    math(EXPR removed "${removed} + 1")
  endif()
endforeach()
list(LENGTH files listed)
if(listed GREATER 0 AND removed EQUAL 0)
  list(GET files 0 first)
  message(FATAL_ERROR "none of the ${listed} files of the last install is under DESTDIR "
                      "'$ENV{DESTDIR}' (the first was ${first}): give the DESTDIR it had")
endif()
message(STATUS "Removed ${removed} of the ${listed} files of the last install")
file(REMOVE "${manifest}")
]=])
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                                    -P ${CMAKE_BINARY_DIR}/desktop/uninstall.cmake VERBATIM)
