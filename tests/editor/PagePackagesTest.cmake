# cmake -DSOURCE_DIR=REPO -DWORK_DIR=FOLDER -P PagePackagesTest.cmake: the configure's check on the editor page's
# npm packages, run on copies of the page folder whose packages are missing, incomplete or complete. The complete
# set is what the check names as missing from an empty node_modules; the page must build from exactly that.
set(page ${SOURCE_DIR}/editor/web)
find_program(node node REQUIRED)

# A copy of the page folder's scripts whose node_modules holds the given package files (paths from the page folder).
function(page_folder name)
  set(folder ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder}/node_modules)
  file(COPY ${page}/build.mjs ${page}/pack.mjs ${page}/check-packages.mjs DESTINATION ${folder})
  foreach(file IN LISTS ARGN)
    get_filename_component(parent ${folder}/${file} DIRECTORY)
    file(COPY ${page}/${file} DESTINATION ${parent})
  endforeach()
endfunction()

# The configure's check on a page folder: whether it stopped, and what it said (white space folded).
function(check_folder name)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${WORK_DIR}/${name}
                          -P ${SOURCE_DIR}/tests/editor/RequirePageTools.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if(result EQUAL 0)
    set(stopped FALSE PARENT_SCOPE)
  else()
    set(stopped TRUE PARENT_SCOPE)
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()

function(expect_stop name pattern)
  check_folder(${name})
  if(NOT stopped OR NOT said MATCHES "${pattern}")
    message(SEND_ERROR "${name}: expected the configure to stop saying \"${pattern}\"; it said: ${said}")
  endif()
endfunction()

# No node_modules at all.
page_folder(no-packages)
file(REMOVE_RECURSE ${WORK_DIR}/no-packages/node_modules)
set(advice "\\. Run scripts/ensure-deps\\.sh")
expect_stop(no-packages "packages are not installed \\(`npm ci` in [^ ]*/no-packages\\)${advice}")

# An empty node_modules: every file the page needs is named.
page_folder(empty-packages)
expect_stop(empty-packages
            "packages are not installed completely \\(`npm ci` in [^ ]*/empty-packages; missing .*\\)${advice}")
execute_process(COMMAND ${node} check-packages.mjs WORKING_DIRECTORY ${WORK_DIR}/empty-packages
                OUTPUT_VARIABLE needed OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" needed "${needed}")
list(LENGTH needed count)
if(count LESS 2)
  message(SEND_ERROR "the check names too few package files: ${needed}")
endif()

# Each needed file left out in turn: the check names that one, and only that one.
foreach(left_out IN LISTS needed)
  set(others ${needed})
  list(REMOVE_ITEM others ${left_out})
  page_folder(without-one ${others})
  expect_stop(without-one "missing ${left_out}\\)${advice}")
endforeach()

# All of them: the check passes and the page builds from them alone.
page_folder(complete ${needed})
file(COPY ${page}/src DESTINATION ${WORK_DIR}/complete)
check_folder(complete)
if(stopped)
  message(SEND_ERROR "complete: the configure stopped: ${said}")
endif()
execute_process(COMMAND ${node} build.mjs page.html WORKING_DIRECTORY ${WORK_DIR}/complete
                RESULT_VARIABLE built OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT built EQUAL 0)
  message(SEND_ERROR "complete: the page does not build from the files the check asks for: ${said}")
endif()
