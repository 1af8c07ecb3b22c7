# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

# The programs of the toolchain. Each one is installed in bin with its page from docs/man, so a
# new tool joins by its target name here and a page of the same name.
set(ROVAN_PROGRAMS rovan rovan-dis rovan-sim)
if(TARGET rovan-lsp)
  list(APPEND ROVAN_PROGRAMS rovan-lsp)
endif()

# The example programs and both templates, without what a run in examples/ leaves behind.
function(rovan_install_examples destination)
  install(DIRECTORY examples/ DESTINATION ${destination}
    PATTERN "pass[0-9].dat" EXCLUDE
    PATTERN "constant.txt" EXCLUDE
    PATTERN "labels.txt" EXCLUDE
    PATTERN "hdl-work" EXCLUDE
    PATTERN "board-work" EXCLUDE
    PATTERN "__pycache__" EXCLUDE
    REGEX "/examples/[^/]+\\.(log|fmt|hex|dec|coe|vhd|out)$" EXCLUDE)
  install(FILES examples/ROM_form.coe examples/ROM_form.vhd DESTINATION ${destination})
endfunction()

if(WIN32)
  # The download for Windows, `cpack -G ZIP`: one folder holding the programs, the README and
  # the licence, the manual pages as HTML, and the examples with both templates and check.cmd,
  # which does what `make check` does without make.
  install(TARGETS ${ROVAN_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  find_program(ROVAN_MANDOC mandoc REQUIRED)
  set(ROVAN_HTML_PAGES "")
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/manual)
  foreach(program IN LISTS ROVAN_PROGRAMS)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/manual/${program}.html)
    add_custom_command(OUTPUT ${page}
      COMMAND ${ROVAN_MANDOC} -T html ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 > ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 VERBATIM)
    list(APPEND ROVAN_HTML_PAGES ${page})
  endforeach()
  add_custom_target(rovan_html_pages ALL DEPENDS ${ROVAN_HTML_PAGES})
  install(FILES ${ROVAN_HTML_PAGES} DESTINATION manual)
  rovan_install_examples(examples)
  install(FILES packaging/windows/check.cmd DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME rovan)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME rovan-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

install(TARGETS ${ROVAN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Pages and the changelog are installed compressed, as Debian wants them; `man` reads both forms.
find_program(ROVAN_GZIP gzip REQUIRED)
set(ROVAN_COMPRESSED "")
function(rovan_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ROVAN_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND ROVAN_COMPRESSED ${output})
  set(ROVAN_COMPRESSED ${ROVAN_COMPRESSED} PARENT_SCOPE)
endfunction()

set(ROVAN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rovan)
foreach(program IN LISTS ROVAN_PROGRAMS)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
  rovan_compress(${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# rovan-run-firmware's page: the program is installed under another name than its target's.
set(page ${CMAKE_CURRENT_BINARY_DIR}/man/rovan-run-firmware.1.gz)
rovan_compress(${PROJECT_SOURCE_DIR}/docs/man/rovan-run-firmware.1 ${page})
install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
rovan_compress(${PROJECT_SOURCE_DIR}/packaging/changelog
  ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_target(rovan_compressed_docs ALL DEPENDS ${ROVAN_COMPRESSED})

install(FILES packaging/copyright README.md DESTINATION ${ROVAN_DOC_DIR})
# What only the Debian package holds: an install into a prefix of one's own leaves it out.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${ROVAN_DOC_DIR}
  COMPONENT debian EXCLUDE_FROM_ALL)
if(ROVAN_LINKED_STATICALLY)
  install(FILES packaging/lintian-overrides RENAME rovan
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)
endif()

rovan_install_examples(${ROVAN_DOC_DIR}/examples)

# The core and the testbenches run-firmware builds, in share/rovan/hdl where it looks for them;
# run-firmware itself as rovan-run-firmware (the target's file name), since its own name says
# nothing beside the others'.
install(FILES hdl/rovan_core.v hdl/rovan_core.vhd DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/rovan/hdl)
install(DIRECTORY hdl/testbench hdl/synthesis DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/rovan/hdl)
install(TARGETS run-firmware RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR DEB)
# Everything an install puts in place, and then the Debian-only files, in one package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};rovan;ALL;/;${CMAKE_BINARY_DIR};rovan;debian;/")
set(CPACK_PACKAGE_NAME rovan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The rovan team")
set(CPACK_PACKAGE_CONTACT "The rovan maintainers <rovan-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toolchain for the ROVAN 8-bit soft processor")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# rovan-run-firmware runs the core in whichever of these is installed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ghdl, iverilog, verilator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary in front of it and indents every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The ROVAN is an 8-bit soft processor that runs a program of at most 256
words of 16 bits from on-chip memory. rovan assembles a program written
in its source language into a VHDL memory, a coefficient file poured into
templates, hexadecimal and decimal word lists, a log and a reformatted
source. rovan-dis turns any of these memory images back into source that
assembles to the same words, and rovan-sim runs a program exactly to the
cycle without hardware, so firmware can be tested in CI. The processor
itself is in /usr/share/rovan/hdl as VHDL and Verilog, and rovan-run-firmware
runs an image on it in GHDL, Icarus Verilog or Verilator. rovan-lsp is the
assembler as a language server, for errors, hover, rename and formatting
as one types in any editor. Example programs and templates are in
/usr/share/doc/rovan/examples.")
include(CPack)
