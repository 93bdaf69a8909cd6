# Run at install time: writes the desktop entry with the absolute paths of the prefix being
# installed to (the one given to `cmake --install --prefix`, or /usr in the Debian package), and
# installs it. Needs ZOQ_TEMPLATE, ZOQ_WORK_DIR, ZOQ_APP_ID, and ZOQ_BINDIR, ZOQ_SONGS_PARENT and
# ZOQ_APPLICATIONS_DIR relative to the prefix.

# An Exec argument is quoted unless it is plain; inside quotes ", `, $ and \ take a backslash, and
# the entry's own string escape then doubles every backslash. A literal % is written %%.
function(zoq_exec_argument path out)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

zoq_exec_argument("${CMAKE_INSTALL_PREFIX}/${ZOQ_BINDIR}/zoq-sonavell" ZOQ_ENTRY_EXEC)
string(REPLACE "\\" "\\\\" ZOQ_ENTRY_PATH "${CMAKE_INSTALL_PREFIX}/${ZOQ_SONGS_PARENT}")
# One file per destination, so that installs to two places at once do not share it.
string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(entry "${ZOQ_WORK_DIR}/${destination}/${ZOQ_APP_ID}.desktop")
configure_file("${ZOQ_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZOQ_APPLICATIONS_DIR}" TYPE FILE FILES "${entry}")
