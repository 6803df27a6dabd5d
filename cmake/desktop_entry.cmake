# Run by `cmake --install`: the desktop entry with Exec= the installed program's absolute path,
# in the prefix given at install time. KWin hands its screenshots only to a program whose
# entry's Exec= resolves to the running executable, and a bare name resolves only where the
# prefix's bin folder is on KWin's PATH.
file(READ "${DESKTOP_ENTRY_SOURCE}" entry)
string(REPLACE "\nExec=quendrix\n" "\nExec=${CMAKE_INSTALL_PREFIX}/bin/quendrix\n" entry "${entry}")
file(WRITE "${DESKTOP_ENTRY_STAGED}" "${entry}")
