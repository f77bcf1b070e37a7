# `make deb`: a Debian package of the programs, built by CPack from the same
# install rules as `make install`, with the prefix /usr. Debian's policy
# asks for compressed manuals and a changelog and copyright file under
# /usr/share/doc/<package>; RVQ_PACKAGE installs those. Dependencies come
# from the libraries the programs link (dpkg-shlibdeps), not from a list.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravenquill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Ravenquill developers <maintainers@users.noreply.c-seed-ea90a0ab.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "posts a credit-card door's reports into BBS message bases")
# The summary is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "After a credit-card door has served a caller, the BBS runs rvquil for\n"
    "the node. It posts the receipt as a private message to the caller and\n"
    "the charge summary as a private message to the sysop, in *.MSG, JAM or\n"
    "Squish bases, so that no report is lost or posted twice. rvqmsg lists,\n"
    "shows, checks and posts into the same bases.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Directories 0755 and files 0644 (programs 0755), whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
