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
endfunction()
