# Part of the install: the launcher entry, the metainfo and the manual page
# name installed paths, so they are written here, for the prefix installed to
# (which `cmake --install --prefix` and CPack may change after configuring),
# each install into a folder of its own. CMakeLists.txt sets the BW_ values.
set(BW_FULL_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${BW_GAMESDIR}/brindlewick")
set(BW_FULL_DATADIR "${CMAKE_INSTALL_PREFIX}/${BW_DATADIR}")

# The desktop entry's strings escape a backslash; its Exec line, an argument
# with a space or a character the shell reserves, in double quotes with ",
# `, $ and \ escaped, and % doubled wherever it stands (freedesktop.org's
# desktop entry format, "The Exec key").
string(REPLACE "\\" "\\\\" BW_DESKTOP_DATADIR "${BW_FULL_DATADIR}")
set(bw_exec "${BW_FULL_LAUNCHER}")
if(bw_exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    foreach(bw_char "\\" "\"" "`" "$")
        string(REPLACE "${bw_char}" "\\${bw_char}" bw_exec "${bw_exec}")
    endforeach()
    set(bw_exec "\"${bw_exec}\"")
endif()
string(REPLACE "%" "%%" bw_exec "${bw_exec}")
string(REPLACE "\\" "\\\\" BW_DESKTOP_EXEC "${bw_exec}")

# In roff, a backslash starts an escape and a space ends an argument or
# stretches on a justified line; a hyphen may print as a typographer's one.
# Escaped, the path stays one word that reads back as it was installed.
set(bw_man "${BW_FULL_DATADIR}")
string(REPLACE "\\" "\\e" bw_man "${bw_man}")
string(REPLACE "-" "\\-" bw_man "${bw_man}")
string(REPLACE " " "\\ " bw_man "${bw_man}")
string(REPLACE "\"" "\\(dq" bw_man "${bw_man}")
string(REPLACE "'" "\\(aq" bw_man "${bw_man}")
set(BW_MAN_DATADIR "${bw_man}")

string(MD5 bw_tag "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(bw_dir "${BW_INSTALL_TEXTS_DIR}/installing-${bw_tag}")
configure_file("${BW_INSTALL_TEXTS_SOURCE}/desktop.in" "${bw_dir}/${BW_APP_ID}.desktop" @ONLY)
configure_file("${BW_INSTALL_TEXTS_SOURCE}/metainfo.xml.in" "${bw_dir}/${BW_APP_ID}.metainfo.xml" @ONLY)
configure_file("${BW_INSTALL_TEXTS_SOURCE}/brindlewick.6.in" "${bw_dir}/brindlewick.6" @ONLY)
# -n: no name or time in the header, so the file is the same every time.
execute_process(COMMAND gzip -9nf "${bw_dir}/brindlewick.6" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${bw_dir}/${BW_APP_ID}.desktop")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/metainfo" TYPE FILE
     FILES "${bw_dir}/${BW_APP_ID}.metainfo.xml")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/man/man6" TYPE FILE
     FILES "${bw_dir}/brindlewick.6.gz")
file(REMOVE_RECURSE "${bw_dir}")
