# cmake --install: the programs with what they find beside them (report
# projects, help documents, licence text) in <libdir>/ledgrove, links to the
# programs in <bindir>, and what the desktop and the shell look for: manual
# pages, bash completion, a .desktop entry and its icon.
include(GNUInstallDirs)

set(LEDGROVE_APP_DIR ${CMAKE_INSTALL_LIBDIR}/ledgrove)

install(TARGETS ledgrove ledgrove-cli RUNTIME DESTINATION ${LEDGROVE_APP_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/reports DESTINATION ${LEDGROVE_APP_DIR}
        FILES_MATCHING PATTERN "*.rav")
install(FILES
            ${PROJECT_SOURCE_DIR}/resources/Ledgrove_UserGuide.html
            ${PROJECT_SOURCE_DIR}/resources/Ledgrove_QuickStart.html
            "${PROJECT_SOURCE_DIR}/resources/License Agreement.txt"
        DESTINATION ${LEDGROVE_APP_DIR})

# The programs find their documents beside their own file, which a link
# does not move (the path of the running program is the link's target).
file(RELATIVE_PATH ledgrove_bin_to_app "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${LEDGROVE_APP_DIR}")
foreach(program ledgrove ledgrove-cli)
    install(CODE "
        set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bin}\")
        file(REMOVE \"\${bin}/${program}\")
        file(CREATE_LINK \"${ledgrove_bin_to_app}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
        message(STATUS \"Installing: \${bin}/${program} -> ${ledgrove_bin_to_app}/${program}\")
    ")
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/resources/man/ledgrove.1 ${PROJECT_SOURCE_DIR}/resources/man/ledgrove-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/ledgrove-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ledgrove-cli)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/ledgrove.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/ledgrove.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
