# Run by cpack on the staged install tree before the Debian package is made: compresses the
# manual page, adds the changelog and copyright Debian wants under /usr/share/doc, and moves
# the zsh completion to the directory Debian's zsh searches.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(source "${CPACK_VELQUORIN_PACKAGING_DIR}")
if(NOT EXISTS "${root}/bin/velquorin")
  message(FATAL_ERROR "staged tree not found at ${root}")
endif()

# The newest changelog entry must be the version being packaged.
file(STRINGS "${source}/changelog" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^velquorin \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR
          "packaging/deb/changelog has no entry for version ${CPACK_PACKAGE_VERSION} at its top")
endif()

set(doc "${root}/share/doc/velquorin")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${source}/copyright" "${doc}/copyright")
file(COPY_FILE "${source}/changelog" "${doc}/changelog")
foreach(file "${doc}/changelog" "${root}/share/man/man1/velquorin.1")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${root}/share/zsh/vendor-completions")
file(RENAME "${root}/share/zsh/site-functions/_velquorin"
     "${root}/share/zsh/vendor-completions/_velquorin")
file(REMOVE_RECURSE "${root}/share/zsh/site-functions")
