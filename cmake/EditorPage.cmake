# The plug-in embeds the editor page built from editor/web/ with node and the folder's npm packages.

# vardek_require_page_tools(PAGE_DIR): stops the configure, saying what to do, when the page cannot be built.
function(vardek_require_page_tools page_dir)
  set(remedy "Run scripts/ensure-deps.sh, which installs them, or configure with -DVARDEK_PLACEHOLDER_PAGE=ON to "
             "build a plug-in whose editor is only a placeholder page.")
  find_program(VARDEK_NODE node)
  if(NOT VARDEK_NODE)
    message(FATAL_ERROR "The editor page is built with node, which is not installed. " ${remedy})
  endif()
  if(NOT EXISTS ${page_dir}/node_modules)
    message(FATAL_ERROR "The editor page's packages are not installed (`npm ci` in ${page_dir}). " ${remedy})
  endif()
  # An interrupted or partial install leaves the folder without files the page build reads.
  execute_process(COMMAND ${VARDEK_NODE} ${page_dir}/check-packages.mjs
                  RESULT_VARIABLE incomplete OUTPUT_VARIABLE missing ERROR_VARIABLE missing
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT incomplete EQUAL 0)
    string(REPLACE "\n" ", " missing "${missing}")
    message(FATAL_ERROR "The editor page's packages are not installed completely (`npm ci` in ${page_dir}; "
                        "missing ${missing}). " ${remedy})
  endif()
endfunction()
