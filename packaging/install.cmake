# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

# The programs of the toolchain. Each one is installed in bin with its page from docs/man, so a
# new tool joins by its target name here and a page of the same name.
set(ROVAN_PROGRAMS rovan rovan-dis rovan-sim)
if(TARGET rovan-lsp)
  list(APPEND ROVAN_PROGRAMS rovan-lsp rovan-dap)
endif()

# The example programs and both templates, without what a run in examples/ leaves behind.
# Further PATTERN ... EXCLUDE arguments leave more out.
function(rovan_install_examples destination)
  install(DIRECTORY examples/ DESTINATION ${destination} ${ARGN}
    PATTERN "pass[0-9].dat" EXCLUDE
    PATTERN "constant.txt" EXCLUDE
    PATTERN "labels.txt" EXCLUDE
    PATTERN "hdl-work" EXCLUDE
    PATTERN "board-work" EXCLUDE
    PATTERN "__pycache__" EXCLUDE
    REGEX "/examples/[^/]+\\.(log|fmt|hex|dec|coe|vhd|out)$" EXCLUDE)
  install(FILES examples/ROM_form.coe examples/ROM_form.vhd DESTINATION ${destination})
endfunction()

# The VS Code extension as one .vsix, bundled and packaged by editors/vscode/package.sh with the
# npm packages its lock file pins. It needs npm (and the registry, or npm's cache), so the tools
# alone build without it; the tested builds make it, and the sanitizers would add nothing to it.
if(ROVAN_TESTS AND NOT ROVAN_SANITIZE)
  set(ROVAN_EXTENSION_DEFAULT ON)
else()
  set(ROVAN_EXTENSION_DEFAULT OFF)
endif()
option(ROVAN_EXTENSION "Package the VS Code extension (needs Node.js and npm)" ${ROVAN_EXTENSION_DEFAULT})
if(ROVAN_EXTENSION)
  set(ROVAN_VSIX ${CMAKE_CURRENT_BINARY_DIR}/rovan.vsix)
  file(GLOB_RECURSE ROVAN_EXTENSION_SOURCES CONFIGURE_DEPENDS
    editors/vscode/src/* editors/vscode/syntaxes/* editors/vscode/*.json editors/vscode/*.md
    editors/vscode/LICENSE editors/vscode/.vscodeignore editors/vscode/package.sh)
  add_custom_command(OUTPUT ${ROVAN_VSIX}
    COMMAND ${PROJECT_SOURCE_DIR}/editors/vscode/package.sh ${ROVAN_VSIX}
            ${CMAKE_CURRENT_BINARY_DIR}/vsix
    DEPENDS ${ROVAN_EXTENSION_SOURCES} VERBATIM)
  add_custom_target(rovan_vsix ALL DEPENDS ${ROVAN_VSIX})
endif()

if(WIN32)
  # The download for Windows, `cpack -G ZIP`: one folder holding the programs, the README (also
  # as HTML) and the licence, the manual pages as HTML, the editor extension, the core in hdl\,
  # and the examples with both templates, the worked HDL example and check.cmd, which does what
  # `make check` does without make.
  install(TARGETS ${ROVAN_PROGRAMS} RUNTIME DESTINATION .)
  find_program(ROVAN_MANDOC mandoc REQUIRED)
  find_program(ROVAN_CMARK cmark-gfm REQUIRED)
  find_program(ROVAN_PYTHON python3 REQUIRED)
  set(ROVAN_HTML_PAGES "")
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/manual)
  foreach(program IN LISTS ROVAN_PROGRAMS)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/manual/${program}.html)
    add_custom_command(OUTPUT ${page}
      COMMAND ${ROVAN_MANDOC} -T html ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 > ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 VERBATIM)
    list(APPEND ROVAN_HTML_PAGES ${page})
  endforeach()
  set(readme_page ${CMAKE_CURRENT_BINARY_DIR}/README.html)
  add_custom_command(OUTPUT ${readme_page}
    COMMAND ${ROVAN_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/windows/readme_html.py ${ROVAN_CMARK}
            ${PROJECT_SOURCE_DIR}/README.md ${readme_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/windows/readme_html.py
    VERBATIM)

  # The texts people open on Windows, with its line ends; the .expected files stay as the tools
  # write them, since check.cmd compares them byte for byte.
  file(GLOB crlf_names RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
    examples/*.rvn examples/*.in examples/hdl/*.v examples/hdl/*.vhd hdl/rovan_core.v
    hdl/rovan_core.vhd docs/*.md docs/*/*.md)
  list(APPEND crlf_names README.md LICENSE)
  set(crlf ${CMAKE_CURRENT_BINARY_DIR}/crlf)
  list(TRANSFORM crlf_names PREPEND ${crlf}/ OUTPUT_VARIABLE crlf_outputs)
  list(TRANSFORM crlf_names PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE crlf_sources)
  string(JOIN "|" crlf_argument ${crlf_names})
  add_custom_command(OUTPUT ${crlf_outputs}
    COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR} -DTO=${crlf} "-DFILES=${crlf_argument}"
            -P ${PROJECT_SOURCE_DIR}/packaging/windows/crlf.cmake
    DEPENDS ${crlf_sources} ${PROJECT_SOURCE_DIR}/packaging/windows/crlf.cmake VERBATIM)
  add_custom_target(rovan_windows_texts ALL DEPENDS ${ROVAN_HTML_PAGES} ${readme_page} ${crlf_outputs})

  install(FILES ${crlf}/README.md ${readme_page} ${crlf}/LICENSE DESTINATION .)
  install(FILES ${ROVAN_HTML_PAGES} DESTINATION manual)
  # The pages the README links to.
  install(DIRECTORY ${crlf}/docs/ DESTINATION docs)
  if(ROVAN_EXTENSION)
    install(FILES ${ROVAN_VSIX} DESTINATION .)
  endif()
  install(DIRECTORY ${crlf}/hdl/ DESTINATION hdl)
  rovan_install_examples(examples PATTERN "*.rvn" EXCLUDE PATTERN "*.in" EXCLUDE
    PATTERN "hdl" EXCLUDE)
  install(DIRECTORY ${crlf}/examples/ DESTINATION examples)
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

# Pages and the changelog (the package's, which says what each release brought to every program)
# are installed compressed, as Debian wants them; `man` reads both forms.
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

install(FILES packaging/copyright README.md ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
  DESTINATION ${ROVAN_DOC_DIR})
# The pages the README links to, beside it; the manual pages are installed as such above.
install(DIRECTORY docs/ DESTINATION ${ROVAN_DOC_DIR}/docs PATTERN man EXCLUDE)
if(ROVAN_EXTENSION)
  install(FILES ${ROVAN_VSIX} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/rovan)
endif()
# What only the Debian package holds: an install into a prefix of one's own leaves it out.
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
as one types in any editor, and rovan-dap a debugger for editors that steps
firmware forwards and backwards, cycle for cycle. Example programs and templates are in
/usr/share/doc/rovan/examples.")
include(CPack)
